#!/usr/bin/env bash
# ks600batch table on copies of the shipped workplace: the printed table and
# the files one build writes, a series and its archive, the answer to the
# off-scale question, and refused or missing files.
#
# Identification runs inside the processing pipeline and writes "stt.dat".
# The checks of substance names and concentrations need it; they run when a
# build has written "stt.dat" and are reported as skipped otherwise, so this
# script holds with and without identification in the pipeline.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
wp="$KS600_SOURCE_DIR/workplace"
truth="$KS600_SOURCE_DIR/tools/demogen/truth.csv"

# A fresh copy of the workplace; prints its folder.
fresh() {
    rm -rf "$tmp/$1"
    cp -r "$wp" "$tmp/$1"
    echo "$tmp/$1"
}
# Runs the tool in program folder $1 with the remaining arguments; stdout and
# stderr go to $1.out and $1.err, the exit status to $1.rc. The documents
# folder, where each build saves its picture, is $1.home/ksdoc.
run() {
    local dir=$1
    shift
    mkdir -p "$dir.home"
    (cd "$dir" && HOME="$dir.home" "$batch" table "$@") > "$dir.out" 2> "$dir.err"
    echo $? > "$dir.rc"
}
magic() { od -An -tx1 -N8 "$1" | tr -d ' \n'; }
# A picture file: its magic bytes and, where ImageMagick is there, that it
# decodes as FORMAT of the drawing area's 1024 x 640 pixels.
check_picture() {
    local file=$1 prefix=$2 format=$3 got
    [ -s "$file" ] || { bad "$file not written"; return; }
    case "$(magic "$file")" in
        "$prefix"*) ;;
        *) bad "$file: starts with $(magic "$file"), not a $format file" ;;
    esac
    command -v identify > /dev/null || return 0
    got=$(identify -format '%m %w %h\n' "$file" 2> /dev/null | head -n 1)
    case "$got" in
        "$format 1024 640" | "$format"?" 1024 640") ;;  # BMP is read as BMP3
        *) bad "$file: read as '$got', expected '$format 1024 640'" ;;
    esac
}
utf8() { iconv -f CP1251 -t UTF-8 "$1" | tr -d '\r'; }
word() { od -An -t d2 -j $((2 * $2)) -N 2 --endian=little "$1" | tr -d ' '; }
settings_kept() {
    for f in part pictfms metod treat.dat demoa.trp demob.trp demo.grd; do
        cmp -s "$1/SPACE/$f" "$wp/SPACE/$f" || bad "$2: SPACE/$f was changed"
    done
}

dashes=$(printf '%085d' 0 | tr 0 -)
columns=' N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество'

# The demo mixture at 100 % (tools/demogen/README.md), and the dose of each
# calibration chromatogram.
declare -A mixture=([Метанол]=5 [Этанол]=2.5 [Ацетон]=3 [Изопропанол]=2 [Этилацетат]=0.15
    [Бензол]=4 [Толуол]=6 [Воздух]=0.5 [Вода]=2)
declare -A dose=([H1A]=1 [H2A]=0.9 [H3A]=1.1 [H4B]=1)

# Rows of a printed table against the truth table of file $2: names in peak
# order and C within 1 % of the dose (the calibration was made from these
# very files, so the only differences are rounding and the file format's
# response factor 1.000755).
check_named() {
    local rows=$1 name=$2 msg
    msg=$(awk -v file="$name.hrm" -v dose="${dose[$name]}" -v mix="$(
        for s in "${!mixture[@]}"; do printf '%s=%s;' "$s" "${mixture[$s]}"; done)" '
        BEGIN { n = split(mix, kv, ";"); for (i = 1; i < n; i++) { split(kv[i], p, "="); c[p[1]] = p[2] } }
        NR == FNR { if (FNR > 1 && $0 ~ "^" file ";") { split($0, f, ";"); m++; want[m] = f[3] } next }
        { k++; got = substr($0, 69); conc = substr($0, 56, 9) + 0
          if (got != want[k]) print "row " k ": " got ", expected " want[k]
          else if (conc < 0.99 * dose * c[got] || conc > 1.01 * dose * c[got])
              print "row " k " (" got "): C " conc ", dosed " dose * c[got] }
        END { if (k != m) print k " rows for " m " peaks" }' "$truth" "$rows")
    [ -z "$msg" ] || bad "$name: $msg"
}

