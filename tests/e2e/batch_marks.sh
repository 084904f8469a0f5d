#!/usr/bin/env bash
# ks600batch marks on a tiny program folder: a generated chromatogram with two
# peaks, marked automatically and, with the method "Файл", from its own marks.
set -euo pipefail

batch="$KS600_BUILD_DIR/ks600batch"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/SPACE" "$work/DATA/s1" "$work/doc"

# Settings: Tf 500 ms, Up min 1 mV, marking method $1 (0 auto, 2 file).
write_settings() {
    printf '%s\r\n' demo > "$work/SPACE/part"
    printf '%s\r\n' gif > "$work/SPACE/pictfms"
    printf '\r\n\r\n\r\n\r\n' > "$work/SPACE/metod"
    printf '%s\r\n' 500 500 ' 5.00000000000000E+0000' "$1" ' 1.00000000000000E+0000' \
        0 1 0 ' 0.00000000000000E+0000' '?' s1 1 0 '?' 0 0 ' 0.00000000000000E+0000' \
        H1A.hrm 1 > "$work/SPACE/treat.dat"
}

# A chromatogram at 16 Hz: with Tf 500 ms 8 raw samples make one point, and
# the 20 header words take the first half of point 1, so raw sample k belongs
# to point (k + 4) div 8 + 1. Every sample of a point carries the same value,
# so the decimated signal is exactly the intended one: two triangles, one
# rising 10 units a point from point 100 for 30 points and falling back, one
# rising 20 a point from point 250 for 20 points. Optional marks: start:end:kind.
write_hrm() {
    /usr/bin/python3 - "$@" <<'PY'
import struct, sys
path, marks = sys.argv[1], sys.argv[2:]
points = [0] * 401
def triangle(at, half, step):
    for j in range(half + 1):
        points[at + j] = j * step
        points[at + 2 * half - j] = j * step
triangle(100, 30, 10)
triangle(250, 20, 20)
samples = [points[(k + 4) // 8 + 1] for k in range(8 * 400 - 4)]
header = [0] * 20
header[0] = 16          # 16 Hz
header[10] = 1          # gain multiplier
header[18] = len(marks) # mark count
words = header + samples
for m in marks:
    s, e, k = m.split(':')
    words += [int(s), int(e), ord(k)]
words.append(500)       # filter time constant of the marks
open(path, 'wb').write(struct.pack('<%dh' % len(words), *words))
PY
}

fail() { echo "FAIL: $*" >&2; exit 1; }

header='N;start;end;kind;apex;extremum;startLevel;endLevel'

# Worked by hand from the detector's rules: a peak starts one point before
# the first steep rise and ends one point before the fall flattens; the
# extremum step then takes the levels at the marks.
write_settings 0
write_hrm "$work/DATA/s1/H1A.hrm"
out=$(cd "$work" && "$batch" marks DATA/s1/H1A.hrm) || fail "auto marking exited non-zero"
expected="$header
1;99;159;M;130;300;0;10
2;249;289;M;270;400;0;20"
[ "$out" = "$expected" ] || fail "auto marking: got
$out"

# The method "Файл" keeps the stored marks, even where no peak is.
write_settings 2
write_hrm "$work/DATA/s1/H2A.hrm" 20:40:M 249:289:M
out=$(cd "$work" && "$batch" marks DATA/s1/H2A.hrm) || fail "file marking exited non-zero"
expected="$header
1;20;40;M;20;0;0;0
2;249;289;M;270;400;0;20"
[ "$out" = "$expected" ] || fail "file marking: got
$out"

# A refused (empty) file and a missing one: status 1, nothing on stdout.
: > "$work/DATA/s1/H3A.hrm"
set +e
out=$(cd "$work" && "$batch" marks DATA/s1/H3A.hrm 2>/dev/null); rc=$?
[ $rc -eq 1 ] && [ -z "$out" ] || fail "empty file: status $rc, output '$out'"
out=$(cd "$work" && "$batch" marks DATA/s1/H9A.hrm 2>/dev/null); rc=$?
[ $rc -eq 1 ] && [ -z "$out" ] || fail "missing file: status $rc, output '$out'"
set -e
echo "batch_marks: ok"
