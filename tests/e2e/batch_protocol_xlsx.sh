#!/usr/bin/env bash
# ks600batch protocol-xlsx on a copy of the shipped workplace: the demo table
# filled into copies of the shipped blanks, read back by a spreadsheet reader
# of its own (openpyxl where installed, else the workbook's XML by hand): the
# generic protocol from A3, the journal record on the row of protex.dat's
# number (which grows), new files never written over, refusals and errors.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
w="$tmp/w"
cp -r "$KS600_SOURCE_DIR/workplace" "$w"

run() { (cd "$w" && "$batch" "$@") > "$tmp/out" 2> "$tmp/err"; echo $? > "$tmp/rc"; }
expect_rc() { [ "$(cat "$tmp/rc")" = "$1" ] || bad "$2: exit $(cat "$tmp/rc"): $(cat "$tmp/err")"; }
# The cells of a workbook's first sheet, one "REF=value" a line.
cells() {
    /usr/bin/python3 - "$1" <<'PY'
import sys
try:
    import openpyxl
    ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                v = c.value
                print("%s=%s" % (c.coordinate, repr(v) if isinstance(v, float) else v))
except ImportError:
    import re, zipfile, xml.etree.ElementTree as ET
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    z = zipfile.ZipFile(sys.argv[1])
    root = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    for c in root.iter("{%s}c" % ns["m"]):
        if c.get("t") == "inlineStr":
            v = "".join(t.text or "" for t in c.iter("{%s}t" % ns["m"]))
        else:
            e = c.find("m:v", ns)
            if e is None:
                continue
            v = e.text
            v = int(v) if re.fullmatch(r"-?\d+", v) else repr(float(v))
        print("%s=%s" % (c.get("r"), v))
PY
}
has() { grep -qxF -- "$2" "$1" || bad "$3: no cell '$2' in $(basename "$1"): $(head -c 300 "$1")"; }

run table DATA/demo/H1A.hrm
expect_rc 0 "table"

run protocol-xlsx DATA/demo/H1A.hrm
expect_rc 0 "generic protocol"
book=$(cat "$tmp/out")
[ "$book" = "$HOME/ksdoc/prot_1.xlsx" ] || bad "generic protocol printed '$book'"
cells "$book" > "$tmp/c1" || bad "the workbook does not read"
has "$tmp/c1" "B2=Вещество" "the blank's heading"
has "$tmp/c1" "A3=1" "first peak"
has "$tmp/c1" "B3=Метанол" "first peak"
c1=$(sed -n 5p "$w/tabl.txt" | cut -c55-64 | tr -d ' \r')
has "$tmp/c1" "F3=$(/usr/bin/python3 -c "print(repr(float('$c1')))")" "first concentration"
grep -q "^A11=.*H1A.hrm [0-9][0-9]\.[0-9][0-9]\.[0-9]\{4\}$" "$tmp/c1" || bad "file name and date row: $(grep ^A11 "$tmp/c1")"
grep -q "^A12=Смесь растворителей" "$tmp/c1" || bad "comment row: $(grep ^A12 "$tmp/c1")"

run protocol-xlsx DATA/demo/H1A.hrm
[ "$(cat "$tmp/out")" = "$HOME/ksdoc/prot_2.xlsx" ] || bad "second protocol printed '$(cat "$tmp/out")'"
[ -s "$HOME/ksdoc/prot_1.xlsx" ] || bad "the first workbook was lost"

printf 'zkl.xlsx\r\n17\r\nИванов\r\n' | iconv -f UTF-8 -t CP1251 > "$w/protex.dat"
run protocol-xlsx DATA/demo/H1A.hrm
expect_rc 0 "journal"
[ "$(sed -n 2p "$w/protex.dat" | tr -d '\r')" = 18 ] || bad "protex.dat number after the journal"
cells "$(cat "$tmp/out")" > "$tmp/c2"
has "$tmp/c2" "C1=Номер" "journal heading"
has "$tmp/c2" "H17=$(/usr/bin/python3 -c "print(repr(float('$c1')))")" "journal first concentration"
grep -q '^C17=' "$tmp/c2" || bad "journal record not in row 17: $(cat "$tmp/c2" | head -3)"

printf 'old.xls\r\n1\r\n\r\n' > "$w/protex.dat"
printf 'not a workbook' > "$w/doc/old.xls"
(cd "$w" && PATH=/nonexistent "$batch" protocol-xlsx) > "$tmp/out" 2> "$tmp/err"
[ $? = 0 ] || bad "an xls blank without LibreOffice: exit not 0"
grep -q XLSX "$tmp/err" || bad "an xls blank without LibreOffice: said '$(cat "$tmp/err")'"

printf 'none.xlsx\r\n1\r\n\r\n' > "$w/protex.dat"
run protocol-xlsx
expect_rc 1 "missing blank"
rm "$w/protex.dat"
run protocol-xlsx
expect_rc 1 "missing protex.dat"

[ $fail = 0 ] && echo "batch protocol-xlsx: ok"
exit $fail
