#!/usr/bin/env python3
"""Independent reading of what the table command writes for one analysis or a
series: "tabl.txt", "arc.txt", "pics", "stt.dat", "grad.dat" and the marks and
comment rewritten into each chromatogram.

The work signal and the marking after the processing pipeline are inputs
(the CSV of `ks600batch signal` and `ks600batch marks`); everything after the
marking is computed here: identification, baseline, off-scale peaks, areas,
concentrations and the file layouts.

    table_reference.py PROGRAM_FOLDER OUT_FOLDER [--cancel] FILE.hrm=SIGNAL.csv=MARKS.csv ...

PROGRAM_FOLDER is read only (the state before the run); the expected files are
written under OUT_FOLDER with the same relative paths. A case whose result the
rules leave open is reported on stdout as "undefined: ..." with exit status 3.
"""
import math
import os
import struct
import sys

U0 = 10000 / 2 ** 21
DASHES = b"-" * 85
COLUMNS = " N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество".encode("cp1251")


class Undefined(Exception):
    pass


# What a case exercised, printed to standard error for the test's summary.
FEATURES = set()


# ---- number texts --------------------------------------------------------

def fixed(x, w, d):
    return "%*.*f" % (w, d, x)


def expo(x, w=23):
    digits = max(1, w - 9)
    m = "%.*E" % (digits, abs(x))
    mant, ex = m.split("E")
    e = int(ex)
    s = ("-" if x < 0 else " ") + mant + "E" + ("-" if e < 0 else "+") + "%04d" % abs(e)
    return s.rjust(max(w, 10))


def number(text):
    t = text.strip()
    try:
        return float(t)
    except ValueError:
        return 0.0


def rnd(x):
    return int(round(x))


def trunc(x):
    return int(x)


def i16(v):
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v


def big(x, w, d):
    if x >= 100000:
        FEATURES.add("exponent-form")
        return expo(x, w)
    return fixed(x, w, d)


# ---- settings ------------------------------------------------------------

def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def lines_bytes(lines):
    return b"".join(l + b"\r\n" for l in lines)


class Params:
    def __init__(self, lines):
        v = [l.decode("cp1251") for l in lines]
        self.tf = int(number(v[0]))
        self.tol = number(v[2])
        self.marking = int(number(v[3]))
        self.criterion = int(number(v[5]))
        self.ref_peak = int(number(v[6])) or 1
        self.quant = int(number(v[7]))
        self.cst_a = number(v[8])
        self.ref_substance = lines[9][:32]
        self.std_peak = int(number(v[10])) or 1
        self.area_method = int(number(v[11]))
        self.cst_b = number(v[12])


def method_for(space, name):
    channel = name.split(".")[0][-1].upper()
    metod = read_lines(os.path.join(space, "metod"))
    trp = metod["ABCD".index(channel)].decode("cp1251").strip()
    return Params(read_lines(os.path.join(space, trp)))


# ---- the chromatogram ----------------------------------------------------

class Chromatogram:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.raw = f.read()
        n = len(self.raw) // 2
        self.words = list(struct.unpack("<%dh" % n, self.raw[: 2 * n]))
        w = self.words
        v = w[0]
        self.freq = v * 0.001 if v > 50 else {12: 12.5, 6: 6.25, 3: 3.125}.get(v, float(v))
        self.comment_len = w[14]
        self.mark_words = w[18]
        self.gain_mult = w[10] or 1
        self.gain_exp = w[17] & 0xFF
        self.scale = math.exp(w[9] * 0.001)

    def header_line(self):
        w = self.words
        texts = "".join(("%4d" % w[k])[:4] for k in (4, 5, 15, 16, 6, 7, 8))
        return ("#" + "%2d" % (w[1] & 0xFF) + "%2d" % (w[2] & 0xFF) + "%3d" % (w[3] & 0xFF) + texts
                + "   0   0" + "%4d" % (w[12] & 0xFF) + expo(self.scale, 10) + " 4"
                + "%2d" % self.gain_exp + "%5d" % self.gain_mult).encode("cp1251")

    def comment(self):
        s = len(self.words)
        start = s - self.comment_len - 3 * self.mark_words - 1
        return bytes(c & 0xFF for c in self.words[start:start + self.comment_len])

    def rewritten(self, marks, tf, comment):
        w = list(self.words)
        s = len(w)
        c = self.mark_words
        body = w[:s - self.comment_len - 3 * c - 1]
        body[18] = len(marks)
        body[19] = 1
        body[14] = len(comment)
        body += list(comment)
        for m in marks:
            body += [m["start"], m["end"], ord(m["kind"])]
        body.append(tf)
        return struct.pack("<%dh" % len(body), *[i16(x) for x in body])