# --- One file: the printed table is tabl.txt, and the build's files. ---------
d=$(fresh one)
mtime=$(stat -c %Y "$d/DATA/demo/H1A.hrm")
run "$d" DATA/demo/H1A.hrm
[ "$(cat "$d.rc")" = 0 ] || bad "table H1A: exit $(cat "$d.rc"): $(cat "$d.err")"
[ -f "$d/tabl.txt" ] && cmp -s "$d.out" <(utf8 "$d/tabl.txt") || bad "table H1A: output is not tabl.txt"
[ "$(sed -n 1p "$d.out")" = "Хроматограмма demo\\H1A.hrm" ] || bad "table H1A: title $(sed -n 1p "$d.out")"
[ "$(sed -n 2p "$d.out")" = "$dashes" ] && [ "$(sed -n 4p "$d.out")" = "$dashes" ] &&
    [ "$(sed -n 3p "$d.out")" = "$columns" ] || bad "table H1A: column header lines"
[ "$(wc -l < "$d.out")" = 11 ] || bad "table H1A: $(wc -l < "$d.out") lines, expected 4 + 7 peaks"
[ "$(tail -n +5 "$d.out" | cut -c1-3 | tr -d ' ' | tr '\n' ,)" = 1,2,3,4,5,6,7, ] ||
    bad "table H1A: rows not numbered 1..7"
# The unresolved pair shows the group mark in the K ass column.
[ "$(tail -n +5 "$d.out" | cut -c29-36 | sed -n '3,4p' | sort -u)" = "   -    " ] ||
    bad "table H1A: the pair's K ass is not the group mark"
# The marks went into the chromatogram, which keeps its date.
[ "$(word "$d/DATA/demo/H1A.hrm" 18)" = 7 ] || bad "table H1A: the file holds $(word "$d/DATA/demo/H1A.hrm" 18) marks"
[ "$(stat -c %Y "$d/DATA/demo/H1A.hrm")" = "$mtime" ] || bad "table H1A: the file's date changed"
# The archive of markings: one record, the conditions line then 7 peaks.
[ "$(grep -c . "$d/SPACE/pics")" = 8 ] && [ "$(head -c 1 "$d/SPACE/pics")" = "#" ] ||
    bad "table H1A: pics is not one record of 7 peaks"
[ -s "$d/pasp.txt" ] || bad "table H1A: pasp.txt not written"
[ -e "$d/arc.txt" ] && bad "table H1A: a single file wrote arc.txt"
settings_kept "$d" "table H1A"
# The build's picture in the format "pictfms" chooses (GIF), in the documents
# folder made as the program makes it; it is the view "picture" draws of the
# opened file.
[ "$(cd "$d.home/ksdoc" && ls | tr '\n' ' ')" = "fig.gif lab3.gif " ] ||
    bad "table H1A: the documents folder holds $(ls "$d.home/ksdoc" | tr '\n' ' ')"
check_picture "$d.home/ksdoc/fig.gif" 474946383 GIF
(cd "$d" && HOME="$d.home" "$batch" picture DATA/demo/H1A.hrm "$tmp/view.gif") 2> /dev/null ||
    bad "picture H1A failed"
cmp -s "$d.home/ksdoc/fig.gif" "$tmp/view.gif" || bad "table H1A: fig.gif is not the view of H1A"
one_fig="$d.home/ksdoc/fig.gif"
if [ -f "$d/SPACE/stt.dat" ]; then
    # Identification: the conditions line is the header of the pics record,
    # grad.dat holds the three A blocks' entries, every peak is named.
    [ "$(head -1 "$d/SPACE/stt.dat")" = "$(head -1 "$d/SPACE/pics")" ] ||
        bad "table H1A: stt.dat is not the conditions line of H1A"
    [ "$(grep -c . "$d/SPACE/grad.dat")" = 21 ] || bad "table H1A: grad.dat has $(grep -c . "$d/SPACE/grad.dat") lines, expected 21"
    check_named <(tail -n +5 "$d.out") H1A
    identified=1
else
    [ "$(tail -n +5 "$d.out" | cut -c56-64 | sort -u)" = "       - " ] ||
        bad "table H1A: an unnamed row shows a concentration"
    echo "SKIP: identification not in the pipeline: names and concentrations not checked"
    identified=0
fi
one_rows=$(tail -n +5 "$d.out")
cp "$d.out" "$tmp/one.out"

# Every file of the demo series on its own: names and concentrations.
if [ "$identified" = 1 ]; then
    for n in H2A H3A H4B; do
        d=$(fresh "single$n")
        run "$d" "DATA/demo/$n.hrm"
        [ "$(cat "$d.rc")" = 0 ] || { bad "table $n: exit $(cat "$d.rc")"; continue; }
        check_named <(tail -n +5 "$d.out") "$n"
    done
fi

