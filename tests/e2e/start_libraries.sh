#!/usr/bin/env bash
# The programs start without libnetcdf and libzip (and HDF5, curl, TLS and
# libcrypto behind them): the core opens those on first use. Checked on the
# programs as built, by the loader's own list.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
command -v ldd > /dev/null || { echo "FAIL: ldd is needed"; exit 1; }

for program in ks600batch ks600t instcheck; do
    path="$KS600_BUILD_DIR/$program"
    [ -x "$path" ] || continue
    libs=$(ldd "$path") || { bad "$program: ldd failed"; continue; }
    for lib in libnetcdf libhdf5 libcurl libzip libcrypto; do
        grep -q "^[[:space:]]*$lib" <<< "$libs" && bad "$program loads $lib at start"
    done
done

[ $fail = 0 ] && echo "start libraries: ok"
exit $fail
