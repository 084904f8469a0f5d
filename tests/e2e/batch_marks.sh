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
    printf '#\r\n' > "$work/SPACE/demo.grd"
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
    python3 - "$@" <<'PY'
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

# The shipped demo series against the generator's truth table: every true
# peak at least as high as its channel's Up min is marked (its apex inside
# exactly one mark) and nothing else is.
demo="$KS600_SOURCE_DIR/workplace"
truth="$KS600_SOURCE_DIR/tools/demogen/truth.csv"
if [ -d "$demo/DATA/demo" ] && [ -f "$truth" ]; then
    copy="$work/demo"
    mkdir -p "$copy"
    cp -r "$demo/." "$copy/"
    python3 - "$copy" "$batch" "$truth" <<'PY' || fail "demo series"
import csv, os, subprocess, sys
work, batch, truth = sys.argv[1:4]
def run(*args):
    r = subprocess.run([batch, *args], cwd=work, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s: status %d: %s" % (' '.join(args), r.returncode, r.stderr))
    return [l.split(';') for l in r.stdout.splitlines()[1:]]
def lines(path):
    return open(path, 'rb').read().decode('cp1251').split('\r\n')
bound = lines(os.path.join(work, 'SPACE', 'metod'))
rows = list(csv.DictReader(open(truth, encoding='utf-8'), delimiter=';'))
bad = []
for name in sorted({r['file'] for r in rows}):
    path = 'DATA/demo/' + name
    channel = 'ABCD'.index(name.split('.')[0][-1].upper())
    upmin = float(lines(os.path.join(work, 'SPACE', bound[channel].strip()))[4])
    step = float(run('signal', path)[0][1])  # seconds a point
    marks = [(int(m[1]), int(m[2])) for m in run('marks', path)]
    real = [float(r['apex_s']) / step for r in rows
            if r['file'] == name and float(r['height_mV']) >= upmin]
    for apex in real:
        inside = [m for m in marks if m[0] <= apex <= m[1]]
        if len(inside) != 1:
            bad.append('%s: apex at point %.0f in %d marks' % (name, apex, len(inside)))
    if len(marks) != len(real):
        bad.append('%s: %d marks for %d real peaks' % (name, len(marks), len(real)))
if bad:
    sys.exit('\n'.join(bad))
PY
fi
echo "batch_marks: ok"
