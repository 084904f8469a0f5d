#!/usr/bin/env bash
# The shipped demo workplace must be exactly what its generator writes, and
# its text files must be valid CP1251 with CR LF line ends.
set -u

: "${KS600_BUILD_DIR:?}" "${KS600_SOURCE_DIR:?}"
KS600_BUILD_DIR=$(cd "$KS600_BUILD_DIR" && pwd) || exit 1
KS600_SOURCE_DIR=$(cd "$KS600_SOURCE_DIR" && pwd) || exit 1
gen="$KS600_BUILD_DIR/ks600demogen"
wp="$KS600_SOURCE_DIR/workplace"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

[ -x "$gen" ] || { echo "FAIL: generator not built: $gen"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$gen" "$out/a" > "$out/stdout_a" || bad "generator failed"
"$gen" "$out/b" > /dev/null || bad "generator failed on a second run"

# Every generated file equals the shipped one, and two runs agree.
count=0
while IFS= read -r rel; do
    count=$((count + 1))
    cmp -s "$out/a/$rel" "$out/b/$rel" || bad "$rel differs between two runs"
    if [ "$rel" = truth.csv ]; then
        shipped="$KS600_SOURCE_DIR/tools/demogen/truth.csv"
    else
        shipped="$wp/$rel"
    fi
    [ -f "$shipped" ] || { bad "$rel is generated but not shipped"; continue; }
    cmp -s "$out/a/$rel" "$shipped" || bad "$rel differs from the shipped copy"
done < <(cd "$out/a" && find . -type f | sed 's|^\./||' | sort)
[ "$count" -gt 0 ] || bad "generator wrote nothing"
cmp -s "$out/stdout_a" "$out/a/truth.csv" || bad "printed truth table differs from truth.csv"

# No stray chromatogram in the demo series that the generator does not make.
for f in "$wp"/DATA/demo/*; do
    [ -e "$out/a/DATA/demo/$(basename "$f")" ] || bad "shipped $(basename "$f") has no generator"
done

# Text files: CP1251, every line ended by CR LF, no empty file.
for rel in SPACE/part SPACE/pictfms SPACE/metod SPACE/treat.dat SPACE/demoa.trp SPACE/demob.trp \
    SPACE/demo.grd SPACE/detect SPACE/gas SPACE/kolon SPACE/temp SPACE/sm regn.txt paspo.txt; do
    f="$wp/$rel"
    [ -s "$f" ] || { bad "$rel missing or empty"; continue; }
    iconv -f CP1251 -t UTF-8 "$f" > /dev/null 2>&1 || bad "$rel is not CP1251"
    [ "$(tail -c 2 "$f" | od -An -tx1 | tr -d ' \n')" = "0d0a" ] || bad "$rel does not end in CR LF"
    lf=$(tr -cd '\n' < "$f" | wc -c)
    crlf=$(grep -c $'\r$' "$f")
    [ "$lf" = "$crlf" ] || bad "$rel has a line without CR LF"
done
# Russian texts really are CP1251 (a UTF-8 file would pass iconv as well).
[ "$(iconv -f CP1251 -t UTF-8 "$wp/SPACE/detect" 2>/dev/null | head -1 | tr -d '\r')" = "ДТП" ] ||
    bad "detect does not start with ДТП in CP1251"

# Line counts the readers rely on.
lines() { tr -cd '\n' < "$wp/$1" | wc -l; }
[ "$(lines SPACE/treat.dat)" = 19 ] || bad "treat.dat must have 19 lines"
[ "$(lines SPACE/metod)" = 4 ] || bad "metod must have 4 lines"
[ "$(lines regn.txt)" = 17 ] || bad "regn.txt must have 17 lines"
[ "$(lines paspo.txt)" = 12 ] || bad "paspo.txt must have 12 lines"
for m in demoa demob; do
    [ "$(lines SPACE/$m.trp)" = 13 ] || bad "$m.trp must have 13 lines"
done
# Each channel's method and the first file of treat.dat exist.
while IFS= read -r m; do
    [ -f "$wp/SPACE/${m%$'\r'}" ] || bad "metod names a missing method ${m%$'\r'}"
done < "$wp/SPACE/metod"
series=$(sed -n 11p "$wp/SPACE/treat.dat" | tr -d '\r')
first=$(sed -n 18p "$wp/SPACE/treat.dat" | tr -d '\r')
[ -f "$wp/DATA/$series/$first" ] || bad "treat.dat names DATA/$series/$first, which is missing"

# Chromatograms: header words and sizes consistent, list indexes valid.
word() { od -An -t d2 -j $((2 * $2)) -N 2 --endian=little "$1" | tr -d ' '; }
for f in "$wp"/DATA/demo/*.hrm; do
    n=$(basename "$f")
    size=$(($(stat -c %s "$f") / 2))
    [ "$(word "$f" 0)" = 16 ] || bad "$n: frequency word is not 16"
    [ "$(word "$f" 13)" = 4 ] || bad "$n: format word is not 4"
    [ "$(word "$f" 18)" = 0 ] || bad "$n: carries marks"
    [ "$(word "$f" $((size - 1)))" = 500 ] || bad "$n: final word is not Tf 500"
    samples=$((size - 20 - $(word "$f" 14) - 1))
    [ "$samples" -ge 19200 ] && [ "$samples" -le 38400 ] || bad "$n: $samples samples"
    for pair in 1:detect 2:gas 3:kolon 4:temp 12:sm; do
        idx=$(word "$f" "${pair%%:*}")
        list="$wp/SPACE/${pair#*:}"
        [ "$idx" -ge 1 ] && [ "$idx" -le "$(tr -cd '\n' < "$list" | wc -c)" ] ||
            bad "$n: word ${pair%%:*} = $idx is not a line of ${pair#*:}"
    done
done

# The active calibration: blocks of 67-character headers, closed by "#", one
# block per calibration chromatogram in series order, each keyed by the
# conditions of its chromatogram (characters 1..48 of the header: detector,
# gas, column, temperature programme, passport numbers, "   0   0", mixture).
grd="$wp/SPACE/$(head -1 "$wp/SPACE/part" | tr -d '\r').grd"
if [ -f "$grd" ]; then
    [ "$(tail -n 1 "$grd" | tr -d '\r')" = "#" ] || bad "calibration does not end with #"
    keys=$(grep '^#' "$grd" | tr -d '\r' | sed '$d')
    [ "$(printf '%s\n' "$keys" | awk '{ print length($0) }' | sort -u)" = 67 ] ||
        bad "calibration headers are not 67 characters"
    key_of() {
        local f="$wp/DATA/demo/$1" k
        k=$(printf '#%2d%2d%3d' "$(word "$f" 1)" "$(word "$f" 2)" "$(word "$f" 3)")
        for w in 4 5 15 16 6 7 8; do k+=$(printf '%4d' "$(word "$f" $w)"); done
        printf '%s   0   0%4d' "$k" "$(word "$f" 12)"
    }
    want=$(for n in H1A H2A H3A H4B; do key_of "$n.hrm"; echo; done)
    [ "$(printf '%s\n' "$keys" | cut -c1-48)" = "$want" ] ||
        bad "calibration blocks are not keyed by H1A, H2A, H3A, H4B"
    # Every substance of the truth table has an entry in its channel's blocks.
    while IFS=';' read -r file _ substance _; do
        grep -q "0\.00$(printf '%s' "$substance" | iconv -f UTF-8 -t CP1251)"$'\r'"\$" "$grd" ||
            bad "calibration has no entry for $substance ($file)"
    done < <(tail -n +2 "$KS600_SOURCE_DIR/tools/demogen/truth.csv")
else
    bad "active calibration $(basename "$grd") missing"
fi

# The shipped method finds every true peak and nothing else: one mark per
# row of the truth table, around its apex, the pair as one group. Run on a
# copy, since processing writes working files into the settings folder.
batch="$KS600_BUILD_DIR/ks600batch"
if [ -x "$batch" ]; then
    cp -r "$wp" "$out/run"
    # Identification follows the marking and needs the active calibration;
    # names do not move marks, and should the shipped calibration be missing
    # (reported above) an empty one keeps this check about detection alone.
    grd="$out/run/SPACE/$(head -1 "$wp/SPACE/part" | tr -d '\r').grd"
    [ -f "$grd" ] || printf '#\r\n' > "$grd"
    truth="$KS600_SOURCE_DIR/tools/demogen/truth.csv"
    for name in $(cut -d';' -f1 "$truth" | tail -n +2 | sort -u); do
        (cd "$out/run" && "$batch" marks "DATA/demo/$name") > "$out/marks.csv" 2> "$out/marks.err" ||
            { bad "marks $name failed: $(cat "$out/marks.err")"; continue; }
        # Point i lies at i x 8 / 16 s; the decimated apex may sit up to one
        # point after the true one and one point either side of it.
        msg=$(awk -F';' -v file="$name" '
            NR == FNR { if (FNR > 1 && $1 == file) { n++; apex[n] = $4; note[n] = $9 } next }
            FNR > 1 { m++; s = $2 / 2; e = $3 / 2; a = $5 / 2; k = $4
                want = note[m] ~ /next peak/ ? "B" : note[m] ~ /previous peak/ ? "E" : "M"
                if (m > n) { print "extra mark " m " at " a " s"; next }
                if (apex[m] < s || apex[m] > e) print "peak " m " (" apex[m] " s) outside mark " s ".." e
                if (a < apex[m] - 0.5 || a > apex[m] + 1.0) print "peak " m " apex " a " s, true " apex[m]
                if (k != want) print "peak " m " kind " k ", expected " want }
            END { if (m < n) print "only " m + 0 " marks for " n " peaks" }' "$truth" "$out/marks.csv")
        [ -z "$msg" ] || bad "$name: $msg"
    done
else
    echo "ks600batch not built: detection on the demo series not checked"
fi

# Pictures are real GIF files.
for g in p24.gif doc/lab3.gif; do
    [ "$(head -c 4 "$wp/$g" 2>/dev/null)" = GIF8 ] || bad "$g is not a GIF picture"
done

[ "$fail" = 0 ] && echo "demo workplace matches its generator"
exit "$fail"