def read_signal(path):
    sig = [0]
    with open(path) as f:
        next(f)
        for line in f:
            sig.append(int(line.split(";")[2]))
    return sig


def read_marks(path):
    marks = []
    with open(path, encoding="utf-8") as f:
        next(f)
        for line in f:
            p = line.rstrip("\n").split(";")
            marks.append(dict(start=int(p[1]), end=int(p[2]), kind=p[3].encode("cp1251").decode("latin-1"),
                              apex=int(p[4]), extremum=int(p[5]), startLevel=int(p[6]), endLevel=int(p[7])))
    return marks


def extremum_step(s, rows):
    for r in rows:
        a, b = r["start"], r["end"]
        r["startLevel"], r["endLevel"] = s[a], s[b]
        low = min(s[a], s[b])
        m = rnd((a + b) / 2)
        seg = s[a:b + 1]
        pick = max(seg) if low < s[m] else min(seg)
        r["apex"] = a + seg.index(pick)
        r["extremum"] = pick


# ---- identification -------------------------------------------------------

def identify(space, calname, chrom, rows, params, wf, clipped, grad_out):
    key = chrom.header_line()
    slots = []
    count = 0
    t_ref = 0
    active = False
    scale = gain = 0.0
    for line in read_lines(os.path.join(space, calname + ".grd")):
        if line.endswith(b"-"):
            FEATURES.add("switched-off-header" if line.startswith(b"#") else "switched-off-entry")
            continue
        if line.startswith(b"#"):
            active = line[:48] == key[:48]
            scale = number(line[48:58].decode("cp1251"))
            gain = number(line[58:60].decode("cp1251"))
            continue
        if not active:
            continue
        name = line[47:][:32]
        t = number(line[:5].decode("cp1251"))
        if len(slots) < 80:
            slots.append((name, t))
        else:
            FEATURES.add("80-slots-wrapped")
            slots[count % 80] = (name, t)
        count += 1
        if params.criterion == 1 and name == params.ref_substance:
            t_ref = int(t) & 0xFFFF
        r = number(line[5:22].decode("cp1251"))
        if scale == 0:
            raise Undefined("calibration block scale 0")
        conv = r / scale * 10 / 4 ** (gain - 1)
        grad_out.append(line[:5] + expo(conv, 23).encode() + line[22:])
    n = len(rows)
    if params.criterion == 1:
        if t_ref == 0 or params.ref_peak > n:
            FEATURES.add("relative-refused")
            return "message"
    for i, r in enumerate(rows):
        if params.criterion == 0:
            t = r["apex"] * wf
            tol = t * params.tol * 0.01
        else:
            t = r["apex"] / rows[params.ref_peak - 1]["apex"]
            tol = t * params.tol * 0.01
        best = 1e29
        for name, tj in slots:
            d = abs(tj - t) if params.criterion == 0 else abs(tj / t_ref - t)
            if d <= best and d < tol and all(rows[k]["substance"] != name for k in range(i)):
                r["substance"] = name
                best = d
                FEATURES.add("identified-" + ("abs" if params.criterion == 0 else "rel"))
    for i, r in enumerate(rows):
        clipped[i + 1] = 1 if (r["extremum"] > 32000 or r["extremum"] < -32000) else 0
    return None


# ---- table build -----------------------------------------------------------

def subtract_baseline(s, rows, npts):
    n = len(rows)
    if n == 0:
        raise Undefined("no peaks")
    for i in range(1, n):
        if rows[i]["kind"] in "GE":
            rows[i]["start"] = rows[i - 1]["end"]
            rows[i]["startLevel"] = s[rows[i]["start"]]
    st1 = rows[0]["start"]
    if st1 != 0:
        b = s[10]
        k = (s[st1] - s[10]) / st1
        for p in range(1, st1):
            s[p] = i16(s[p] - b - rnd(k * p))
    z = s[rows[-1]["end"] + 1] if rows[-1]["end"] + 1 <= npts else 0
    e = b = k = 0
    for i, r in enumerate(rows):
        kind = r["kind"]
        if i > 0 and kind not in "GE":
            ge = rows[i - 1]["end"] + 1
            gf = r["start"] - 1
            gb = s[ge] if ge <= npts else 0
            if gf >= ge:
                gk = 0 if gf == ge else (s[gf] - s[ge]) / (gf - ge)
                for p in range(ge, gf + 1):
                    s[p] = i16(s[p] - gb - rnd(gk * (p - ge)))
        if kind == "B":
            e = r["start"]
            b = r["startLevel"]
            f = None
            FEATURES.add("group")
            for j in range(i + 1, n):
                if rows[j]["kind"] == "E":
                    f = rows[j]["end"]
                    break
            if f is None or f == e:
                raise Undefined("group without end")
            k = (s[f] - s[e]) / (f - e)
        elif kind == "M":
            e = r["start"]
            b = r["startLevel"]
            f = r["end"]
            if f == e:
                raise Undefined("peak one point wide")
            k = (s[f] - s[e]) / (f - e)
        q = r["start"] + (1 if kind in "GE" else 0)
        for p in range(q, r["end"] + 1):
            v = i16(s[p] - b - rnd(k * (p - e)))
            s[p] = abs(v)
        r["startLevel"] = s[r["start"]]
        r["endLevel"] = s[r["end"]]
    for p in range(rows[-1]["end"] + 1, npts + 1):
        s[p] = i16(s[p] - z)


