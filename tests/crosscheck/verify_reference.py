#!/usr/bin/env python3
"""Independent reading of the verification protocol "poverka" (methods X and Y)
from the table files, and a generator of table files that exercise it.

    verify_reference.py expect x|y PROGRAM_FOLDER OUT_POVERKA OUT_MESSAGE
        writes the expected "poverka" (CP1251, CR LF) and the expected message
        on standard error (UTF-8, empty when none); exit 1 when the table file
        is missing (then nothing is written).
    verify_reference.py generate SEED PROGRAM_FOLDER
        writes a random "tabl.txt" and "arc.txt".

The rules: observations are the lines after the header (4 lines of "tabl.txt",
3 of "arc.txt"); X takes b = characters 22..28, h = 12..21, S = 37..46; Y takes
t = 5..11, h and S the same; the texts are copied in their widths; a text that
is not a number reads as 0. With fewer than 3 rows the protocol is its header
and the message "Мало пиков" / "Мало хроматограмм". Deviations (x - mean) /
mean x 100; v = (n Σx² - (Σx)²) / n / (n - 1), its root when v > 0, else v;
СКО = v / mean x 100. A mean of 0, or a result that is not a finite number,
is written "не определено" in place of the number.
"""
import math
import os
import random
import re
import sys

D50 = "-" * 50
HX = "  N    b,s     h,mV    S,mV.s       dh,%      dS,%"
HY = "  N  t,min    h,mV    S,mV.s     dh,%   dS,%   dt,%"
UNDEFINED = "не определено"
NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [l[:-1] if l.endswith(b"\r") else l for l in lines]


def value(text):
    t = text.strip(b" \t\r\n").decode("cp1251")
    return float(t) if NUMBER.fullmatch(t) else 0.0


def cut(line, first, width):
    return line[first - 1:first - 1 + width].ljust(width)


def num(x, w, d):
    if x is None or not math.isfinite(x):
        return UNDEFINED.encode("cp1251")
    return ("%*.*f" % (w, d, x)).encode()


class Quantity:
    def __init__(self, values):
        self.values = values
        self.n = len(values)
        s = q = 0.0
        for x in values:
            s += x
            q += x * x
        self.s, self.q = s, q
        self.mean = s / self.n if self.n else None
        if self.mean is not None and not math.isfinite(self.mean):
            self.mean = None

    def dev(self, x):
        if not self.mean:
            return None
        return (x - self.mean) / self.mean * 100

    def sko(self):
        if not self.mean:
            return None
        n = float(self.n)
        v = (n * self.q - self.s * self.s) / n / (n - 1)
        if v > 0:
            v = math.sqrt(v)
        return v / self.mean * 100


def expect_x(lines):
    title = lines[0] if lines else b""
    out = [title, D50.encode(), HX.encode(), D50.encode()]
    rows = [(cut(l, 22, 7), cut(l, 12, 10), cut(l, 37, 10)) for l in lines[4:]]
    if len(rows) <= 2:
        return out, "Мало пиков"
    h = Quantity([value(r[1]) for r in rows])
    s = Quantity([value(r[2]) for r in rows])
    for i, (bt, ht, st) in enumerate(rows, 1):
        out.append(b"%3d" % i + bt + ht + st + num(h.dev(value(ht)), 10, 3) +
                   num(s.dev(value(st)), 10, 3))
    out.append(D50.encode())
    out.append("В среднем   ".encode("cp1251") + num(h.mean, 8, 3) + num(s.mean, 10, 3))
    out.append("СКО по высоте ".encode("cp1251") + num(h.sko(), 8, 3) + b" %")
    out.append("СКО по площади".encode("cp1251") + num(s.sko(), 8, 3) + b" %")
    return out, ""


def expect_y(lines):
    out = [D50.encode(), HY.encode(), D50.encode()]
    rows = [(cut(l, 5, 7), cut(l, 12, 10), cut(l, 37, 10)) for l in lines[3:]]
    if len(rows) <= 2:
        return out, "Мало хроматограмм"
    t = Quantity([value(r[0]) for r in rows])
    h = Quantity([value(r[1]) for r in rows])
    s = Quantity([value(r[2]) for r in rows])
    for i, (tt, ht, st) in enumerate(rows, 1):
        out.append(b"%3d" % i + tt + ht + st + num(h.dev(value(ht)), 7, 3) +
                   num(s.dev(value(st)), 7, 3) + num(t.dev(value(tt)), 7, 3))
    out.append(D50.encode())
    out.append(num(t.mean, 10, 2) + num(h.mean, 10, 3) + num(s.mean, 10, 3) +
               "          в среднем".encode("cp1251"))
    out.append("СКО по высоте ".encode("cp1251") + num(h.sko(), 8, 3) + b" %")
    out.append("СКО по площади".encode("cp1251") + num(s.sko(), 8, 3) + b" %")
    out.append("СКО по времени".encode("cp1251") + num(t.sko(), 8, 3) + b" %")
    return out, ""


