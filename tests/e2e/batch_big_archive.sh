#!/usr/bin/env bash
# A large archive of markings is read and rewritten a piece at a time: a
# table build over an 80 MB "pics" adds to its memory far less than the
# archive's size, and the archive comes out as the new record followed by
# every old line.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
d="$tmp/wp"
cp -r "$KS600_SOURCE_DIR/workplace" "$d"
mkdir -p "$d.home"

# Old records of other conditions: 80 MB of short lines.
/usr/bin/python3 - "$d/SPACE/pics" <<'PY'
import sys
line = b"     100     200     300M    1.000\r\n"
with open(sys.argv[1], "wb") as f:
    f.write(b"#" + b"x" * 66 + b"\r\n")
    f.write(line * (80 * 1024 * 1024 // len(line)))
PY
size=$(stat -c %s "$d/SPACE/pics")

# The peak memory of a build in a folder: what the archive adds to it is
# compared, not the program's own (which a sanitizer build multiplies).
peak_in() {
    (cd "$1" && HOME="$1.home" /usr/bin/python3 - "$batch" <<'PY'
import resource, subprocess, sys
r = subprocess.run([sys.argv[1], "table", "DATA/demo/H1A.hrm"], stdout=subprocess.DEVNULL)
if r.returncode != 0:
    print("rc", r.returncode)
else:
    print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)
PY
    )
}
small="$tmp/small"
cp -r "$KS600_SOURCE_DIR/workplace" "$small"
mkdir -p "$small.home"
base=$(peak_in "$small")
peak=$(peak_in "$d")
case "$base$peak" in
    *rc*) bad "the build failed: $base $peak" ;;
    *) [ $((peak - base)) -lt $((size / 8)) ] ||
        bad "an archive of $size bytes added $((peak - base)) bytes to the peak memory ($base before)" ;;
esac
new=$(stat -c %s "$d/SPACE/pics")
[ "$new" -gt "$size" ] || bad "the old records were lost: $new bytes of $size"
tail -c 36 "$d/SPACE/pics" | grep -q '300M    1.000' || bad "the archive does not end with the old lines"
exit $fail