def reconstruct(s, rows, npts, clipped, tf):
    for p in range(1, npts + 1):
        s[p] = trunc(s[p] / 10)
    extremum_step(s, rows)
    for i, r in enumerate(rows):
        if not clipped[i + 1]:
            continue
        c = rnd(0.9 * r["extremum"])
        c3 = c // 3
        p1 = p2 = p3 = p4 = None
        for p in range(r["start"], r["end"] + 1):
            if p1 is None:
                if s[p] >= c3:
                    p1 = p
                else:
                    continue
            if p2 is None:
                if s[p] >= c:
                    p2 = p
                else:
                    continue
            if p3 is None:
                if s[p] <= c:
                    p3 = p
                else:
                    continue
            if p4 is None:
                if s[p] <= c3:
                    p4 = p
                    break
        if None in (p1, p2, p3, p4) or p4 + p2 - p3 - p1 == 0:
            raise Undefined("reconstruction scan incomplete")
        FEATURES.add("reconstructed")
        apex = rnd((p2 - p1) * (p4 - p1) / (p4 + p2 - p3 - p1) + p1)
        r["apex"] = apex
        s1 = (apex - r["start"]) * 0.25
        s2 = (r["end"] - apex) * 0.25
        if s1 == 0 or s2 == 0:
            raise Undefined("reconstruction flank empty")
        try:
            a1 = s[p2] / math.exp(-(p2 - apex) ** 2 * 0.5 / s1 ** 2)
            a2 = s[p3] / math.exp(-(apex - p3) ** 2 * 0.5 / s2 ** 2)
        except (ZeroDivisionError, OverflowError):
            raise Undefined("reconstruction amplitude")
        amp = rnd((a1 + a2) * 0.5 * 1.09)
        for p in range(r["start"] + 1, apex + 1):
            s[p] = min(32767, rnd(amp * math.exp(-(p - apex) ** 2 / s1 * 0.05 / 500 * tf)))
        for p in range(apex + 1, r["end"]):
            s[p] = min(32767, rnd(amp * math.exp(-(p - apex) ** 2 / s2 * 0.025 / 500 * tf)))
        clipped[i + 1] = 0


def compute_areas(s, rows, method):
    extremum_step(s, rows)
    for r in rows:
        r["area"] = 0.0
    if method == 0:
        for r in rows:
            r["area"] = float(sum(s[r["start"]:r["end"] + 1]))
    else:
        group = []
        pool = 0.0
        for r in rows:
            if r["kind"] == "M":
                r["area"] = float(sum(s[r["start"]:r["end"] + 1]))
                continue
            if r["kind"] == "B":
                group = []
                pool = 0.0
            group.append(r)
            diff = r["endLevel"] - r["startLevel"]
            if diff == 0:
                diff = 1
            if r["end"] == r["start"]:
                raise Undefined("group row one point wide")
            d = diff / (r["end"] - r["start"])
            for p in range(r["start"], r["end"] + 1):
                y = r["startLevel"] + d * (p - r["start"])
                v = trunc(s[p] - y)
                if v < 0:
                    v = 0
                r["area"] += v
                pool += y
            if r["kind"] == "E":
                FEATURES.add("proportional-division")
                total = sum(g["area"] for g in group) or 1
                for g in group:
                    g["area"] = g["area"] + pool * g["area"] / total
    for r in rows:
        if r["area"] < 0:
            r["area"] = 0.0


