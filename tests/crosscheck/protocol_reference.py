#!/usr/bin/env python3
"""Independent reading of the HTML protocol "prot.htm" and of the settings
"prot.dat" it rewrites, and a generator of program folders that exercise it.

    protocol_reference.py expect PROGRAM_FOLDER COMMENT_FILE OUT_HTM OUT_DAT
        writes the expected "prot.htm" and "prot.dat" (CP1251, CR LF); the
        comment (UTF-8) is the one given to ks600batch protocol-html --comment.
    protocol_reference.py generate SEED PROGRAM_FOLDER COMMENT_FILE
        writes "tabl.txt", "prot.dat", "formu.dat", "komp.dat", "mask.dat",
        "pasp.txt", a blank in "doc" and the comment.

The rules, as the protocol's description gives them:
- "prot.dat": "v", the medium (16 characters), the blank (12), the number, the
  operator (16); the number grows by one (65535 wraps to 0).
- The table is "tabl.txt" from its fifth line as the grid shows it: t =
  characters 4..11, h = 12..21, S = 37..46, C = 55..64 (not a number: 0), the
  substance from character 69, 32 characters. The title is line 1, 80
  characters.
- "formu.dat": line k, cut to 16, names kind k (the first equal line).
- "komp.dat": media up to the line starting "-"; the current medium's column
  is the first medium that equals it or whose first 16 characters do; a
  substance line names characters 1..24 without blanks on the right; a row of
  the table (1 to 32) whose substance (blanks on the right dropped) equals
  it takes the field 25 + 10 j, 10 characters; 0 is no norm.
- "mask.dat": character j of line k ("1") adds row k's C to ECj.
- The blank: a line with "<tr>" opens a block (an open one is written first,
  as a plain block), block lines are cut to 48, a line with "</tr>" closes it;
  a block whose second line's first marker is "komp", "C" or "pdk" is written
  once per row whose substance is not "?" or "st", else once; a block left
  open at the end is written once. A line's first marker (between its first
  two "@", 16 characters) is replaced; a lone "@" is dropped.
- Values: numbers "%10.3f" (height, area "%10.1f"), a missing norm or a
  quotient by 0 as nine blanks and "-", outside texts with & < > " as
  entities, row kinds outside a substance block empty.
"""
import os
import random
import sys

DASH = b" " * 9 + b"-"
NAMES = ("C CPDK SUM NPREV komp TITLE COMMENT PREV VERDICT OPER pdk SREDA NOMER DETECT "
         "GAS KOLON TEMP PASP4 MASHTAB EC1 EC2 EC1EC2 EC1SUM EC2SUM CSUM T H S EC3 EC4 "
         "EC3SUM EC4SUM EC5 EC6 EC5SUM EC6SUM PASP3 PASP6 PASP2 PASP5 PASP1").split()


def cp(text):
    return text.encode("cp1251")


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [l[:-1] if l.endswith(b"\r") else l for l in lines]


def write_lines(path, lines):
    with open(path, "wb") as f:
        f.write(b"".join(l + b"\r\n" for l in lines))


def number(text):
    try:
        t = text.decode("cp1251").strip(" \t")
        if not t or any(c.isalpha() and c not in "eE" for c in t) or "_" in t:
            return 0.0
        return float(t)
    except ValueError:
        return 0.0


def integer(text):
    t = text.decode("cp1251").strip(" \t")
    body = t[1:] if t[:1] in "+-" else t
    return int(t) if body.isdigit() else 0


def line_or(lines, k):
    return lines[k] if k < len(lines) else b""


def f3(x):
    return b"%10.3f" % x


def quotient(a, b):
    return DASH if b == 0 else f3(a / b)


def escape(text):
    return (text.replace(b"&", b"&amp;").replace(b"<", b"&lt;").replace(b">", b"&gt;")
            .replace(b'"', b"&quot;"))


