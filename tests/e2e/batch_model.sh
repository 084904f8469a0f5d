#!/usr/bin/env bash
# ks600batch model on a copy of the shipped workplace: a model without noise
# written as a chromatogram and compared word for word with the rules worked
# out here, the shipped model written and processed like a recorded one, and
# the refusals (a bad row, a missing settings file, a missing folder).
set -u
source "$(dirname "$0")/lib.bash"
command -v /usr/bin/python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }

cp -r "$KS600_SOURCE_DIR/workplace" "$tmp/w"
cd "$tmp/w" || exit 1

# Two peaks on 5 minutes at a period of 100 ms (2 samples a point, so 125 ms),
# one of them asymmetric, no noise.
/usr/bin/python3 - <<'PY'
lines = ["300", "100", "e2e", " 0.00000000000000E+0000",
         " 2.00000000000000E-0001", " 1.00000000000000E-0002", " 3.00000000000000E-0002", " 5.00000000000000E+0001",
         " 5.00000000000000E-0001", " 2.00000000000000E-0002", " 2.00000000000000E-0002", "-2.00000000000000E+0001"]
open("SPACE/e2e.mod", "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
"$batch" model e2e.mod --seed 5 > out.txt 2> err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "model exited with $rc: $(cat err.txt)"
written=$(cat out.txt)
[ "$written" = "DATA/model/H2A.HRM" ] || bad "written as '$written', expected DATA/model/H2A.HRM"

/usr/bin/python3 - "$written" <<'PY' || fail=1
import math, struct, sys
data = open(sys.argv[1], "rb").read()
words = list(struct.unpack("<%dh" % (len(data) // 2), data))
regim = [int(l) for l in open("SPACE/regim.dat").read().split()]
rsv = open("SPACE/rsv.dat").read().split()
line = lambda k: regim[k - 1]
header = [16, line(1), line(5), line(7), line(9), line(11), line(17), line(19), line(21),
          math.trunc(1000 * math.log(float(rsv[13]))), 1, line(25), line(29), 4, 6,
          line(13), line(15), 0, 0, 0]
length, period = 300, 100
n = max(1, round(period * 0.001 * 16))
period = round(n / 16 * 1000)
count = round(length / period * 1000)
peaks = [(0.2, 0.01, 0.03, 50.0), (0.5, 0.02, 0.02, -20.0)]
v = [0] * (count + 1)
for f, l, r, h in peaks:
    t, left, right = f * length / 60, l * length, r * length
    a = round(round(t * 60) / period * 1000)
    k = h * 0.001 / 0.15625 * 32768
    for s, lo, hi in ((left / period * 300, None, a), (right / period * 300, a + 1, None)):
        c = round(s)
        lo = max(1, a - 4 * c) if lo is None else lo
        hi = min(count, a + 4 * c) if hi is None else hi
        for i in range(lo, hi + 1):
            v[i] = round(max(-32768, min(32767, v[i] + k * math.exp(-(i - a) ** 2 / (2 * s * s)))))
samples = [v[p] for p in range(1, count + 1) for _ in range(n)]
comment = list("Модель".encode("cp1251"))
expected = header + samples + comment + [period]
expected = [w - 65536 if w > 32767 else w for w in expected]
if words != expected:
    first = next((i for i, (a, b) in enumerate(zip(words, expected)) if a != b), min(len(words), len(expected)))
    print("FAIL: %d words, expected %d; first difference at word %d" % (len(words), len(expected), first))
    sys.exit(1)
PY

# The shipped model: written with noise into the shipped folder, then a table
# built from it finds the seven peaks of the mixture.
"$batch" model demo.mod --seed 1 > demo.txt 2> err.txt || bad "demo.mod: $(cat err.txt)"
demo=$(cat demo.txt)
[ "$demo" = "DATA/model/H3A.HRM" ] || bad "demo.mod written as '$demo'"
# Same seed, same noise (before the table build saves its marking there).
"$batch" model demo.mod --seed 1 > again.txt 2> err.txt || bad "again: $(cat err.txt)"
cmp -s "$demo" "$(cat again.txt)" || bad "one seed gave two noises"
"$batch" table "$demo" > table.txt 2> err.txt || bad "table of the model: $(cat err.txt)"
rows=$(iconv -f cp1251 -t utf-8 tabl.txt | grep -cE '^ +[0-9]+ ')
[ "$rows" -eq 7 ] || bad "the table of the model has $rows rows, expected 7"
iconv -f cp1251 -t utf-8 tabl.txt | grep -q "Толуол" || bad "the model's toluene is not identified"


# A zero in row 2: the message, status 0, nothing written.
/usr/bin/python3 - <<'PY'
lines = open("SPACE/e2e.mod", newline="").read().split("\r\n")
lines[11] = " 0.00000000000000E+0000"
open("SPACE/bad.mod", "w", newline="").write("\r\n".join(lines))
PY
before=$(ls DATA/model | wc -l)
"$batch" model bad.mod > /dev/null 2> err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "bad row: exit status $rc"
grep -qx "Исправьте строку 2 таблицы" err.txt || bad "bad row: message '$(cat err.txt)'"
[ "$(ls DATA/model | wc -l)" -eq "$before" ] || bad "bad row: a file was written"

"$batch" model e2e.mod --folder none > /dev/null 2> err.txt
[ $? -eq 1 ] || bad "missing folder: expected status 1"
grep -q "none" err.txt || bad "missing folder: message '$(cat err.txt)'"
mv SPACE/regim.dat regim.dat
"$batch" model e2e.mod > /dev/null 2> err.txt
[ $? -eq 1 ] || bad "missing regim.dat: expected status 1"
grep -q "regim.dat" err.txt || bad "missing regim.dat: message '$(cat err.txt)'"
mv regim.dat SPACE/regim.dat
"$batch" model > /dev/null 2>&1
[ $? -eq 2 ] || bad "no model: expected status 2"
"$batch" --help | grep -q "ks600batch model FILE.mod" || bad "--help does not list model"

[ "$fail" -eq 0 ] && echo "batch_model: ok"
exit "$fail"