def concentrations(grad_lines, rows, chrom, wf, gain_exp):
    slots = [(b"", 0.0, 0.0)]
    nxt = 1
    wrapped = False
    for line in grad_lines:
        name = line[53:][:32]
        c = number(line[28:45].decode("cp1251"))
        r = number(line[5:28].decode("cp1251"))
        for j, (nm, cj, rj) in enumerate(slots):
            if nm == name and cj == c:
                FEATURES.add("response-replaced")
                slots[j] = (nm, cj, r)
                break
        else:
            if nxt < len(slots):
                slots[nxt] = (name, c, r)
            else:
                slots.append((name, c, r))
            nxt += 1
            if nxt >= 128:
                nxt = 1
                wrapped = True
    if wrapped:
        raise Undefined("quantitation table wrapped")
    for r in rows:
        if r["area"] < 0:
            r["area"] = 0.0
        if r["substance"] == b"?":
            continue
        R = r["area"] * (chrom.gain_mult * 10 ** gain_exp / 64) * wf * 0.30517578125 / chrom.scale
        below = above = -1
        db = da = 1e29
        matches = 0
        for j, (nm, cj, rj) in enumerate(slots):
            if nm != r["substance"]:
                continue
            d = abs(R - rj)
            matches += 1
            if rj <= R and d < db:
                below, db = j, d
            if rj >= R and d < da:
                above, da = j, d
        if matches == 0:
            raise Undefined("identified substance without a point")
        FEATURES.add("conc-" + ("interpolated" if above != -1 and below != -1 and above != below else
                                "extrapolated" if above == -1 and matches > 1 else "origin"))
        if above == -1 and matches > 1:
            above = below
            best = None
            for j, (nm, cj, rj) in enumerate(slots):
                if nm == r["substance"]:
                    diff = slots[above][2] - rj
                    if diff > 0 and (best is None or diff < best):
                        best, below = diff, j
        elif above == -1:
            above = below
            below = 0
        if below == -1 or below == above:
            below = 0
        rb, ra = slots[below][2], slots[above][2]
        if ra == rb:
            raise Undefined("line ends of equal response")
        r["cal"] = slots[below][1] + (R - rb) * (slots[above][1] - slots[below][1]) / (ra - rb)


# ---- the whole road --------------------------------------------------------

