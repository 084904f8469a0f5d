#!/usr/bin/env bash
# ks600batch base-add and base-show on a copy of the shipped workplace: a
# table built by the tool, themes made here, the line added compared byte for
# byte with one worked out here from the rules (matching in order, the
# number of the chromatogram, its date, the value forms), the refusal of a
# result not on the theme, a series theme fed from "arc.txt", the table
# shown, and the statuses of a missing theme and of no argument.
set -u

. "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
work="$tmp/wp"
cp -r "$KS600_SOURCE_DIR/workplace" "$work"
cd "$work" || exit 1
"$batch" table DATA/demo/H2A.hrm > /dev/null 2> table.err || bad "table build failed: $(cat table.err)"

# Themes from the built table: "ok" takes the 1st and 3rd identified
# substances, "rev" the same two the other way round; "arc" is of kind 1.
python3 - <<'PY' || fail=1
lines = open("tabl.txt", "rb").read().decode("cp1251").split("\r\n")
names = [l[68:] for l in lines[4:] if len(l) > 68 and l[68:] != "?"]
def theme(name, kind, subs):
    text = "%d\r\nhours\r\n  1.5\r\n" % kind + "".join(s + "\r\n" for s in subs)
    text += "-" * 19 + "\r\n" + "    1 01.02.2003 12:00" + "   1.000" * len(subs) + "\r\n"
    open("SPACE/%s.db" % name, "wb").write(text.encode("cp1251"))
theme("ok", 0, [names[0], names[2]])
theme("rev", 0, [names[2], names[0]])
theme("arc", 1, [names[1]])
open("arc.txt", "wb").write("\r\n".join(lines[1:]).encode("cp1251"))
PY
cp SPACE/ok.db ok.before
cp SPACE/rev.db rev.before

"$batch" base-add ok > add.out 2> add.err
rc=$?
[ "$rc" -eq 0 ] || bad "base-add ok: exit status $rc ($(cat add.err))"
grep -qx "Совпадений  2 из  2 веществ" add.err || bad "base-add ok: no match count ($(cat add.err))"

# The expected line, from the rules: number from "demo\H2A.hrm", the file's
# date with the year of its last two digits, each value columns 55-64 as %8.3f.
python3 - <<'PY' || fail=1
import os, time
lines = open("tabl.txt", "rb").read().decode("cp1251").split("\r\n")
name = lines[0][14:]
series, file = name.split("\\")
rest = file[1:13]
number = int(rest[:rest.index(".") - 1])
t = time.localtime(os.path.getmtime(os.path.join("DATA", series, file)))
yy = t.tm_year % 100
date = "%02d.%02d.%d" % (t.tm_mday, t.tm_mon, 2000 + yy if yy < 80 else 1900 + yy)
before = open("ok.before", "rb").read()
subs = before.decode("cp1251").split("\r\n")[3:5]
values, i = [], 0
for row in lines[4:]:
    if i < len(subs) and row[68:] == subs[i]:
        values.append("%8.3f" % float(row[54:64]))
        i += 1
want = before + ("%5d %s 12:00" % (number, date) + "".join(values) + "\r\n").encode("cp1251")
got = open("SPACE/ok.db", "rb").read()
if got != want:
    print("FAIL: ok.db is\n%r\nexpected\n%r" % (got, want))
    raise SystemExit(1)
PY

# The same substances in the other order: one match, refused, nothing written.
"$batch" base-add rev > /dev/null 2> rev.err
rc=$?
[ "$rc" -eq 0 ] || bad "base-add rev: exit status $rc"
[ "$(sed -n 1p rev.err)" = "Совпадений  1 из  2 веществ" ] || bad "base-add rev: count ($(cat rev.err))"
[ "$(sed -n 2p rev.err)" = "Объект не по теме" ] || bad "base-add rev: no refusal ($(cat rev.err))"
cmp -s SPACE/rev.db rev.before || bad "base-add rev: the theme was changed"

# A series theme reads "arc.txt" (after its 3 header lines).
"$batch" base-add arc > /dev/null 2> arc.err || bad "base-add arc: $(cat arc.err)"
grep -qx "Совпадений  1 из  1 веществ" arc.err || bad "base-add arc: count ($(cat arc.err))"
[ "$(sed -n '$=' SPACE/arc.db)" -eq 7 ] || bad "base-add arc: no line added"

# The table as the window's grid shows it.
"$batch" base-show ok > show.out 2> show.err
rc=$?
[ "$rc" -eq 0 ] || bad "base-show: exit status $rc"
python3 - <<'PY' || fail=1
theme = open("SPACE/ok.db", "rb").read().decode("cp1251").split("\r\n")
out = open("show.out", encoding="utf-8").read().split("\n")
want = ["N;Дата;Время;" + ";".join(theme[3:5])]
for row in theme[6:-1]:
    cells = [row[0:6].strip(), row[6:16], row[16:22].strip()]
    cells += [row[22 + 8 * k:30 + 8 * k].strip() for k in range(2)]
    want.append(";".join(cells))
if out != want + [""]:
    print("FAIL: base-show printed %r, expected %r" % (out, want))
    raise SystemExit(1)
PY
grep -qx "Записей (строк): 2" show.err || bad "base-show: no row count ($(cat show.err))"

# A missing theme, a missing table: input errors, status 1.
"$batch" base-show none > /dev/null 2> none.err
[ $? -eq 1 ] || bad "base-show none: expected status 1"
grep -q "none.db" none.err || bad "base-show none: the message does not name the file"
mv tabl.txt tabl.away
"$batch" base-add ok > /dev/null 2> notab.err
[ $? -eq 1 ] || bad "base-add without tabl.txt: expected status 1"
mv tabl.away tabl.txt
"$batch" base-add > /dev/null 2>&1
[ $? -eq 2 ] || bad "base-add without a theme: expected status 2"

"$batch" --help > help.txt
grep -q "base-add THEME" help.txt || bad "--help does not list base-add"
grep -q "base-show THEME" help.txt || bad "--help does not list base-show"

[ "$fail" -eq 0 ] && echo "batch_base: ok"
exit "$fail"
