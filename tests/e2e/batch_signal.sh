#!/usr/bin/env bash
# ks600batch signal on a tiny program folder: the CSV of the work signal, the
# refusals of an empty, a damaged and a missing file, and the usage of --help.
set -u

: "${KS600_BUILD_DIR:?}"
batch="$KS600_BUILD_DIR/ks600batch"
fail=0
bad() { echo "FAIL: $*"; fail=1; }
[ -x "$batch" ] || { echo "FAIL: not built: $batch"; exit 1; }
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/SPACE" "$work/DATA/s1" "$work/doc"

# 16 Hz, gain 2 x 10^1, 5000 samples (more than two blocks), a comment and two
# marks; the samples are a saw with a spike in every 37 so that trimmed means
# differ from plain ones.
python3 - "$work/DATA/s1" <<'PY'
import struct, sys
d = sys.argv[1]
header = [0] * 20
header[0], header[10], header[13], header[17] = 16, 2, 4, 1
samples = [((k * 13) % 200) - 100 + (3000 if k % 37 == 0 else 0) for k in range(5000)]
comment = [ord(c) for c in "test"]
header[14], header[18] = len(comment), 2
marks = [10, 20, ord('M'), 30, 40, ord('M')]
words = header + samples + comment + marks + [500]
with open(d + "/H1A.hrm", "wb") as f:
    f.write(struct.pack("<%dh" % len(words), *words))
with open(d + "/H2A.hrm", "wb") as f:
    f.write(struct.pack("<50h", *([16] + [0] * 49)))
# Counts beyond the file: a comment of 30000 characters in the file above,
# 255 marks (765 words) in one of 171 words.
damaged = list(words)
damaged[14], damaged[18] = 30000, 0
with open(d + "/H3A.hrm", "wb") as f:
    f.write(struct.pack("<%dh" % len(damaged), *damaged))
damaged = header[:14] + [0] + header[15:18] + [255, 0] + samples[:150] + [500]
with open(d + "/H4A.hrm", "wb") as f:
    f.write(struct.pack("<%dh" % len(damaged), *damaged))
PY

cd "$work" || exit 1
"$batch" signal DATA/s1/H1A.hrm > out.csv 2> err.txt
rc=$?
[ "$rc" -eq 0 ] || bad "signal exited with $rc: $(cat err.txt)"

# Check against a decimation worked out here, with the width the tool used
# (the time of point 1 is w / 16 s).
python3 - DATA/s1/H1A.hrm out.csv <<'PY' || fail=1
import math, struct, sys
data = open(sys.argv[1], "rb").read()
words = list(struct.unpack("<%dh" % (len(data) // 2), data))
lines = open(sys.argv[2], newline="").read().split("\n")
errors = []
if lines[0] != "point;time_s;value;mV":
    errors.append("header line: %r" % lines[0])
if lines[-1] != "":
    errors.append("last line does not end with a line feed")
rows = [l.split(";") for l in lines[1:-1]]
w = round(float(rows[0][1]) * 16)
S = len(words)
count = min((S - 4 - 6 - 21) // w, 32768)
# Groups never span 2048-word blocks; the first 20 // w belong to the header.
def combine(g):
    if len(g) <= 2:
        return g[-1]
    lo = g.index(min(g)); hi = g.index(max(g))
    if lo == hi:
        hi = lo + 1
    rest = [v for k, v in enumerate(g) if k not in (lo, hi)]
    return math.trunc(sum(rest) / len(rest))
points = []
end = 20 + 5000
for b in range(0, end, 2048):
    for j in range(2048 // w):
        if b + (j + 1) * w > end:
            break
        if b == 0 and j * w < 20 < (j + 1) * w:
            # The group that begins inside the header: its samples only.
            points.append(combine(words[20:(j + 1) * w]))
        else:
            points.append(combine(words[b + j * w:b + (j + 1) * w]))
points = points[20 // w:]
count = min(count, len(points))
z = points[7]
expected = [max(-32768, min(32767, p - z)) for p in points[:count]]
if len(rows) != count:
    errors.append("%d points, expected %d" % (len(rows), count))
unit = 10000 / 2 ** 21 * 2 * 10
for i, row in enumerate(rows[:count]):
    p = i + 1
    want = [str(p), "%.6f" % (p * w / 16), str(expected[i]), "%.8f" % (expected[i] * unit)]
    if row != want:
        errors.append("line %d: %s, expected %s" % (p + 1, ";".join(row), ";".join(want)))
        break
if rows and rows[7][2] != "0":
    errors.append("point 8 is not 0")
for e in errors:
    print("FAIL:", e)
sys.exit(1 if errors else 0)
PY

# An empty file is refused with its message and status 1; nothing on stdout.
"$batch" signal DATA/s1/H2A.hrm > empty.csv 2> empty.txt
rc=$?
[ "$rc" -eq 1 ] || bad "empty file: exit status $rc"
grep -q "Файл пустой" empty.txt || bad "empty file: no message ($(cat empty.txt))"
[ -s empty.csv ] && bad "empty file: output written"

# A header whose counts point beyond the file: refused with a message that
# names the counts, for the signal and for a table build; the file is never
# rewritten.
for case in H3A:30000:5010 H4A:765:150; do
    IFS=: read -r name need room <<< "$case"
    cp "DATA/s1/$name.hrm" "$name.orig"
    for cmd in signal table; do
        "$batch" "$cmd" "DATA/s1/$name.hrm" > damaged.out 2> damaged.txt
        rc=$?
        [ "$rc" -ne 0 ] || bad "$name $cmd: damaged file accepted"
        grep -qx "Файл поврежден: комментарий и разметка ($need слов) не помещаются в файл (места для них $room слов)" damaged.txt ||
            bad "$name $cmd: no message ($(cat damaged.txt))"
        cmp -s "DATA/s1/$name.hrm" "$name.orig" || bad "$name $cmd: the file was rewritten"
        if [ "$cmd" = signal ] && [ -s damaged.out ]; then bad "$name: output written"; fi
    done
done

"$batch" signal DATA/s1/H9A.hrm > /dev/null 2> missing.txt
rc=$?
[ "$rc" -eq 1 ] || bad "missing file: exit status $rc"
grep -q "H9A.hrm" missing.txt || bad "missing file: message does not name it ($(cat missing.txt))"

"$batch" signal > /dev/null 2>&1
[ $? -eq 2 ] || bad "no file argument: expected status 2"

# --help: the list on standard output, and that the binding is on here.
"$batch" --help > help.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || bad "--help: exit status $rc"
grep -q "Channel binding is on" help.txt || bad "--help does not tell of the channel binding"
grep -q "ks600t starts with the binding off" help.txt || bad "--help does not compare with ks600t"

[ "$fail" -eq 0 ] && echo "batch_signal: ok"
exit "$fail"
