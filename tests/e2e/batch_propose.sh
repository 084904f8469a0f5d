#!/usr/bin/env bash
# ks600batch propose: "Подобрать параметры" on a generated chromatogram (10 Hz,
# Tf 100 ms, noise of deviation 4 units, three peaks 400 units high and 24
# points wide at half height). The proposal, worked from the rule: Tf gives
# the narrowest peak 8 points at half height, 3 samples a point, 300 ms; Up
# min ten noises, 40 units, 0.19 mV. Then "Авто+" (code 4 of the marking
# line) marks the three peaks at the new Tf.
set -euo pipefail
source "$(dirname "$0")/lib.bash"

work="$tmp/pf"
mkdir -p "$work/SPACE" "$work/DATA/s1" "$work/doc"
printf '%s\r\n' demo > "$work/SPACE/part"
printf '#\r\n' > "$work/SPACE/demo.grd"
printf '%s\r\n' gif > "$work/SPACE/pictfms"
printf '\r\n\r\n\r\n\r\n' > "$work/SPACE/metod"
printf '%s\r\n' 100 100 ' 5.00000000000000E+0000' 4 ' 1.00000000000000E+0000' \
    0 1 0 ' 0.00000000000000E+0000' '?' s1 1 0 '?' 0 0 ' 0.00000000000000E+0000' \
    H1A.hrm 1 > "$work/SPACE/treat.dat"
cp "$work/SPACE/treat.dat" "$tmp/treat.before"

python3 - "$work/DATA/s1/H1A.hrm" <<'PY'
import math, struct, sys
x = 88172645463325252
def uniform():
    global x
    x ^= (x << 13) & 0xFFFFFFFFFFFFFFFF
    x ^= x >> 7
    x ^= (x << 17) & 0xFFFFFFFFFFFFFFFF
    return ((x >> 11) + 0.5) / 9007199254740992.0
def normal():
    return math.sqrt(-2 * math.log(uniform())) * math.cos(2 * math.pi * uniform())
dev = 24 / 2.3548
samples = []
for i in range(1, 3001):
    v = 4 * normal() + sum(400 * math.exp(-0.5 * ((i - at) / dev) ** 2) for at in (800, 1600, 2400))
    samples.append(int(round(v)))
header = [0] * 20
header[0] = 10   # 10 Hz
header[10] = 1   # gain multiplier
header[13] = 4
words = header + samples + [100]
open(sys.argv[1], 'wb').write(struct.pack('<%dh' % len(words), *words))
PY

# Cancel: the question is asked, the proposal printed, treat.dat unchanged.
out=$(cd "$work" && "$batch" propose DATA/s1/H1A.hrm --cancel 2>"$tmp/err") || bad "cancel: exit $?"
grep -q 'Предлагается: Тф = 300 мс, Up min = 0\.' "$tmp/err" || bad "cancel: no question: $(cat "$tmp/err")"
grep -q '^Шум базовой линии на участке ' "$tmp/err" || bad "cancel: no noise line: $(cat "$tmp/err")"
cmp -s "$work/SPACE/treat.dat" "$tmp/treat.before" || bad "cancel changed treat.dat"
tf=$(printf '%s\n' "$out" | sed -n 2p | cut -d';' -f1)
up=$(printf '%s\n' "$out" | sed -n 2p | cut -d';' -f2)
[ "$(printf '%s\n' "$out" | sed -n 1p)" = "Tf;UpMin" ] || bad "header: $out"
[ "$tf" = 300 ] || bad "Tf: $out"
python3 -c "import sys; sys.exit(0 if 0.15 <= float('$up') <= 0.23 else 1)" || bad "Up min: $out"

# OK: Tf and Up min are written into lines 1, 2 and 5 of treat.dat, the
# other lines stay.
(cd "$work" && "$batch" propose DATA/s1/H1A.hrm >/dev/null 2>&1) || bad "apply: exit $?"
python3 - "$tmp/treat.before" "$work/SPACE/treat.dat" "$up" <<'PY' || bad "treat.dat after applying"
import sys
before = open(sys.argv[1], 'rb').read().split(b'\r\n')
after = open(sys.argv[2], 'rb').read().split(b'\r\n')
assert len(before) == len(after), (before, after)
for i, (b, a) in enumerate(zip(before, after), 1):
    if i in (1, 2):
        assert a == b'300', (i, a)
    elif i == 5:
        assert a == sys.argv[3].encode(), (i, a)
    else:
        assert a == b, (i, a, b)
PY

# "Авто+" at the new Tf: the three peaks, one mark each, nothing else.
marks=$(cd "$work" && "$batch" marks DATA/s1/H1A.hrm 2>"$tmp/err") || bad "marks: exit $?"
python3 - "$marks" <<'PY' || bad "Авто+ marks: $marks"
import sys
rows = [l.split(';') for l in sys.argv[1].splitlines()[1:]]
assert len(rows) == 3, rows
for r, at in zip(rows, (800, 1600, 2400)):
    # 3 samples a point, the 20 header words the first 6 points' room:
    # point i holds samples 3i - 4 .. 3i - 2.
    apex = 3 * int(r[4]) - 3
    assert abs(apex - at) <= 6 and r[3] == 'M', (r, at)
PY

# A missing file is an I/O error; a wrong call is a usage error.
set +e
(cd "$work" && "$batch" propose DATA/s1/H9A.hrm >/dev/null 2>&1); rc=$?
[ $rc -eq 1 ] || bad "missing file: status $rc"
(cd "$work" && "$batch" propose >/dev/null 2>&1); rc=$?
[ $rc -eq 2 ] || bad "no file: status $rc"
set -e
exit $fail