def run(prog, out, files, cancel):
    space = os.path.join(prog, "SPACE")
    written = {}

    def put(rel, data):
        written[rel] = data

    def get(rel):
        if rel in written:
            return written[rel]
        with open(os.path.join(prog, rel), "rb") as f:
            return f.read()

    calname = read_lines(os.path.join(space, "part"))[0].decode("cp1251").strip()
    clipped = [0] * 257
    series = len(files) > 1
    arc = []
    for index, (rel, sig_csv, marks_csv) in enumerate(files):
        params = method_for(space, os.path.basename(rel))
        chrom = Chromatogram(os.path.join(prog, rel))
        s = read_signal(sig_csv)
        npts = len(s) - 1
        rows = read_marks(marks_csv)
        tf = params.tf
        if params.marking == 2 and chrom.mark_words & 0xFF:
            tf = chrom.words[-1]
        w = max(1, rnd(chrom.freq * tf * 0.001))
        wf = w / chrom.freq
        gain_exp = chrom.gain_exp
        for r in rows:
            r["substance"] = b"?"
            r["cal"] = 0.0
        # Identification, at the end of the pipeline.
        grad = []
        put("SPACE/stt.dat", lines_bytes([chrom.header_line()]))
        identify(space, calname, chrom, rows, params, wf, clipped, grad)
        put("SPACE/grad.dat", lines_bytes(grad))
        # The build.
        for r in rows:
            if r["kind"] not in ("B", "E", "G"):
                r["kind"] = "M"
        saved = [dict(r) for r in rows]
        key = chrom.header_line()
        record = [key]
        for r in rows:
            h = max(s[r["apex"]] - s[r["start"]], s[r["apex"]] - s[r["end"]]) * U0 * chrom.gain_mult * 10 ** gain_exp
            record.append(("%8d" % rnd(w * 100 * r["start"] / chrom.freq) + "%8d" % rnd(w * 100 * r["apex"] / chrom.freq)
                           + "%8d" % rnd(w * 100 * r["end"] / chrom.freq) + r["kind"] + big(h, 9, 3)).encode("cp1251"))
        old = [l for l in get("SPACE/pics").split(b"\r\n")]
        if old and old[-1] == b"":
            old.pop()
        skipping = False
        for l in old:
            if l.startswith(b"#"):
                skipping = False
            if l[:48] == key[:48]:
                skipping = True
            if not skipping:
                record.append(l)
        put("SPACE/pics", lines_bytes(record))
        comment = chrom.comment()
        if rows:
            subtract_baseline(s, rows, npts)
            if any(clipped[i + 1] for i in range(len(rows))):
                FEATURES.add("off-scale-" + ("cancel" if cancel else "ok"))
            if any(clipped[i + 1] for i in range(len(rows))) and not cancel:
                reconstruct(s, rows, npts, clipped, tf)
                gain_exp += 1
            compute_areas(s, rows, params.area_method)
        total = sum(r["area"] for r in rows)
        concentrations(grad, rows, chrom, wf, gain_exp)
        if params.quant == 1:
            FEATURES.add("internal-standard")
            cut = comment.find(b" Cst=")
            if cut >= 0:
                comment = comment[:cut]
            comment += (" Cst=" + fixed(params.cst_a, 7, 3) + "/" + fixed(params.cst_b, 7, 3)).encode()
            if len(comment) > 255:
                raise Undefined("comment too long")
        put(rel, chrom.rewritten(saved, tf, comment))
        # The table file.
        st = params.std_peak
        factor = 1.0
        if params.quant == 1:
            if st > len(rows) or rows[st - 1]["substance"] == b"?":
                if rows:
                    raise Undefined("standard peak not identified")
            else:
                cs = rows[st - 1]["cal"] or 1
                factor = (params.cst_a / params.cst_b) / cs
        if total == 0:
            total = 1
        if st <= len(rows) and rows[st - 1]["area"] == 0:
            rows[st - 1]["area"] = 1.0
        if params.criterion == 1 and rows and params.ref_peak > len(rows):
            raise Undefined("reference peak beyond the table")
        u = U0 * chrom.gain_mult * 10 ** gain_exp
        # Line 1 names the file by the path the program was given (the
        # command line's, relative to the program folder), its parts joined
        # by "\", from the first occurrence of the series folder's name on.
        path = rel.replace("/", "\\").encode("cp1251")
        series_name = os.path.basename(os.path.dirname(rel)).encode("cp1251")
        at = path.find(series_name) if series_name else -1
        tail = path[at:] if at >= 0 else path[path.rfind(b"\\") + 1:]
        title = "Хроматограмма ".encode("cp1251") + tail[:21]
        table = [title, DASHES, COLUMNS, DASHES]
        for i, r in enumerate(rows, 1):
            t = r["apex"] * w / chrom.freq
            if params.criterion == 1:
                tr = rows[params.ref_peak - 1]["apex"] * w / chrom.freq
                tt = fixed(t / tr, 8, 3)
            else:
                tt = fixed(t / 60, 8, 2)
            h = r["extremum"] * u
            b = (r["end"] - r["start"]) * w / chrom.freq
            if r["kind"] == "M":
                den = r["apex"] - r["start"] or 1
                kass = fixed(rnd((r["end"] - r["apex"]) / den * 10) * 0.1, 8, 1)
            else:
                kass = "   -    "
            S = r["area"] * (w / chrom.freq) * u
            if params.quant == 1:
                pct = r["area"] / rows[st - 1]["area"] * 100
            else:
                pct = r["area"] * 100 / total
            if r["substance"] == b"?":
                cc = "       - "
            else:
                if params.quant == 1:
                    cv = params.cst_a / params.cst_b if i == st else factor * r["cal"]
                else:
                    cv = r["cal"]
                cc = big(cv, 9, 3)
            line = ("%3d" % i + tt + " " + big(h, 9, 3) + "  " + fixed(b, 5, 1) + kass + " " + big(S, 9, 3)
                    + big(pct, 8, 2) + " " + cc + "    ").encode("cp1251") + r["substance"]
            table.append(line)
        put("tabl.txt", lines_bytes(table))
        if not rows:
            FEATURES.add("no-peaks")
        if series:
            FEATURES.add("series")
            arc += table[1:] if index == 0 else table[4:]
            put("arc.txt", lines_bytes(arc))
        # The next file of a series starts with every substance unknown.
    for rel, data in written.items():
        dst = os.path.join(out, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(data)
    return sorted(written)


def main(argv):
    args = argv[1:]
    cancel = "--cancel" in args
    args = [a for a in args if a != "--cancel"]
    prog, out = args[0], args[1]
    files = [tuple(a.split("=")) for a in args[2:]]
    try:
        names = run(prog, out, files, cancel)
        sys.stderr.write("features: %s\n" % " ".join(sorted(FEATURES)))
    except Undefined as e:
        print("undefined: %s" % e)
        return 3
    print("\n".join(names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
