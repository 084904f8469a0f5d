#!/usr/bin/env python3
"""Random program folders for the table command.

    table_generate.py WORKPLACE SEED OUT_FOLDER

Copies the settings lists of WORKPLACE into OUT_FOLDER/SPACE and writes one
method bound to every channel, a calibration file "cal.grd" made active in
"part", an archive of markings with records of this and of other conditions,
and one to three chromatograms in OUT_FOLDER/DATA/<series>. The file
OUT_FOLDER.args gets the command's arguments, one a line.

Covered at random: file marks (with their own Tf) or automatic marking,
single peaks and groups, off-scale peaks answered OK or Cancel, both area
methods, "t абс" and "t отн", "АбсГр" and "ВнутрСт", calibration blocks of
matching and other conditions, switched-off entries and headers, several
points per substance, more than 80 active entries, gains large enough for the
exponent form, no peaks at all.
"""
import math
import os
import random
import shutil
import struct
import sys

U0 = 10000 / 2 ** 21
NAMES = ["Метанол", "Этанол", "Ацетон", "Бензол", "Толуол", "Вода", "Воздух", "Гексан",
         "Пропанол", "Бутанол", "Этилацетат", "Ксилол", "Метан", "Этан", "Хлороформ",
         "Очень длинное название вещества X"]
ZERO_STANDARD = 100000  # the pinned case of a standard peak without area
FREQS = [(16, 16.0), (12, 12.5), (25, 25.0), (8, 8.0), (20, 20.0), (12500, 12.5), (10000, 10.0)]


def expo(x, w=23):
    digits = max(1, w - 9)
    mant, ex = ("%.*E" % (digits, abs(x))).split("E")
    e = int(ex)
    return (("-" if x < 0 else " ") + mant + "E" + ("-" if e < 0 else "+") + "%04d" % abs(e)).rjust(max(w, 10))


def cp(text):
    return text.encode("cp1251")


def write_lines(path, lines):
    with open(path, "wb") as f:
        for l in lines:
            f.write((cp(l) if isinstance(l, str) else l) + b"\r\n")


def header_key(w):
    texts = "".join(("%4d" % w[k])[:4] for k in (4, 5, 15, 16, 6, 7, 8))
    return ("#" + "%2d" % (w[1] & 0xFF) + "%2d" % (w[2] & 0xFF) + "%3d" % (w[3] & 0xFF) + texts
            + "   0   0" + "%4d" % (w[12] & 0xFF))


def make_header(rng, code):
    w = [0] * 20
    w[0] = code
    w[1] = rng.choice([1, 2, 3, 0x0102])
    w[2] = rng.randint(1, 3)
    w[3] = rng.randint(1, 4)
    w[4] = rng.randint(1, 4)
    for k in (5, 6, 7, 8, 15, 16):
        w[k] = rng.choice([rng.randint(0, 400), rng.randint(0, 400), 12345, -1234])
    w[9] = rng.randint(-2000, 3000)
    w[10] = rng.choice([0, 1, 1, 2, 3])
    w[11] = rng.randint(0, 100)
    w[12] = rng.randint(1, 3)
    w[13] = 4
    w[17] = rng.choice([0, 0, 0, 1, 2, 3])
    w[19] = rng.randint(0, 5)
    return w


def layout(rng, npts, allow_clip):
    """Peaks in points: list of (apex, sigma, height, start, end, kind)."""
    peaks = []
    # Now and then the first peak starts before the tenth point, which the
    # line before the first peak takes as its level.
    p = rng.randint(9, 12) if rng.random() < 0.15 else rng.randint(25, 60)
    while True:
        group = rng.random() < 0.3
        parts = rng.randint(2, 3) if group else 1
        sig = [rng.uniform(2.5, 8) for _ in range(parts)]
        apexes = [p + 3 * sig[0]]
        for k in range(1, parts):
            apexes.append(apexes[-1] + rng.uniform(2.2, 3.5) * max(sig[k - 1], sig[k]))
        end = apexes[-1] + 3.5 * sig[-1]
        if end + 20 > npts:
            break
        for k in range(parts):
            if allow_clip and rng.random() < 0.15 and not group:
                h = rng.uniform(40000, 70000)
            else:
                h = rng.uniform(150, 20000)
            s = int(round(apexes[k] - 3 * sig[k])) if k == 0 else peaks[-1][4]
            e = int(round(end)) if k == parts - 1 else int(round((apexes[k] + apexes[k + 1]) / 2))
            kind = "M" if parts == 1 else ("B" if k == 0 else ("E" if k == parts - 1 else "G"))
            peaks.append((apexes[k], sig[k], h, s, e, kind))
        p = int(round(end)) + rng.choice([1, 1, 3, 10, 25])
        if len(peaks) >= 12:
            break
    return peaks