# --- A series: the first file given is processed first; arc.txt is printed. --
d=$(fresh series)
printf 'old series\r\n' > "$d/arc.txt"
run "$d" DATA/demo/H1A.hrm DATA/demo/H3A.hrm
[ "$(cat "$d.rc")" = 0 ] || bad "series: exit $(cat "$d.rc"): $(cat "$d.err")"
[ -f "$d/arc.txt" ] && cmp -s "$d.out" <(utf8 "$d/arc.txt") || bad "series: output is not arc.txt"
[ "$(sed -n 1p "$d.out")" = "$dashes" ] && [ "$(sed -n 2p "$d.out")" = "$columns" ] &&
    [ "$(sed -n 3p "$d.out")" = "$dashes" ] || bad "series: arc.txt does not start with the column header"
[ "$(wc -l < "$d.out")" = 17 ] || bad "series: $(wc -l < "$d.out") lines, expected 3 + 7 + 7"
[ "$(sed -n '4,10p' "$d.out")" = "$one_rows" ] || bad "series: the first rows are not those of H1A alone"
[ "$(sed -n 11p "$d.out" | cut -c1-3)" = "  1" ] || bad "series: the second file's rows are not numbered from 1"
[ "$(utf8 "$d/tabl.txt" | sed -n 1p)" = "Хроматограмма demo\\H3A.hrm" ] || bad "series: tabl.txt is not of the last file"
[ "$(word "$d/DATA/demo/H3A.hrm" 18)" = 7 ] || bad "series: the second file holds no marks"
[ "$(grep -c '^#' "$d/SPACE/pics")" = 1 ] || bad "series: one conditions key should leave one pics record"
settings_kept "$d" "series"
# Every build saves its picture over the last one: the series leaves that of
# its last file.
(cd "$d" && HOME="$d.home" "$batch" picture DATA/demo/H3A.hrm "$tmp/h3a.gif") 2> /dev/null ||
    bad "picture H3A failed"
cmp -s "$d.home/ksdoc/fig.gif" "$tmp/h3a.gif" || bad "series: fig.gif is not the view of H3A"
cmp -s "$d.home/ksdoc/fig.gif" "$one_fig" && bad "series: fig.gif is still that of H1A"

[ "$identified" = 1 ] && check_named <(sed -n '11,17p' "$d.out") H3A

# --- The picture formats chosen in "pictfms": each one, under fig.* ---------
d=$(fresh formats)
printf 'bmp jpg gif\r\n' > "$d/SPACE/pictfms"
mkdir -p "$d.home/ksdoc"
printf 'old' > "$d.home/ksdoc/fig.bmp"
run "$d" DATA/demo/H1A.hrm
[ "$(cat "$d.rc")" = 0 ] || bad "formats: exit $(cat "$d.rc"): $(cat "$d.err")"
[ "$(cd "$d.home/ksdoc" && ls | tr '\n' ' ')" = "fig.bmp fig.gif fig.jpg " ] ||
    bad "formats: the documents folder holds $(ls "$d.home/ksdoc" | tr '\n' ' ')"
check_picture "$d.home/ksdoc/fig.bmp" 424d BMP
[ "$(stat -c %s "$d.home/ksdoc/fig.bmp")" = $((54 + 1024 * 640 * 3)) ] || bad "formats: fig.bmp is not a plain 24-bit bitmap"
check_picture "$d.home/ksdoc/fig.jpg" ffd8ff JPEG
cmp -s "$d.home/ksdoc/fig.gif" "$one_fig" || bad "formats: fig.gif differs from that of GIF alone"
cmp -s "$d.out" "$tmp/one.out" || bad "formats: the table differs from that of GIF alone"
[ "$(cat "$d/SPACE/pictfms" | tr -d '\r')" = "bmp jpg gif" ] || bad "formats: pictfms was changed"
printf 'gif\r\n' > "$d/SPACE/pictfms"
settings_kept "$d" "formats"

# --- The off-scale question: OK rebuilds the peak, --cancel leaves it cut. ----
# A peak of 60000 units recorded cut at 32767 on a chromatogram of channel A.
d=$(fresh clipped)
/usr/bin/python3 - "$d/DATA/demo/H1A.hrm" "$d/DATA/demo/H9A.hrm" <<'PY'
import math, struct, sys
src, dst = sys.argv[1], sys.argv[2]
head = list(struct.unpack('<20h', open(src, 'rb').read(40)))
head[14] = 0  # no comment
head[18] = 0  # no marks
samples = []
for k in range(16 * 900):
    t = k / 16.0
    v = 200 + 60000 * math.exp(-0.5 * ((t - 300) / 4.0) ** 2) + 5000 * math.exp(-0.5 * ((t - 600) / 4.0) ** 2)
    samples.append(min(32767, int(round(v))))
