#!/usr/bin/env python3
"""Scores the program's peaks against the vendor's on imported chromatograms.

Run in a program folder:

    python3 tools/import_score/import_score.py DATA/SERIES [--batch PATH]

For every "H<n><l>.hrm" of the series folder that has a vendor table
"H<n><l>.vnd" beside it (written by `ks600batch import`), the file is
processed with `ks600batch table FILE` (the method bound to its channel) and
the rows of "tabl.txt" are matched to the vendor's peaks by retention time:
a pair matches when the times differ by at most max(3 s, 1 % of the vendor's
time), nearest pairs first, each peak at most once. Printed per file, one
line each (";"-separated): vendor peaks, found (matched), missed (vendor
peaks without a match), extra (program peaks without a match), the median and
the worst relative area error in % (areas of both sides normalised to the
total of the matched peaks; vendor peaks without an area are left out) and
the median retention-time error in s. A last line sums the counts of all
files. Exit status 0, or 1 when the tool or a table build fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

TOLERANCE_S = 3.0
TOLERANCE_PART = 0.01


def tolerance(t):
    return max(TOLERANCE_S, TOLERANCE_PART * abs(t))


def number(text):
    text = text.strip()
    if not text:
        return None
    try:
        return float(text)
    except ValueError:
        return None


def vendor_peaks(path):
    """(time s, area or None) of each row of a ".vnd" file."""
    lines = open(path, "rb").read().decode("cp1251").split("\r\n")
    peaks = []
    for line in lines[1:]:
        if not line:
            continue
        f = line.split(";")
        t = number(f[0])
        if t is not None:
            peaks.append((t, number(f[3]) if len(f) > 3 else None))
    return peaks


def program_peaks(path):
    """(time s, area) of each row of "tabl.txt" (t in minutes, S in mV.s)."""
    lines = open(path, "rb").read().decode("cp1251").split("\r\n")
    peaks = []
    for line in lines[4:]:
        if len(line) < 46 or not line[:3].strip().isdigit():
            continue
        t, s = number(line[3:11]), number(line[37:46])
        if t is not None and s is not None:
            peaks.append((t * 60, s))
    return peaks


def median(values):
    v = sorted(values)
    if not v:
        return None
    m = len(v) // 2
    return v[m] if len(v) % 2 else (v[m - 1] + v[m]) / 2


def match(vendor, program):
    pairs = sorted(
        (abs(p[0] - v[0]), i, j)
        for i, v in enumerate(vendor)
        for j, p in enumerate(program)
        if abs(p[0] - v[0]) <= tolerance(v[0]))
    used_v, used_p, matched = set(), set(), []
    for _, i, j in pairs:
        if i not in used_v and j not in used_p:
            used_v.add(i)
            used_p.add(j)
            matched.append((i, j))
    return matched


def score(vendor, program):
    matched = match(vendor, program)
    with_area = [(i, j) for i, j in matched if vendor[i][1] is not None and vendor[i][1] > 0]
    total_v = sum(vendor[i][1] for i, _ in with_area)
    total_p = sum(program[j][1] for _, j in with_area)
    errors = []
    if total_v > 0 and total_p > 0:
        for i, j in with_area:
            v = vendor[i][1] / total_v
            p = program[j][1] / total_p
            errors.append(abs(p - v) / v * 100)
    rt = [abs(program[j][0] - vendor[i][0]) for i, j in matched]
    return {
        "vendor": len(vendor),
        "found": len(matched),
        "missed": len(vendor) - len(matched),
        "extra": len(program) - len(matched),
        "median_area": median(errors),
        "worst_area": max(errors) if errors else None,
        "median_rt": median(rt),
    }


def text(x, d):
    return "-" if x is None else "%.*f" % (d, x)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("series", help="the series folder, e.g. DATA/aia")
    ap.add_argument("--batch", default=shutil.which("ks600batch") or "ks600batch",
                    help="the ks600batch program")
    args = ap.parse_args()
    names = sorted((n for n in os.listdir(args.series) if re.fullmatch(r"(?i)h\d+[a-d]\.hrm", n)),
                   key=lambda n: int(re.search(r"\d+", n).group()))
    print("file;vendor;found;missed;extra;median_area_%;worst_area_%;median_rt_s")
    sums = {"vendor": 0, "found": 0, "missed": 0, "extra": 0}
    status = 0
    for name in names:
        vnd = os.path.join(args.series, name[:-4] + ".vnd")
        if not os.path.exists(vnd):
            continue
        hrm = os.path.join(args.series, name)
        run = subprocess.run([args.batch, "table", hrm], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        if run.returncode != 0:
            sys.stderr.write("%s: table failed: %s\n" % (name, run.stderr.decode("utf-8", "replace")))
            status = 1
            continue
        s = score(vendor_peaks(vnd), program_peaks("tabl.txt"))
        for k in sums:
            sums[k] += s[k]
        print(";".join([name, str(s["vendor"]), str(s["found"]), str(s["missed"]), str(s["extra"]),
                        text(s["median_area"], 1), text(s["worst_area"], 1), text(s["median_rt"], 2)]))
    print(";".join(["all", str(sums["vendor"]), str(sums["found"]), str(sums["missed"]),
                    str(sums["extra"]), "", "", ""]))
    return status


if __name__ == "__main__":
    sys.exit(main())
