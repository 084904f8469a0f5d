#!/usr/bin/env bash
# ks600batch average, normalize, modify and normal on a copy of the shipped
# workplace and on generated archives, against the independent reading of the
# recalculations (tests/crosscheck/recalc_reference.py): after every step of a
# chain the whole program folder and the messages must match byte for byte.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
ref="$KS600_SOURCE_DIR/tests/crosscheck/recalc_reference.py"
d="$tmp/wp"
cp -r "$KS600_SOURCE_DIR/workplace" "$d"

# One step: the tool in $d, the reading in a copy made before; then the two
# folders and what each said are compared, and the exit status with $1.
step() {
    local want=$1
    shift
    rm -rf "$tmp/ref" && cp -r "$d" "$tmp/ref"
    (cd "$d" && "$batch" "$@") > "$tmp/out" 2> "$tmp/err"
    local rc=$?
    /usr/bin/python3 "$ref" "$tmp/ref" "$@" > "$tmp/ref.said" 2>&1
    local ref_rc=$?
    [ "$rc" = "$want" ] || bad "$*: exit $rc, expected $want: $(cat "$tmp/err")"
    [ "$ref_rc" = "$want" ] || bad "$*: the reading exits $ref_rc, expected $want"
    [ "$rc" = 0 ] || return
    diff -r "$d" "$tmp/ref" > "$tmp/diff" || bad "$*: folders differ: $(head -c 600 "$tmp/diff")"
    cmp -s "$tmp/err" "$tmp/ref.said" || bad "$*: said \"$(cat "$tmp/err")\", expected \"$(cat "$tmp/ref.said")\""
    [ -s "$tmp/out" ] && bad "$*: wrote to standard output"
}

# A series of the demo files gives "tabl.txt" and "arc.txt".
(cd "$d" && "$batch" table DATA/demo/H1A.hrm DATA/demo/H2A.hrm DATA/demo/H3A.hrm) > /dev/null 2>&1 ||
    bad "table of the demo series failed"
step 0 average
step 0 average
step 0 normalize
step 0 modify 2 4
step 0 modify = =
step 0 modify 3 0 --cancel
step 0 modify = abc
step 0 normal 99 20
step 0 normal = = --cancel
step 0 normal 0 x
step 0 normal 101.3 0

# Generated archives: analyses of random sizes and values, wide numbers,
# unidentified rows, rows without a number; then the chain again. Seed 0 is
# an analysis of 16 rows and one of 40: reading stops at row 33 ("много строк").
for seed in 0 $(seq 1 12); do
    /usr/bin/python3 - "$d" "$seed" <<'PY'
import random, sys
folder, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
dash = "-" * 85
head = " N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество"
def row(k):
    c = "       - " if rng.random() < 0.2 else "%9.3f" % rng.uniform(0, 50)
    name = "?" if c.strip() == "-" else rng.choice(["Метан", "Этан", "Propane", "N2"])
    h = rng.choice([rng.uniform(0, 900), rng.uniform(99000, 400000)])
    kass = "   -    " if rng.random() < 0.3 else "%8.1f" % rng.uniform(0, 3)
    return ("%3d%8.2f %9.3f  %5.1f%s %9.3f%8.2f %s    %s"
            % (k, rng.uniform(0, 30), h, rng.uniform(0, 20), kass, rng.uniform(0, 150000),
               rng.uniform(0, 100), c, name))
n = rng.choice([1, 3, 5, 12, 33])
sizes = [n] * rng.choice([1, 2, 3, 4])
if rng.random() < 0.3:
    sizes.append(rng.randint(1, 40))
if seed == 0:
    n, sizes = 16, [16, 40]
rows = []
for size in sizes:
    rows += [row(k) for k in range(1, size + 1)]
    if rng.random() < 0.2:
        rows.append("  0 stray")
def put(name, lines):
    open(folder + "/" + name, "wb").write("".join(l + "\r\n" for l in lines).encode("cp1251"))
put("arc.txt", [dash, head, dash] + rows)
put("tabl.txt", ["Хроматограмма demo\\G%d.hrm" % seed, dash, head, dash] + [row(k) for k in range(1, n + 1)])
PY
    step 0 average
    [ "$seed" = 0 ] && ! grep -q 'много строк' "$tmp/err" && bad "16 and 40 rows: $(cat "$tmp/err")"
    step 0 normalize
    step 0 modify "$seed" 7
    step 0 normal 95.5 "$seed"
done

# A table whose concentrations sum to 0 is not normalised.
printf 'T\r\n-\r\nH\r\n-\r\n  1    1.00     1.000    1.0     1.0     1.000    1.00        -     ?\r\n' > "$d/tabl.txt"
step 0 normalize
grep -q 'сумма концентраций' "$tmp/err" || bad "normalize of a zero sum: $(cat "$tmp/err")"

# Missing files are I/O errors and change nothing.
rm "$d/SPACE/mod.dat"
step 1 modify 1 1
rm "$d/tabl.txt"
step 1 average
step 1 normalize
step 1 normal 1 1
[ -e "$d/SPACE/mod.dat" ] && bad "modify without mod.dat wrote it"

[ "$fail" = 0 ] && echo "the recalculations match their independent reading"
exit "$fail"