words = head + samples + [500]
open(dst, 'wb').write(struct.pack('<%dh' % len(words), *words))
PY
cp -r "$d" "$tmp/cancel"
run "$d" DATA/demo/H9A.hrm
run "$tmp/cancel" DATA/demo/H9A.hrm --cancel
for c in "$d" "$tmp/cancel"; do
    [ "$(cat "$c.rc")" = 0 ] || bad "$(basename "$c"): exit $(cat "$c.rc"): $(cat "$c.err")"
done
h_ok=$(sed -n 5p "$d.out" | cut -c13-21)
h_cancel=$(sed -n 5p "$tmp/cancel.out" | cut -c13-21)
if [ -f "$d/SPACE/stt.dat" ]; then
    # The flags of off-scale peaks come from identification.
    for c in "$d" "$tmp/cancel"; do
        grep -qx 'Достраивать зашкаленные пики ?' "$c.err" || bad "$(basename "$c"): the off-scale question was not asked"
    done
    # Cut at 32767 units less the baseline: at most 156.25 mV; rebuilt from
    # the flanks it rises well above that (the true peak is 286 mV).
    awk -v h="$h_cancel" 'BEGIN { exit !(h > 150 && h <= 156.25) }' || bad "--cancel: cut peak shows h $h_cancel"
    awk -v h="$h_ok" 'BEGIN { exit !(h > 200) }' || bad "OK: rebuilt peak shows h $h_ok"
else
    [ "$h_ok" = "$h_cancel" ] || bad "off-scale peak differs between OK and --cancel with no question asked"
    echo "SKIP: identification not in the pipeline: the off-scale question not checked"
fi

# --- Internal standard: the comment gets " Cst=" once, the standard row Cst. --
# Benzene (peak 6) as the standard with C st = 10 / 2; the channel's method
# carries the parameters, since the binding loads it with the file.
d=$(fresh standard)
m="$d/SPACE/demoa.trp"
awk 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") }
     NR == 8 { $0 = "1" } NR == 9 { $0 = " 1.00000000000000E+0001" } NR == 11 { $0 = "6" }
     NR == 13 { $0 = " 2.00000000000000E+0000" } { print }' "$m" > "$m.new" && mv "$m.new" "$m"
