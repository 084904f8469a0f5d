#!/usr/bin/env bash
# ks600batch verify-x and verify-y: "poverka" from table files written by
# hand (expected texts worked by hand from the protocol layout), the refusals
# for too few rows, the missing table file, and a run after the table build of
# a demo series, which must change nothing but "poverka".
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
wp="$KS600_SOURCE_DIR/workplace"

# Runs ks600batch in folder $1 with the remaining arguments: $1.out, $1.err, $1.rc.
run() {
    local dir=$1
    shift
    (cd "$dir" && "$batch" "$@") > "$dir.out" 2> "$dir.err"
    echo $? > "$dir.rc"
}
# UTF-8 lines (LF) to a CP1251 file with CR LF.
cp1251() { sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 > "$1"; }
utf8() { iconv -f CP1251 -t UTF-8 "$1" | tr -d '\r'; }
# A row of a table file: N t h b S in their columns, the rest fixed.
row() { printf '%3s%8s %9s  %5s     1.2 %9s   33.33     1.500    Бензол\n' "$@"; }
d85=$(printf '%085d' 0 | tr 0 -)
d50=$(printf '%050d' 0 | tr 0 -)
hx='  N    b,s     h,mV    S,mV.s       dh,%      dS,%'
hy='  N  t,min    h,mV    S,mV.s     dh,%   dS,%   dt,%'
header=' N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество'

# The output, "poverka" and the exit status against the expected lines ($3, UTF-8).
check() {
    local dir=$1 what=$2 expected=$3 rc=$4
    [ "$(cat "$dir.rc")" = "$rc" ] || bad "$what: exit $(cat "$dir.rc"), expected $rc"
    [ "$(cat "$dir.out")" = "$expected" ] || {
        bad "$what: printed protocol differs"
        diff <(echo "$expected") "$dir.out" | head -20
    }
    printf '%s\n' "$expected" | cp1251 "$tmp/expected"
    cmp -s "$dir/poverka" "$tmp/expected" || bad "$what: poverka is not the expected CP1251 CR LF text"
}

# Method X: heights 9, 10, 11 mV.
x=$tmp/x
mkdir -p "$x"
{
    echo "Хроматограмма demo\\H1A.hrm"; echo "$d85"; echo "$header"; echo "$d85"
    row 1 0.50 9.000 0.9 100.000
    row 2 1.00 10.000 1.1 100.000
    row 3 1.50 11.000 1.3 100.000
} | cp1251 "$x/tabl.txt"
run "$x" verify-x
check "$x" "verify-x" "Хроматограмма demo\\H1A.hrm
$d50
$hx
$d50
  1    0.9     9.000   100.000   -10.000     0.000
  2    1.1    10.000   100.000     0.000     0.000
  3    1.3    11.000   100.000    10.000     0.000
$d50
В среднем     10.000   100.000
СКО по высоте   10.000 %
СКО по площади   0.000 %" 0
[ -s "$x.err" ] && bad "verify-x: said $(cat "$x.err")"
[ "$(ls -A "$x" | sort | tr '\n' ' ')" = "poverka tabl.txt " ] || bad "verify-x: left $(ls "$x")"

# Two peaks: the refusal on standard error, the protocol's first 4 lines.
x2=$tmp/x2
mkdir -p "$x2"
{
    echo "Хроматограмма demo\\H1A.hrm"; echo "$d85"; echo "$header"; echo "$d85"
    row 1 0.50 9.000 0.9 100.000
    row 2 1.00 10.000 1.1 100.000
} | cp1251 "$x2/tabl.txt"
run "$x2" verify-x
check "$x2" "verify-x of two peaks" "Хроматограмма demo\\H1A.hrm
$d50
$hx
$d50" 0
[ "$(cat "$x2.err")" = "Мало пиков" ] || bad "verify-x of two peaks: said '$(cat "$x2.err")'"

# Method Y: times 5.00, 5.10, 4.90 min; and heights of mean 0.
y=$tmp/y
mkdir -p "$y"
{
    echo "$d85"; echo "$header"; echo "$d85"
    row 1 5.00 0.000 0.9 100.000
    row 2 5.10 0.000 1.1 100.000
    row 1 4.90 0.000 1.3 100.000
} | cp1251 "$y/arc.txt"
run "$y" verify-y
check "$y" "verify-y" "$d50
$hy
$d50
  1   5.00     0.000   100.000не определено  0.000  0.000
  2   5.10     0.000   100.000не определено  0.000  2.000
  3   4.90     0.000   100.000не определено  0.000 -2.000
$d50
      5.00     0.000   100.000          в среднем
СКО по высоте не определено %
СКО по площади   0.000 %
СКО по времени   2.000 %" 0

# Two rows: "Мало хроматограмм", the protocol's first 3 lines.
y2=$tmp/y2
mkdir -p "$y2"
{ echo "$d85"; echo "$header"; echo "$d85"; row 1 5.00 1.000 0.9 1.000; } | cp1251 "$y2/arc.txt"
run "$y2" verify-y
check "$y2" "verify-y of one row" "$d50
$hy
$d50" 0
[ "$(cat "$y2.err")" = "Мало хроматограмм" ] || bad "verify-y of one row: said '$(cat "$y2.err")'"

# A missing table file is an I/O error and writes nothing.
m=$tmp/m
mkdir -p "$m"
for cmd in verify-x verify-y; do
    run "$m" $cmd
    [ "$(cat "$m.rc")" = 1 ] || bad "$cmd without its table file: exit $(cat "$m.rc")"
    [ -s "$m.err" ] || bad "$cmd without its table file: no message"
    [ -s "$m.out" ] && bad "$cmd without its table file: printed something"
    [ -z "$(ls -A "$m")" ] || bad "$cmd without its table file: left $(ls -A "$m")"
done

# After the table build of a demo series: the protocols of its own files,
# and nothing but "poverka" changed.
s=$tmp/s
cp -r "$wp" "$s"
mkdir -p "$s.home"
(cd "$s" && HOME="$s.home" "$batch" table DATA/demo/H1A.hrm DATA/demo/H3A.hrm) > /dev/null 2>&1 ||
    bad "table build of the demo series failed"
snapshot() { (cd "$s" && find . -type f ! -name poverka -exec md5sum {} + | sort); }
before=$(snapshot)
for cmd in verify-x verify-y; do
    run "$s" $cmd
    [ "$(cat "$s.rc")" = 0 ] || bad "$cmd on the demo series: exit $(cat "$s.rc"): $(cat "$s.err")"
    [ "$(cat "$s.out")" = "$(utf8 "$s/poverka")" ] || bad "$cmd on the demo series: output is not poverka"
    [ "$(snapshot)" = "$before" ] || bad "$cmd on the demo series changed other files"
done
rows=$(($(wc -l < "$s/arc.txt") - 3))
[ "$(wc -l < "$s/poverka")" = $((rows + 8)) ] || bad "verify-y on the demo series: $(wc -l < "$s/poverka") lines for $rows rows"
grep -q 'СКО по времени' "$s.out" || bad "verify-y on the demo series: no time СКО"

"$batch" --help | grep -q 'ks600batch verify-x' || bad "--help does not list verify-x"
"$batch" --help | grep -q 'ks600batch verify-y' || bad "--help does not list verify-y"

[ $fail = 0 ] && echo "batch verify: ok"
exit $fail