def marker(line):
    a = line.find(b"@")
    if a < 0:
        return None, None, None
    b = line.find(b"@", a + 1)
    if b < 0:
        return a, None, None
    return a, b, line[a + 1:b][:16]


def expect(folder, comment_file, out_htm, out_dat):
    prot = read_lines(os.path.join(folder, "prot.dat"))
    medium = line_or(prot, 1)[:16]
    blank = line_or(prot, 2)[:12]
    n = integer(line_or(prot, 3))
    n = n if 0 <= n <= 65535 else 0
    n = (n + 1) % 65536
    operator = line_or(prot, 4)[:16]
    write_lines(out_dat, [b"v", medium, blank, b"%d" % n, operator])

    tabl = read_lines(os.path.join(folder, "tabl.txt"))
    title = line_or(tabl, 0)[:80]
    rows = []
    for l in tabl[4:]:
        rows.append(dict(t=number(l[3:11]), h=number(l[11:21]), s=number(l[36:46]),
                         c=number(l[54:64]), name=l[68:100]))
    names = [l[:16] for l in read_lines(os.path.join(folder, "formu.dat"))[:48]]
    komp = read_lines(os.path.join(folder, "komp.dat"))
    mask = read_lines(os.path.join(folder, "mask.dat"))
    pasp = read_lines(os.path.join(folder, "pasp.txt"))
    with open(comment_file, "rb") as f:
        comment = f.read().decode("utf-8").encode("cp1251")

    def field(line):
        return line_or(pasp, line - 1)[28:28 + (64 if line in (4, 5) else 8)]

    norm = [None] * len(rows)
    k = 0
    column = None
    while k < len(komp) and not komp[k].startswith(b"-"):
        if column is None and (komp[k] == medium or komp[k][:16] == medium):
            column = k
        k += 1
    if column is not None:
        for l in komp[k + 1:]:
            name = l[:24].rstrip(b" \t")
            v = number(l[24 + 10 * column:34 + 10 * column])
            for r in range(min(32, len(rows))):
                if rows[r]["name"].rstrip(b" \t") == name:
                    norm[r] = v if v != 0 else None
    total = 0.0
    ec = [0.0] * 7
    exceed = 0
    ratio = [0.0] * len(rows)
    for r, row in enumerate(rows):
        total += row["c"]
        if r < 32:
            m = line_or(mask, r)
            for j in range(1, 7):
                if m[j - 1:j] == b"1":
                    ec[j] += row["c"]
        if norm[r] is not None:
            if row["c"] > norm[r]:
                exceed += 1
            ratio[r] = row["c"] / norm[r]
    ending = "." if exceed == 0 else "у." if exceed == 1 else "ам."
    exceed_text = cp(" превышение предельно допустимых концентраций по %d веществ%s"
                     % (exceed, ending))[:80]
    verdict = cp(" Превышены ПДК вредных веществ. Результаты анализа отрицательны." if exceed
                 else " ПДК вредных веществ не превышены. Результаты анализа положительны.")
    common = {3: f3(total), 4: b"%10d" % exceed, 6: escape(title), 7: escape(comment),
              8: exceed_text, 9: verdict, 10: escape(operator), 12: escape(medium),
              13: b"%d" % n, 20: f3(ec[1]), 21: f3(ec[2]), 22: quotient(ec[1], ec[2]),
              23: quotient(ec[1], total), 24: quotient(ec[2], total), 29: f3(ec[3]),
              30: f3(ec[4]), 31: quotient(ec[3], total), 32: quotient(ec[4], total),
              33: f3(ec[5]), 34: f3(ec[6]), 35: quotient(ec[5], total),
              36: quotient(ec[6], total)}
    for kind, line in ((14, 1), (15, 3), (16, 4), (17, 5), (18, 9), (19, 14), (37, 8),
                       (38, 11), (39, 7), (40, 10), (41, 6)):
        common[kind] = escape(field(line))

    def value(kind, r):
        if kind in common:
            return common[kind]
        if r is None:
            return b""
        row = rows[r]
        return {1: f3(row["c"]), 2: f3(ratio[r]) if norm[r] is not None else DASH,
                5: escape(row["name"]), 11: f3(norm[r]) if norm[r] is not None else DASH,
                25: quotient(row["c"], total), 26: f3(row["t"]), 27: b"%10.1f" % row["h"],
                28: b"%10.1f" % row["s"]}.get(kind, b"")

    def replace(line, r):
        a, b, name = marker(line)
        if a is None:
            return line
        if b is None:
            return line[:a] + line[a + 1:]
        kind = names.index(name) + 1 if name in names else 0
        return line[:a] + value(kind, r) + line[b + 1:]

    out = []

    def flush(block):
        name = marker(block[1])[2] if len(block) > 1 else None
        if name in (b"komp", b"C", b"pdk"):
            for r, row in enumerate(rows):
                if row["name"].strip(b" \t") not in (b"?", b"st"):
                    out.extend(replace(l, r) for l in block)
        else:
            out.extend(replace(l, None) for l in block)

    block = None
    for line in read_lines(os.path.join(folder, "doc", blank.decode("cp1251"))):
        if b"<tr>" in line:
            if block is not None:
                flush(block)
            block = []
        if block is None:
            out.append(replace(line, None))
            continue
        block.append(line[:48])
        if b"</tr>" in line:
            flush(block)
            block = None
    if block is not None:
        flush(block)
    write_lines(out_htm, out)


