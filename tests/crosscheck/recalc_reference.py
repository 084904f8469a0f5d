#!/usr/bin/env python3
"""An independent reading of the table recalculations, from their rules:
averaging of "arc.txt", normalisation, the scaling C'=a*C/b and the reduction
to normal conditions, with the panels' files "mod.dat" and "klimat.dat".

    recalc_reference.py FOLDER average
    recalc_reference.py FOLDER normalize
    recalc_reference.py FOLDER modify A B [--cancel]
    recalc_reference.py FOLDER normal N T [--cancel]

changes FOLDER (a copy of a program folder) as the command should and prints
the messages, one a line. Exit 1 when a file the command needs is missing.
Texts are handled as CP1251 bytes, one character each (latin-1 in Python).
"""
import os
import re
import sys

NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z")


def ru(text):
    return text.encode("cp1251").decode("latin-1")


def num(text):
    t = text.strip(" \t")
    return float(t) if NUMBER.match(t) else 0.0


def integer(text):
    t = text.strip(" \t")
    return int(t) if re.fullmatch(r"[+-]?\d+", t) else None


def cols(line, first, length):
    return line[first - 1:first - 1 + length]


def fixed(x, w, d):
    return "%*.*f" % (w, d, x)


def expo(x, w=23):
    digits = max(1, w - 9)
    mant, ex = ("%.*E" % (digits, abs(x))).split("E")
    e = int(ex)
    sign = "-" if x < 0 or (x == 0 and str(x).startswith("-")) else " "
    return (sign + mant + "E" + ("-" if e < 0 else "+") + "%04d" % abs(e)).rjust(max(w, 10))


def wide(x, w, d):
    return expo(x, w) if x >= 100000 else fixed(x, w, d)


def read(path):
    if not os.path.exists(path):
        print("missing " + path)
        sys.exit(1)
    data = open(path, "rb").read().decode("latin-1")
    lines = data.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [l[:-1] if l.endswith("\r") else l for l in lines]


def write(path, lines):
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("latin-1"))


def at(lines, n):
    return lines[n] if n < len(lines) else ""


def replace_table(folder, lines):
    write(os.path.join(folder, "tabl.txt"), lines)
    scratch = os.path.join(folder, "tablr.txt")
    if os.path.exists(scratch):
        os.remove(scratch)


def average(folder):
    table = read(os.path.join(folder, "tabl.txt"))
    arc = read(os.path.join(folder, "arc.txt"))
    header = [at(table, 0) + ru(" (усреднение)")] + [at(arc, i) for i in range(3)]
    sums = [[0.0] * 7 for _ in range(33)]
    names = [""] * 33
    block = total = period = 0
    reason = None
    for line in arc[3:]:
        n = integer(cols(line, 1, 3))
        if n is not None and n > 32:
            reason = "много строк (>32)"
            break
        if n is None or n < 1:
            continue
        if n == 1 and block:
            period, block = block, 0
        fields = [(4, 8), (12, 10), (22, 7), (29, 8), (37, 10), (47, 8), (55, 10)]
        for i, (c, w) in enumerate(fields):
            sums[n][i] += num(cols(line, c, w))
        names[n] = cols(line, 69, 32)
        block += 1
        total += 1
    if total == block:
        reason = "однократный анализ"
    elif total % period:
        reason = "некратное число строк"
    if reason:
        write(os.path.join(folder, "tablr.txt"), header)
        print("Некорректные данные: " + reason)
        return
    k_n = total // period
    rows = []
    for k in range(1, period + 1):
        m = [v / k_n for v in sums[k]]
        rows.append("%3d" % k + fixed(m[0], 8, 1) + " " + wide(m[1], 9, 3) + "  " + fixed(m[2], 5, 1)
                    + fixed(m[3], 8, 1) + " " + wide(m[4], 9, 3) + wide(m[5], 8, 2) + " "
                    + wide(m[6], 9, 3) + "    " + names[k])
    replace_table(folder, header + rows)


def normalize(folder):
    t = read(os.path.join(folder, "tabl.txt"))
    total = sum(num(cols(r, 55, 10)) for r in t[4:])
    if total == 0:
        print("Нормализация невозможна: сумма концентраций равна 0")
        return
    h = at(t, 2)
    out = [at(t, 0) + ru(" (нормализация)"), at(t, 1), h[:54] + "      C, %" + cols(h, 65, 32), at(t, 3)]
    out += [r[:54] + fixed(num(cols(r, 55, 10)) / total * 100, 10, 3) + cols(r, 65, 64) for r in t[4:]]
    replace_table(folder, out)


def panel(folder, kind, args):
    name = "mod.dat" if kind == "modify" else "klimat.dat"
    path = os.path.join(folder, "SPACE", name)
    stored = read(path)
    shown = [fixed(num(at(stored, 0)), 8, 3), fixed(num(at(stored, 1)), 8, 3)]
    typed = [shown[i] if args[i] == "=" else args[i] for i in range(2)]
    first, second = num(typed[0]), num(typed[1])
    if kind == "modify" and second == 0:
        second = 0.001
    if kind == "normal" and first == 0:
        first = 0.001
    if len(args) > 2:
        write(path, [expo(first), expo(second)])
        return
    t = read(os.path.join(folder, "tabl.txt"))
    write(path, [expo(first), expo(second)])
    h = at(t, 2)
    if kind == "modify":
        title = ru(" (модификация ") + fixed(first, 8, 3) + "*C/" + fixed(second, 8, 3) + ")"
        head = h[:54] + "      C   " + cols(h, 65, 32)

        def rule(c):
            return first * c / second
    else:
        title = ru(" (нормальные условия)")
        head = h[:54] + ru("      C,1/мл") + cols(h, 67, 30)

        def rule(c):
            return c * (101.3 / first) * ((second + 273) / 273)
    out = [at(t, 0) + title, at(t, 1), head, at(t, 3)]
    out += [r[:54] + fixed(rule(num(cols(r, 55, 10))), 10, 3) + cols(r, 65, 64) for r in t[4:]]
    replace_table(folder, out)


def main(argv):
    folder, command = argv[1], argv[2]
    if command == "average":
        average(folder)
    elif command == "normalize":
        normalize(folder)
    else:
        panel(folder, command, argv[3:])


if __name__ == "__main__":
    main(sys.argv)
