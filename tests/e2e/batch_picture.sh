#!/usr/bin/env bash
# ks600batch picture on a copy of the shipped workplace: the view of a demo
# chromatogram in each format at the default and a chosen size; nothing of
# the chromatogram or the table files written without --table; refusals of
# bad arguments, unknown formats, missing files and failed writes.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
d="$tmp/wp"
cp -r "$KS600_SOURCE_DIR/workplace" "$d"
hrm="DATA/demo/H1A.hrm"

# Runs ks600batch in the copy and checks its exit status; stderr to $tmp/err.
expect() {
    local want=$1
    shift
    (cd "$d" && "$batch" "$@") > "$tmp/out" 2> "$tmp/err"
    local rc=$?
    [ "$rc" = "$want" ] || bad "$*: exit $rc, expected $want: $(cat "$tmp/err")"
}
magic() { od -An -tx1 -N8 "$1" | tr -d ' \n'; }
# "FORMAT WIDTH HEIGHT" as ImageMagick reads the file; empty without it.
dims() {
    command -v identify > /dev/null || return 0
    identify -format '%m %w %h\n' "$1" 2> /dev/null | head -n 1
}
# Magic bytes and, where ImageMagick is there, the decoded size.
check_picture() {
    local file=$1 prefix=$2 format=$3 w=$4 h=$5
    [ -s "$file" ] || { bad "$file not written"; return; }
    case "$(magic "$file")" in
        "$prefix"*) ;;
        *) bad "$file: starts with $(magic "$file"), not a $format file" ;;
    esac
    local got
    got=$(dims "$file")
    case "$got" in
        "" | "$format $w $h" | "$format"?" $w $h") ;;  # BMP is read as BMP3
        *) bad "$file: read as '$got', expected '$format $w $h'" ;;
    esac
}

cp "$d/$hrm" "$tmp/orig.hrm"
touch -r "$d/$hrm" "$tmp/orig.stamp"

# Each format at the default size; the chromatogram and the table files stay
# untouched.
expect 0 picture "$hrm" view.png
check_picture "$d/view.png" 89504e470d0a1a0a PNG 1024 640
expect 0 picture "$hrm" view.bmp
check_picture "$d/view.bmp" 424d BMP 1024 640
[ "$(stat -c %s "$d/view.bmp")" = $((54 + 1024 * 640 * 3)) ] || bad "view.bmp: not a plain 24-bit bitmap"
expect 0 picture "$hrm" VIEW.JPG
check_picture "$d/VIEW.JPG" ffd8ff JPEG 1024 640
expect 0 picture "$hrm" view.gif
check_picture "$d/view.gif" 474946383 GIF 1024 640
cmp -s "$d/$hrm" "$tmp/orig.hrm" || bad "the chromatogram was rewritten without --table"
[ "$d/$hrm" -nt "$tmp/orig.stamp" ] && bad "the chromatogram's date changed without --table"
for f in tabl.txt arc.txt pasp.txt; do
    [ -e "$d/$f" ] && bad "$f written without --table"
done
ls "$d"/*.tmp > /dev/null 2>&1 && bad "a scratch file was left: $(ls "$d"/*.tmp)"

# The drawing is there: a white plot with the curve, axes, marks and texts in
# several colours, and the GIF in the system palette's few.
if command -v identify > /dev/null; then
    colours=$(identify -format '%k' "$d/view.png")
    [ "$colours" -ge 6 ] || bad "view.png holds only $colours colours"
    gifcolours=$(identify -format '%k' "$d/view.gif")
    [ "$gifcolours" -le 20 ] || bad "view.gif holds $gifcolours colours, more than the system palette"
fi

# A chosen size, with the table built first: it writes what the build writes.
expect 0 picture "$hrm" --table --size 800x500 "$tmp/table.png"
check_picture "$tmp/table.png" 89504e470d0a1a0a PNG 800 500
[ -s "$d/tabl.txt" ] || bad "--table wrote no tabl.txt"
cmp -s "$d/view.png" "$tmp/table.png" && bad "the --size picture is the default one"

# Wrong arguments: exit 2, nothing written.
rm -f "$d/tabl.txt"
for args in "" "$hrm" "$hrm a.png b.png" "$hrm a.png --size" "$hrm a.png --size 10x10" \
    "$hrm a.png --size 800" "$hrm a.png --size 800x500x3" "$hrm a.png --size x500" \
    "$hrm a.png --size 99999x500" "$hrm a.png --colour"; do
    # shellcheck disable=SC2086
    expect 2 picture $args
    [ -e "$d/a.png" ] && bad "picture $args wrote a.png"
done

# Refusals: exit 1 with a message, no picture and no table.
expect 1 picture "$hrm" view.tif --table
grep -q "формат" "$tmp/err" || bad "unknown extension: no message: $(cat "$tmp/err")"
[ -e "$d/view.tif" ] && bad "view.tif written"
[ -e "$d/tabl.txt" ] && bad "a refused picture built the table"
expect 1 picture "$hrm" noext
expect 1 picture DATA/demo/H9A.hrm miss.png
grep -q "H9A" "$tmp/err" || bad "missing chromatogram not named: $(cat "$tmp/err")"
[ -e "$d/miss.png" ] && bad "miss.png written for a missing chromatogram"
expect 1 picture "$hrm" absent/view.png
grep -q "absent" "$tmp/err" || bad "missing folder not named: $(cat "$tmp/err")"
# A picture that cannot take its name (a folder is in the way) is a failure.
for ext in png bmp; do
    mkdir -p "$d/busy.$ext/x"
    expect 1 picture "$hrm" "busy.$ext"
    [ -d "$d/busy.$ext/x" ] || bad "busy.$ext: the folder in the way was replaced"
done
ls "$d"/*.tmp > /dev/null 2>&1 && bad "a failed write left its scratch file: $(ls "$d"/*.tmp)"

# Empty and damaged chromatograms: refused or drawn, never a crash; an empty
# one gives no picture.
: > "$d/DATA/demo/H5A.hrm"
{ printf '\x10\x00'; head -c 98 /dev/zero; } > "$d/DATA/demo/H6A.hrm"
head -c 1000 "$d/$hrm" > "$d/DATA/demo/H7A.hrm"
yes 'Zq7;' | head -c 3000 > "$d/DATA/demo/H8A.hrm"
for n in 5 6; do
    expect 1 picture "DATA/demo/H${n}A.hrm" "empty$n.png" --table
    [ -e "$d/empty$n.png" ] && bad "H${n}A: a picture of an empty file"
done
for n in 7 8; do
    (cd "$d" && "$batch" picture "DATA/demo/H${n}A.hrm" "damaged$n.png" --table) > /dev/null 2>&1
    rc=$?
    [ "$rc" -le 1 ] || bad "H${n}A: damaged file ended with exit $rc"
done

[ "$fail" = 0 ] && echo "batch_picture: all checks passed"
exit "$fail"