SUBSTANCES = ["Метанол", "Этанол", "Серы диоксид", "Азота диоксид", "Бензол", "Толуол",
              "Углерода оксид", "Ксилол (смесь изомеров)", "A&B <смесь>", "Фенол", "?", "st",
              "Сероводород", "Аммиак", 'Формальдегид "ч"']
MEDIA = ["Воздух рабочей зоны", "Вода питьевая", "Атмосферный воздух населенных мест",
         "Почва", "Вода водоемов рыбохозяйственного", "Воздух"]


def generate(seed, folder, comment_file):
    rnd = random.Random(seed)
    os.makedirs(os.path.join(folder, "doc"), exist_ok=True)
    n = rnd.choice([0, 1, 3, 5, 8, 12, 20, 35])
    kind = rnd.choice(["plain", "normalised", "modified"])
    title = "Хроматограмма S%d\\H%dA.hrm" % (seed % 100, seed % 7 + 1)
    if kind == "normalised":
        title += " (нормализация)"
    heading = " N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество"
    if kind == "normalised":
        heading = heading[:54] + "      C, %" + heading[64:]
    lines = [cp(title), b"-" * 85, cp(heading), b"-" * 85]
    for i in range(1, n + 1):
        name = rnd.choice(SUBSTANCES)
        t = rnd.uniform(0.1, 40)
        h = rnd.choice([rnd.uniform(0, 500), rnd.uniform(100000, 900000)])
        s = rnd.choice([rnd.uniform(0, 5000), rnd.uniform(100000, 9000000)])
        if name == "?":
            c = "       - "
        elif kind == "normalised":
            c = "%9.3f" % rnd.uniform(0, 60)
        else:
            c = "%9.3f" % rnd.choice([0, rnd.uniform(0, 2), rnd.uniform(0, 50),
                                       rnd.uniform(1000, 99999)])
        hs = "%9.3f" % h if h < 100000 else (" %.3E" % h)
        ss = "%9.3f" % s if s < 100000 else (" %.3E" % s)
        line = "%3d%8.2f %s  %5.1f%8.1f %s%8.2f %s    %s" % (
            i, t, hs, rnd.uniform(0, 30), rnd.uniform(0, 3), ss, rnd.uniform(0, 100), c, name)
        lines.append(cp(line))
    write_lines(os.path.join(folder, "tabl.txt"), lines)

    media = rnd.sample(MEDIA, rnd.randint(1, 4))
    current = rnd.choice(media + ["Нет такой среды"])[:16]
    operator = rnd.choice(["Иванов И.И.", "Петрова <ст.>", "O'Brien & Co", "Сидоров \"А\" В.В."])
    blank = rnd.choice(["prot.htm", "blank1.htm", "вода.htm"])
    number = rnd.choice([0, 7, 65535, 41])
    write_lines(os.path.join(folder, "prot.dat"),
                [b"v", cp(current), cp(blank), b"%d" % number, cp(operator)])

    names = list(NAMES)
    if rnd.random() < 0.3:
        names.append("EXTRA")
    write_lines(os.path.join(folder, "formu.dat"), [cp(x) for x in names])

    komp = [cp(m) for m in media] + [b"-" * 13]
    for name in rnd.sample(SUBSTANCES[:10] + SUBSTANCES[12:], 8):
        line = cp(name)[:24].ljust(24)
        for _ in media:
            line += rnd.choice([b" " * 10, b"%10.3f" % 0, b"%10.3f" % rnd.uniform(0.01, 20)])
        komp.append(line.rstrip(b" ") if rnd.random() < 0.2 else line)
    write_lines(os.path.join(folder, "komp.dat"), komp)

    mask = []
    for _ in range(rnd.choice([32, 20])):
        mask.append(bytes(rnd.choice(b"1 01") for _ in range(rnd.randint(0, 6))))
    write_lines(os.path.join(folder, "mask.dat"), mask)

    pasp = []
    for k in range(15):
        pasp.append(cp(("Строка %d" % k).ljust(28) + rnd.choice(
            ["  %d" % rnd.randint(0, 999), "Колонка 30 м <HP-5> & 0,32 мм, толщина 0,25 мкм",
             "ПИД", "Гелий \"А\""])))
    write_lines(os.path.join(folder, "pasp.txt"), pasp)

    out = [b"<html><head><meta charset=\"windows-1251\"></head><body>",
           b"<p>N @NOMER@ @TITLE@</p>", b"@COMMENT@ @OPER@ and @SREDA@", b"lone @ at",
           b"@NOMER@ then @SUM@ stays", b"@UNKNOWN@|@@|@komp@ outside"]
    kinds = list(NAMES)
    rnd.shuffle(kinds)
    for k in kinds:
        out.append(cp("<p>%s: @%s@</p>" % (k, k)))
    for _ in range(rnd.randint(2, 6)):
        sort = rnd.choice(["heading", "substance", "onel", "other", "long"])
        if sort == "heading":
            out += [b"<tr>", cp("<th>Вещество</th><th>ПДК</th>"), b"</tr>"]
        elif sort == "onel":
            out += [b"<tr><td>@SUM@</td><td>@C@</td></tr>"]
        elif sort == "other":
            out += [b"<tr>", b"<td>@EC1@</td>", b"<td>@C@ @NOMER@</td>", b"</tr>"]
        elif sort == "long":
            out += [b"<tr>", b"<td>@pdk@</td>", cp("<td>" + "длинная строка " * 5 + "</td>"),
                    b"<td>@NOMER@</td></tr>"]
        else:
            first = rnd.choice(["komp", "C", "pdk"])
            cells = ["<td>@%s@</td>" % first] + ["<td>@%s@</td>" % k for k in
                                                  rnd.sample(NAMES, 10)]
            out += [b"<tr class=\"@NOMER@\">"] + [cp(c) for c in cells] + [b"</tr>"]
    if rnd.random() < 0.2:
        out += [b"<tr>", b"<td>@komp@</td>", b"<td>@C@</td>"]  # left open
    out += [b"</body></html>"]
    write_lines(os.path.join(folder, "doc", blank), out)

    comment = rnd.choice(["", "Проба № 12 цех 3 <смена 2>", "A&B \"кавычки\"", "№ 5 1 2 3"])
    with open(comment_file, "wb") as f:
        f.write(comment.encode("utf-8"))


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "expect":
        expect(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    elif len(sys.argv) == 5 and sys.argv[1] == "generate":
        generate(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    else:
        sys.exit(__doc__)