# ---- generator -----------------------------------------------------------

def expo9(x):
    m = "%.1E" % abs(x)
    mant, ex = m.split("E")
    e = int(ex)
    return ("-" if x < 0 else " ") + mant + "E" + ("-" if e < 0 else "+") + "%04d" % abs(e)


def wide(x, w, d):
    return expo9(x) if x >= 100000 else "%*.*f" % (w, d, x)


def row(rng, n, kind):
    relative = kind["relative"]
    t = rng.choice([0.0, rng.uniform(0.1, 3)]) if relative else rng.uniform(0.3, 40)
    if kind["zero_t"]:
        t = 0.0
    h = rng.choice([rng.uniform(0, 200), rng.uniform(0, 2), 0.0] +
                   ([rng.uniform(100000, 900000)] if kind["exponent"] else []))
    if kind["zero_h"]:
        h = 0.0
    b = rng.uniform(0.5, 60)
    s = rng.choice([rng.uniform(0, 3000), rng.uniform(0, 5)] +
                   ([rng.uniform(100000, 9e6)] if kind["exponent"] else []))
    if kind["equal"]:
        h, s = kind["equal"]
    kass = "   -    " if rng.random() < 0.3 else "%8.1f" % rng.uniform(0, 9)
    c = "       - " if rng.random() < 0.3 else wide(rng.uniform(0, 20), 9, 3)
    name = "?" if c.strip() == "-" else rng.choice(["Метан", "Этан", "Бензол", "A"])
    tt = "%8.3f" % t if relative else ("%8.1f" % t if kind["averaged"] else "%8.2f" % t)
    line = ("%3d" % n + tt + " " + wide(h, 9, 3) + "  " + "%5.1f" % b + kass + " " +
            wide(s, 9, 3) + wide(rng.uniform(0, 100), 8, 2) + " " + c + "    " + name)
    if rng.random() < 0.05:
        line = line[:rng.randrange(0, len(line))]  # a line cut short
    return line.encode("cp1251")


def generate(seed, folder):
    rng = random.Random(seed)
    kind = {
        "relative": rng.random() < 0.3,
        "zero_t": rng.random() < 0.1,
        "zero_h": rng.random() < 0.1,
        "exponent": rng.random() < 0.3,
        "averaged": rng.random() < 0.2,
        "equal": (12.345, 2.0) if rng.random() < 0.1 else None,
    }
    header = [b"-" * 85,
              " N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество"
              .encode("cp1251"), b"-" * 85]
    title = ("Хроматограмма demo\\H%dA.hrm" % seed +
             (" (усреднение)" if kind["averaged"] else "")).encode("cp1251")
    peaks = rng.choice([0, 1, 2, 3, 3, 5, 8, 20])
    table = [title] + header + [row(rng, i, kind) for i in range(1, peaks + 1)]
    archive = list(header)
    for _ in range(rng.choice([1, 1, 2, 3, 4])):
        archive += [row(rng, i, kind) for i in range(1, rng.choice([1, 2, 3, 6]) + 1)]
    eol = b"\n" if rng.random() < 0.1 else b"\r\n"
    for name, lines in (("tabl.txt", table), ("arc.txt", archive)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"".join(l + eol for l in lines))


def main(argv):
    if argv[1] == "generate":
        generate(int(argv[2]), argv[3])
        return 0
    method, folder, out_poverka, out_message = argv[2:6]
    path = os.path.join(folder, "tabl.txt" if method == "x" else "arc.txt")
    if not os.path.isfile(path):
        return 1
    lines, message = (expect_x if method == "x" else expect_y)(read_lines(path))
    with open(out_poverka, "wb") as f:
        f.write(b"".join(l + b"\r\n" for l in lines))
    with open(out_message, "w", encoding="utf-8") as f:
        f.write(message + "\n" if message else "")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
