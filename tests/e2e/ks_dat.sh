#!/usr/bin/env bash
# The shipped list workplace/ks.dat must describe the shipped tree as it is:
# regenerate it into a scratch file and compare byte for byte.
set -euo pipefail
src="${KS600_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The generator on a small tree: conditions, folder lines, names it must leave out.
fixture="$scratch/tree"
make_file() { mkdir -p "$(dirname "$fixture/$1")"; head -c "$2" /dev/zero >"$fixture/$1"; }
make_file ks600.hlp 10
make_file tabl.txt 3
make_file ks.dat 99
make_file .hidden 1
make_file SPACE/treat.dat 5
make_file SPACE/detect 7
make_file SPACE/cal.grd 2
make_file DATA/s1/a.hrm 4
make_file doc/blank.htm 6
make_file doc/exactly13.abc 1
make_file doc/verylongname1.htm 1
make_file "doc/протокол.htm" 3
entry() { printf '%-13s%8s %s\r\n' "$1" "$2" "$3"; }
{
    entry ks600.hlp 10 1
    entry tabl.txt 3 -
    printf '\\DATA\\s1\r\n'
    entry a.hrm 4 -
    printf '\\SPACE\r\n'
    entry cal.grd 2 -
    entry detect 7 1
    entry treat.dat 5 -
    printf '\\doc\r\n'
    entry blank.htm 6 1
    entry exactly13.abc 1 1
    entry $'\xEF\xF0\xEE\xF2\xEE\xEA\xEE\xEB.htm' 3 1
} >"$scratch/expected.dat"
bash "$src/scripts/make_ks_dat.sh" "$scratch/fixture.dat" "$fixture" 2>"$scratch/warnings"
if ! cmp -s "$scratch/expected.dat" "$scratch/fixture.dat"; then
    echo "scripts/make_ks_dat.sh wrote an unexpected list for a small tree:" >&2
    diff "$scratch/expected.dat" "$scratch/fixture.dat" >&2 || true
    exit 1
fi
if ! grep -q "doc/verylongname1.htm" "$scratch/warnings"; then
    echo "scripts/make_ks_dat.sh did not name the file it left out" >&2
    exit 1
fi

if [[ ! -f "$src/workplace/ks.dat" ]]; then
    echo "workplace/ks.dat is missing: run scripts/make_ks_dat.sh and commit it" >&2
    exit 1
fi
bash "$src/scripts/make_ks_dat.sh" "$scratch/ks.dat"
if ! cmp -s "$scratch/ks.dat" "$src/workplace/ks.dat"; then
    echo "workplace/ks.dat no longer matches workplace/: run scripts/make_ks_dat.sh and commit the list" >&2
    diff "$src/workplace/ks.dat" "$scratch/ks.dat" | tr -d '\r' >&2 || true
    exit 1
fi
echo "workplace/ks.dat matches the shipped tree"