comment() {
    /usr/bin/python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
w = struct.unpack('<%dh' % (len(data) // 2), data)
n, marks = w[14], w[18]
first = len(w) - 1 - 3 * marks - n
sys.stdout.write(bytes(c & 0xFF for c in w[first:first + n]).decode('cp1251'))
PY
}
before=$(comment "$d/DATA/demo/H1A.hrm")
run "$d" DATA/demo/H1A.hrm
run "$d" DATA/demo/H1A.hrm
[ "$(cat "$d.rc")" = 0 ] || bad "internal standard: exit $(cat "$d.rc"): $(cat "$d.err")"
[ "$(comment "$d/DATA/demo/H1A.hrm")" = "$before Cst= 10.000/  2.000" ] ||
    bad "internal standard: comment \"$(comment "$d/DATA/demo/H1A.hrm")\""
if [ "$identified" = 1 ]; then
    [ "$(sed -n 10p "$d.out" | cut -c56-64)" = "    5.000" ] ||
        bad "internal standard: the standard row shows C \"$(sed -n 10p "$d.out" | cut -c56-64)\""
fi

# --- The marking method "Архив" needs "pics"; an empty one has no records. ---
for m in 1 3; do
    d=$(fresh "archive$m")
    t="$d/SPACE/demoa.trp"
    awk -v m="$m" 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") } NR == 4 { $0 = m } { print }' "$t" > "$t.new" && mv "$t.new" "$t"
    rm "$d/SPACE/pics"
    run "$d" DATA/demo/H1A.hrm
    [ "$(cat "$d.rc")" = 1 ] || bad "method $m without pics: exit $(cat "$d.rc")"
    grep -q 'SPACE/pics' "$d.err" || bad "method $m without pics: the message does not name it: $(cat "$d.err")"
    [ -e "$d/tabl.txt" ] && bad "method $m without pics: tabl.txt written"
    [ -e "$d/SPACE/pics" ] && bad "method $m without pics: pics written"
    [ "$(word "$d/DATA/demo/H1A.hrm" 18)" = 0 ] || bad "method $m without pics: marks written"
    : > "$d/SPACE/pics"
    run "$d" DATA/demo/H1A.hrm
    [ "$(cat "$d.rc")" = 0 ] || bad "method $m, empty pics: exit $(cat "$d.rc"): $(cat "$d.err")"
done
# "Архив" without a record detects; "Комбин" without one marks nothing.
[ "$(wc -l < "$tmp/archive1.out")" = 11 ] || bad "Архив, empty pics: $(wc -l < "$tmp/archive1.out") lines, expected 4 + 7 peaks"
[ "$(wc -l < "$tmp/archive3.out")" = 4 ] || bad "Комбин, empty pics: $(wc -l < "$tmp/archive3.out") lines, expected 4"

# --- Refused and missing files: exit 1 with a message, nothing written. ------
d=$(fresh refused)
: > "$d/DATA/demo/H0A.hrm"
run "$d" DATA/demo/H0A.hrm
[ "$(cat "$d.rc")" = 1 ] || bad "empty file: exit $(cat "$d.rc")"
grep -qx 'Файл пустой' "$d.err" || bad "empty file: no message \"Файл пустой\": $(cat "$d.err")"
[ -s "$d.out" ] && bad "empty file: a table was printed"
[ -e "$d/tabl.txt" ] && bad "empty file: tabl.txt written"
[ -s "$d/SPACE/pics" ] && bad "empty file: pics written"
[ -s "$d/DATA/demo/H0A.hrm" ] && bad "empty file: the file was written to"
[ -e "$d.home/ksdoc/fig.gif" ] && bad "empty file: a picture was saved"

run "$d" DATA/demo/H1A.hrm DATA/demo/NONE.hrm
[ "$(cat "$d.rc")" = 1 ] || bad "missing file: exit $(cat "$d.rc")"
grep -q 'NONE.hrm' "$d.err" || bad "missing file: the message does not name it: $(cat "$d.err")"
[ -e "$d/tabl.txt" ] && bad "missing file in a series: the first file was processed"
[ "$(word "$d/DATA/demo/H1A.hrm" 18)" = 0 ] || bad "missing file in a series: marks written"

# An empty file inside a series is passed over; the others are built and the
# status tells that one was refused.
run "$d" DATA/demo/H1A.hrm DATA/demo/H0A.hrm DATA/demo/H2A.hrm
[ "$(cat "$d.rc")" = 1 ] || bad "empty file in a series: exit $(cat "$d.rc")"
grep -qx 'Файл пустой' "$d.err" || bad "empty file in a series: no message"
[ "$(wc -l < "$d.out")" = 17 ] || bad "empty file in a series: $(wc -l < "$d.out") lines, expected 3 + 7 + 7"
settings_kept "$d" "refused files"

# A refused first file leaves nothing loaded: the series does not start.
run "$d" DATA/demo/H0A.hrm DATA/demo/H3A.hrm
[ "$(cat "$d.rc")" = 1 ] || bad "empty first file: exit $(cat "$d.rc")"
[ "$(word "$d/DATA/demo/H3A.hrm" 18)" = 0 ] || bad "empty first file: the series went on"

run "$d"
[ "$(cat "$d.rc")" = 2 ] || bad "no file: exit $(cat "$d.rc"), expected the usage status 2"

# More files than a series holds: the limit is named, nothing is touched.
many=()
for k in $(seq 1 256); do many+=(DATA/demo/H1A.hrm); done
before=$(md5sum < "$d/DATA/demo/H1A.hrm")
run "$d" "${many[@]}"
[ "$(cat "$d.rc")" = 2 ] || bad "256 files: exit $(cat "$d.rc")"
grep -q 'Не более 255 файлов в одной серии, дано 256' "$d.err" || bad "256 files: $(cat "$d.err")"
[ "$(md5sum < "$d/DATA/demo/H1A.hrm")" = "$before" ] || bad "256 files: H1A was rewritten"

# A name CP1251 cannot carry would name another file: refused, and the
# file its CP1251 form names is left alone.
cp "$d/DATA/demo/H2A.hrm" "$d/DATA/demo/H2?A.hrm"
cp "$d/DATA/demo/H2A.hrm" "$d/DATA/demo/H2😀A.hrm"
before=$(md5sum < "$d/DATA/demo/H2?A.hrm")
run "$d" "DATA/demo/H2😀A.hrm"
[ "$(cat "$d.rc")" = 1 ] || bad "name outside CP1251: exit $(cat "$d.rc")"
grep -q 'Имя файла содержит знаки, которых нет в кодировке Windows-1251' "$d.err" ||
    bad "name outside CP1251: $(cat "$d.err")"
[ "$(md5sum < "$d/DATA/demo/H2?A.hrm")" = "$before" ] || bad "name outside CP1251: another file was rewritten"

[ "$fail" = 0 ] && echo "table builds as the program does"
exit "$fail"
