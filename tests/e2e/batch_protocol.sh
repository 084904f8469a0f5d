#!/usr/bin/env bash
# ks600batch protocol-html on a copy of the shipped workplace: the shipped
# blanks filled from the demo table (norms of the work-zone air, the picture
# of the build), the number of prot.dat raised at each build, the comment of
# a chromatogram or the one given, escaped; a normalised table; the refusal of
# a blank outside doc; missing files as I/O errors.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
w="$tmp/w"
cp -r "$KS600_SOURCE_DIR/workplace" "$w"

run() { (cd "$w" && "$batch" "$@") > "$tmp/out" 2> "$tmp/err"; echo $? > "$tmp/rc"; }
page() { iconv -f CP1251 -t UTF-8 "$HOME/ksdoc/prot.htm" | tr -d '\r'; }
number() { sed -n 4p "$w/prot.dat" | tr -d '\r'; }
expect_rc() { [ "$(cat "$tmp/rc")" = "$1" ] || bad "$2: exit $(cat "$tmp/rc"): $(cat "$tmp/err")"; }
has() { page | grep -qF -- "$1" || bad "$2: the page lacks '$1'"; }

run table DATA/demo/H1A.hrm
expect_rc 0 "table"
rm -rf "$HOME/ksdoc/prot.htm"

run protocol-html DATA/demo/H1A.hrm
expect_rc 0 "protocol of H1A"
[ -s "$tmp/err" ] && bad "protocol of H1A said: $(cat "$tmp/err")"
[ "$(number)" = 1 ] || bad "prot.dat holds number $(number) after the first build"
has "<h2>ПРОТОКОЛ № 1</h2>" "first build"
has '<td>Метанол</td>' "first build"
has '<td class="n">     5.000</td>' "norm of methanol in work-zone air"
has '<p>Среда: Воздух рабочей з</p>' "first build"
has '<img src="fig.gif"' "first build"
[ -s "$HOME/ksdoc/fig.gif" ] || bad "the picture the blank shows is not in the documents folder"
page | grep -q '@' && bad "a marker of the shipped blank is left: $(page | grep '@' | head -1)"

run protocol-html --comment 'Проба № 7 <цех & "склад">'
expect_rc 0 "protocol with a comment"
[ "$(number)" = 2 ] || bad "prot.dat holds number $(number) after the second build"
has 'Комментарий: Проба № 7 &lt;цех &amp; &quot;склад&quot;&gt;</p>' "escaped comment"

run normalize
run protocol-html
expect_rc 0 "protocol of a normalised table"
has '(нормализация)' "normalised title"

sed -i '3s/.*/voda.htm\r/' "$w/prot.dat"
run protocol-html
expect_rc 0 "protocol of water"
has 'анализа воды' "water blank"

sed -i '3s/.*/..\/ks.dat\r/' "$w/prot.dat"
before=$(cat "$w/prot.dat")
run protocol-html
expect_rc 0 "blank outside doc"
grep -q 'папки doc' "$tmp/err" || bad "blank outside doc: said '$(cat "$tmp/err")'"
[ "$(cat "$w/prot.dat")" = "$before" ] || bad "a refused blank changed prot.dat"

sed -i '3s/.*/vrz.htm\r/' "$w/prot.dat"
run protocol-html DATA/demo/none.hrm
expect_rc 1 "missing chromatogram"

mv "$w/mask.dat" "$w/mask.away"
run protocol-html
expect_rc 1 "missing mask.dat"
grep -q 'mask.dat' "$tmp/err" || bad "missing mask.dat: said '$(cat "$tmp/err")'"
mv "$w/mask.away" "$w/mask.dat"

rm -rf "$HOME/ksdoc"
run protocol-html
expect_rc 0 "missing documents folder"
[ -s "$HOME/ksdoc/prot.htm" ] || bad "the documents folder was not made"

[ $fail = 0 ] && echo "batch protocol: ok"
exit $fail