def samples(rng, peaks, nraw, w, quiet=False):
    base = rng.uniform(20, 300)
    drift = 0 if quiet else rng.uniform(0, 0.03)
    out = []
    for k in range(nraw):
        pt = (k - (w - 1) / 2) / w + 1  # the point whose group of w samples holds k
        v = base + drift * k + (0 if quiet else rng.gauss(0, 0.5))
        for apex, sig, h, _, _, _ in peaks:
            v += h * math.exp(-0.5 * ((pt - apex) / sig) ** 2)
        out.append(max(-32768, min(32767, int(round(v)))))
    return out


def main(argv):
    workplace, seed, out = argv[1], int(argv[2]), argv[3]
    rng = random.Random(seed)
    if os.path.exists(out):
        shutil.rmtree(out)
    space = os.path.join(out, "SPACE")
    os.makedirs(space)
    for f in ("detect", "gas", "kolon", "temp", "sm", "pictfms", "treat.dat"):
        shutil.copy(os.path.join(workplace, "SPACE", f), space)
    for f in ("regn.txt", "paspo.txt"):
        shutil.copy(os.path.join(workplace, f), out)

    code, freq = rng.choice(FREQS)
    width = rng.choice([5, 8, 10])
    tf_file = int(round(width * 1000 / freq))
    marking = rng.choice([0, 2, 2])
    if seed == 0:
        # One file-marked peak at point 141 of 20 Hz, width 2: t = 14.1 s,
        # 0.235 min, a half that its binary value puts below.
        code, freq, width, tf_file, marking = 20, 20.0, 2, 100, 2
    if seed == ZERO_STANDARD:
        code, freq, width, tf_file, marking = 16, 16.0, 8, 500, 2
    tf_method = tf_file if marking == 0 or rng.random() < 0.5 else int(round(rng.choice([4, 8]) * 1000 / freq))
    w_method = max(1, int(round(freq * tf_method * 0.001)))
    no_peaks = rng.random() < 0.08
    nfiles = rng.choice([1, 1, 2, 3])
    if seed in (0, ZERO_STANDARD):
        tf_method, w_method, no_peaks, nfiles = tf_file, width, False, 1
    series = rng.choice(["ser", "s1", "case", "probe"])
    data = os.path.join(out, "DATA", series)
    os.makedirs(data)

    base_header = make_header(rng, code)
    files = []
    all_peaks = []
    keys = []
    any_clip = False
    for n in range(nfiles):
        w = list(base_header)
        if n > 0 and rng.random() < 0.3:
            w = make_header(rng, code)
        elif n > 0:
            w[9] = rng.randint(-2000, 3000)
        # A series repeats one analysis: the same peaks, other doses.
        if n == 0:
            npts = rng.randint(400, 900)
            layout0 = [] if no_peaks else layout(rng, npts, True)
            if seed == 0:
                layout0 = [(141.0, 6.0, 3000.0, 120, 170, "M")]
            if seed == ZERO_STANDARD:
                # A peak, a marked stretch of flat baseline (area 0, apex at
                # its start) as the standard, and a dip below the baseline.
                layout0 = [(100.0, 5.0, 5000.0, 85, 118, "M"), (200.0, 1.0, 0.0, 200, 230, "M"),
                           (300.0, 5.0, -2000.0, 285, 318, "M")]
        peaks = [(a, sg, h * rng.uniform(0.8, 1.2) if h < 32767 else h, st, en, k)
                 for a, sg, h, st, en, k in layout0]
        any_clip = any_clip or any(p[2] > 32767 for p in peaks)
        # Marks are placed in the points of the width in force when loading.
        has_marks = marking == 2 and bool(peaks) and (seed in (0, ZERO_STANDARD) or rng.random() < 0.9)
        wl = width if has_marks else w_method
        nraw = npts * wl
        raw = samples(rng, peaks, nraw, wl, quiet=seed == ZERO_STANDARD)
        comment = rng.choice(["", "проба", "проба Cst=  1.000/  1.000 old", "x" * 30])
        marks = []
        if has_marks:
            # A kind letter other than the four is read as a single peak.
            marks = [(p[3], p[4], rng.choice("MMMMmX?") if p[5] == "M" else p[5]) for p in peaks]
        w[14] = len(comment)
        w[18] = len(marks)
        words = w + raw + [b for b in cp(comment)]
        for m in marks:
            words += [m[0], m[1], ord(m[2])]
        words.append(tf_file if marks else rng.choice([tf_file, 123]))
        name = "H%d%s.hrm" % (n + 1, rng.choice("ABCDabcd"))
        with open(os.path.join(data, name), "wb") as f:
            f.write(struct.pack("<%dh" % len(words), *words))
        os.utime(os.path.join(data, name), (1600000000 + n, 1600000000 + n))
        files.append("DATA/%s/%s" % (series, name))
        scale = math.exp(w[9] * 0.001)
        u = U0 * (w[10] or 1) * 10 ** (w[17] & 0xFF)
        all_peaks.append((peaks, wl / freq, u, scale))
        keys.append(header_key(w))

    # Parameters.
    quant = rng.choice([0, 1])
    # With the internal standard the standard peak must be named.
    tol = rng.choice([3, 5, 5, 8] if quant else [0, 1, 2, 3, 5, 5, 8])
    criterion = rng.choice([0, 0, 1])
    area_method = rng.choice([0, 1])
    npk = min((len(p[0]) for p in all_peaks), default=0)
    ref_peak = rng.randint(1, max(1, npk))
    std_peak = rng.randint(1, max(1, npk))
    if seed == ZERO_STANDARD:
        quant, std_peak, tol, criterion = 1, 2, 5, 0
    if seed == 0:
        quant, criterion = 0, 0
    names = rng.sample(NAMES, len(NAMES))
    ref_substance = names[(ref_peak - 1) % len(names)]
    heights = [p[2] * u for peaks, _, u, _ in all_peaks for p in peaks]
    upmin = 0.3 * min(heights) if heights else 1.0
    cst_a = rng.choice([10, 2.5, 1e6, 0.5])
    cst_b = rng.choice([2, 1, 4])
    method = [str(tf_method), str(tf_method), expo(tol), str(marking), expo(upmin), str(criterion),
              str(ref_peak), str(quant), expo(cst_a), ref_substance, str(std_peak), str(area_method),
              expo(cst_b)]
    write_lines(os.path.join(space, "m.trp"), method)
    write_lines(os.path.join(space, "metod"), ["m.trp"] * 4)
    write_lines(os.path.join(space, "part"), ["cal"])
    write_lines(os.path.join(space, "grad.dat"), [])

    # Calibration: entries at the peaks' retention times of each file.
    def entry(t, r, c, name, off=False):
        return "%5d" % int(round(t)) + expo(r, 17) + expo(c, 17) + " 1  0.00" + name + ("-" if off else "")

    def header(key, s, g):
        return key + expo(s, 10) + "%2d" % g + "%2d" % rng.randint(0, 3) + "%5d" % rng.randint(1, 9)

    cal = []
    if rng.random() < 0.5:
        cal.append(entry(100, 5, 1, names[0]))
    many = rng.random() < 0.15
    for key, (peaks, wf, u, scale) in zip(keys, all_peaks):
        blocks = rng.randint(1, 2)
        for b in range(blocks):
            s = rng.choice([1.0, 2.0, 0.5, 1.2])
            g = rng.choice([4, 4, 3])
            other = key[:44] + "%4d" % 9
            if rng.random() < 0.4:
                cal.append(header(other, s, g))
                cal.append(entry(rng.uniform(10, 500), 1000, 1, rng.choice(names)))
            hdr = header(key, s, g)
            if rng.random() < 0.15:
                cal.append(header(key, s, g) + "-")
            else:
                cal.append(hdr)
            for i, p in enumerate(peaks):
                if rng.random() < 0.15 and i + 1 != std_peak:
                    continue
                name = names[i % len(names)]
                area_pts = abs(p[2]) * p[1] * math.sqrt(2 * math.pi) if p[2] < 32767 else 32767 * p[1] * 3
                if area_pts == 0:
                    area_pts = 1000
                R = area_pts * u * wf / scale
                t = p[0] * wf * (1 + rng.uniform(-0.2, 0.2) * tol * 0.01)
                for k in range(rng.randint(1, 3)):
                    rprime = R * rng.choice([0.4, 0.8, 1.0, 1.3, 2.5]) * (1 + 0.01 * k)
                    r = rprime * s / 10 * 4 ** (g - 1)
                    c = rng.choice([0.5, 1, 2, 5, 12.5, 3e5]) * (k + 1)
                    cal.append(entry(t + 2 * k, r, c, name, off=k > 0 and rng.random() < 0.1))
                    if rng.random() < 0.1:
                        cal.append(entry(t + k, r * 1.1, c, name))
            if many:
                for k in range(82):
                    cal.append(entry(2000 + k, 100 + k, 1 + k % 3, "Примесь %d" % (k % 7)))
                many = False
    cal.append("#")
    write_lines(os.path.join(space, "cal.grd"), cal)

    # Records of this and of other conditions, in either order.
    records = []
    if rng.random() < 0.6:
        records.append([keys[0] + " 1.0E+0000 4 0    1", "     100     200     300M    1.000"])
    for k in range(rng.choice([0, 1, 2])):
        records.append([keys[0][:5] + "%2d" % (90 + k) + keys[0][7:] + " 1.0E+0000 4 0    1",
                        "     400     500     600M    2.000", "     700     800     900B    3.000"])
    rng.shuffle(records)
    write_lines(os.path.join(space, "pics"), [l for r in records for l in r])

    args = list(files)
    if any_clip and rng.random() < 0.5:
        args.append("--cancel")
    with open(out.rstrip("/") + ".args", "w") as f:
        f.write("\n".join(args) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
