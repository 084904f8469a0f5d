#!/usr/bin/env python3
"""Scores both automatic detectors on a folder of outside runs and on the demo series.

    python3 tools/import_score/score_runs.py RUNS [--batch PATH] [--methods 0,4]

For every chromatogram of RUNS (".cdf", ".csv", ".txt") and every marking
method code (0 "Авто", 4 "Авто+"), in a fresh copy of the shipped program
folder `workplace/` with no method bound to any channel: the run is imported
alone (`ks600batch import FILE --series aia`), `ks600batch propose` sets Tf and
Up min from the first file written, the marking-method line of "treat.dat"
(line 4) is set to the code, and the files are scored as `import_score.py`
scores them. Runs without a vendor table are left out. Printed: one line per
run and method, then per method the totals: vendor peaks, found (and the share
of the vendor peaks), missed, extra (and its share), the median of the runs'
median area errors and the worst run median.

Then the demo series `DATA/demo` with its shipped methods: every table built
with the methods as shipped and again with their marking line set to each
further code; per file and in all the relative difference of each area, in %,
from that of the first code (rows matched by substance name, or by position
when unnamed), median and worst, and the peaks present on one side only;
and each code's areas against the generator's true areas
(`tools/demogen/truth.csv`).

Everything is done in a scratch folder that is removed at the end. Exit
status 0, or 1 when a program call fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the tool
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import import_score  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WORKPLACE = os.path.normpath(os.path.join(HERE, "..", "..", "workplace"))
SERIES = "aia"
NAMES = {0: "Авто", 4: "Авто+"}
RUN_SUFFIXES = (".cdf", ".csv", ".txt")


class Failure(Exception):
    pass


def call(batch, args, folder):
    run = subprocess.run([batch] + args, cwd=folder, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    if run.returncode != 0:
        raise Failure("%s: exit %d: %s" % (" ".join(args), run.returncode,
                                           run.stderr.decode("utf-8", "replace").strip()))
    return run.stdout.decode("utf-8", "replace")


def read_lines(path):
    return open(path, "rb").read().split(b"\r\n")


def write_lines(path, lines):
    open(path, "wb").write(b"\r\n".join(lines))


def set_line(path, number, value):
    lines = read_lines(path)
    lines[number - 1] = value.encode("ascii")
    write_lines(path, lines)


def fresh_folder(scratch, name):
    folder = os.path.join(scratch, name)
    shutil.copytree(WORKPLACE, folder)
    return folder


def hrm_names(series):
    return sorted((n for n in os.listdir(series) if re.fullmatch(r"(?i)h\d+[a-d]\.hrm", n)),
                  key=lambda n: int(re.search(r"\d+", n).group()))


def score_run(batch, scratch, run, code):
    """(Tf, Up min, score) of one run under one marking code, None without a vendor table."""
    folder = fresh_folder(scratch, "run")
    try:
        write_lines(os.path.join(folder, "SPACE", "metod"), [b""] * 5)
        call(batch, ["import", os.path.abspath(run), "--series", SERIES], folder)
        series = os.path.join(folder, "DATA", SERIES)
        names = [n for n in hrm_names(series)
                 if os.path.exists(os.path.join(series, n[:-4] + ".vnd"))
                 and import_score.vendor_peaks(os.path.join(series, n[:-4] + ".vnd"))]
        if not names:
            return None
        out = call(batch, ["propose", os.path.join("DATA", SERIES, names[0])], folder)
        tf, up = out.splitlines()[1].split(";")
        up = "%g" % float(up)
        set_line(os.path.join(folder, "SPACE", "treat.dat"), 4, str(code))
        vendor, program = [], []
        for n in names:
            call(batch, ["table", os.path.join("DATA", SERIES, n)], folder)
            vendor.append(import_score.vendor_peaks(os.path.join(series, n[:-4] + ".vnd")))
            program.append(import_score.program_peaks(os.path.join(folder, "tabl.txt")))
        # The pieces of a split run are scored as one.
        return tf, up, import_score.score(sum(vendor, []), sum(program, []))
    finally:
        shutil.rmtree(folder)


def text(x, d):
    return import_score.text(x, d)


def runs_report(batch, scratch, runs, codes):
    print("run;method;Tf;UpMin;vendor;found;missed;extra;median_area_%;worst_area_%;median_rt_s")
    totals = {c: [] for c in codes}
    for run in runs:
        for code in codes:
            got = score_run(batch, scratch, run, code)
            if got is None:
                break
            tf, up, s = got
            totals[code].append(s)
            print(";".join([os.path.basename(run), NAMES.get(code, str(code)), tf, up,
                            str(s["vendor"]), str(s["found"]), str(s["missed"]),
                            str(s["extra"]), text(s["median_area"], 1),
                            text(s["worst_area"], 1), text(s["median_rt"], 2)]))
    print()
    print("method;runs;vendor;found;found_%;missed;extra;extra_%;median_of_run_medians_%;"
          "worst_run_median_%")
    for code in codes:
        scores = totals[code]
        vendor = sum(s["vendor"] for s in scores)
        found = sum(s["found"] for s in scores)
        extra = sum(s["extra"] for s in scores)
        medians = [s["median_area"] for s in scores if s["median_area"] is not None]
        share = (lambda k: 100.0 * k / vendor) if vendor else (lambda k: None)
        print(";".join([NAMES.get(code, str(code)), str(len(scores)), str(vendor), str(found),
                        text(share(found), 1), str(vendor - found), str(extra),
                        text(share(extra), 1), text(import_score.median(medians), 2),
                        text(max(medians) if medians else None, 1)]))


def table_rows(path):
    """(name, area) of each row of "tabl.txt"; an unnamed row is named by its position."""
    rows = []
    for line in open(path, "rb").read().decode("cp1251").split("\r\n")[4:]:
        if len(line) < 46 or not line[:3].strip().isdigit():
            continue
        area = import_score.number(line[37:46])
        name = line[68:].strip() or "#" + line[:3].strip()
        rows.append((name, area))
    return rows


def demo_tables(batch, folder, series):
    tables = {}
    for n in hrm_names(series):
        call(batch, ["table", os.path.join("DATA", "demo", n)], folder)
        tables[n] = table_rows(os.path.join(folder, "tabl.txt"))
    return tables


def demo_truth():
    """{(file, substance): true area, mV.s} of the generated demo series."""
    path = os.path.join(HERE, "..", "demogen", "truth.csv")
    if not os.path.exists(path):
        return {}
    truth = {}
    for line in open(path, encoding="utf-8").read().splitlines()[1:]:
        f = line.split(";")
        if len(f) > 5:
            truth[(f[0].upper(), f[2])] = float(f[5])
    return truth


def demo_report(batch, scratch, codes):
    folder = fresh_folder(scratch, "demo")
    try:
        series = os.path.join(folder, "DATA", "demo")
        methods = sorted({m.decode("cp1251").strip()
                          for m in read_lines(os.path.join(folder, "SPACE", "metod"))} - {""})
        tables = {}
        for code in codes:
            for m in methods:
                set_line(os.path.join(folder, "SPACE", m), 4, str(code))
            tables[code] = demo_tables(batch, folder, series)
        first = codes[0]
        for code in codes[1:]:
            print()
            print("demo: %s against %s" % (NAMES.get(code, str(code)), NAMES.get(first, str(first))))
            print("file;peaks;only_%s;only_%s;median_diff_%%;worst_diff_%%;worst_peak"
                  % (NAMES.get(first, str(first)), NAMES.get(code, str(code))))
            every = []
            for n in sorted(tables[first], key=lambda n: int(re.search(r"\d+", n).group())):
                a, b = dict(tables[first][n]), dict(tables[code][n])
                diffs = [(abs(b[k] - a[k]) / abs(a[k]) * 100, k) for k in a
                         if k in b and a[k] and b[k] is not None]
                every += diffs
                worst = max(diffs) if diffs else (None, "")
                print(";".join([n, str(len(diffs)), str(len(set(a) - set(b))),
                                str(len(set(b) - set(a))),
                                text(import_score.median([d for d, _ in diffs]), 2),
                                text(worst[0], 2), worst[1]]))
            worst = max(every) if every else (None, "")
            print(";".join(["all", str(len(every)), "", "",
                            text(import_score.median([d for d, _ in every]), 2),
                            text(worst[0], 2), worst[1]]))
        truth = demo_truth()
        if truth:
            print()
            print("demo against the generator's truth (tools/demogen/truth.csv)")
            print("method;peaks;median_error_%;worst_error_%;worst_peak")
            for code in codes:
                errors = [(abs(area - truth[(n.upper(), name)]) / truth[(n.upper(), name)] * 100,
                           "%s %s" % (n, name))
                          for n, rows in tables[code].items() for name, area in rows
                          if (n.upper(), name) in truth and area is not None]
                worst = max(errors) if errors else (None, "")
                print(";".join([NAMES.get(code, str(code)), str(len(errors)),
                                text(import_score.median([e for e, _ in errors]), 2),
                                text(worst[0], 2), worst[1]]))
    finally:
        shutil.rmtree(folder)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("runs", help="a folder of outside chromatograms (.cdf, .csv, .txt)")
    ap.add_argument("--batch", default=shutil.which("ks600batch") or "ks600batch",
                    help="the ks600batch program")
    ap.add_argument("--methods", default="0,4", help="marking codes, the first the reference")
    args = ap.parse_args()
    batch = os.path.abspath(args.batch) if os.path.sep in args.batch else args.batch
    codes = [int(c) for c in args.methods.split(",")]
    runs = sorted(os.path.join(args.runs, n) for n in os.listdir(args.runs)
                  if n.lower().endswith(RUN_SUFFIXES))
    scratch = tempfile.mkdtemp(prefix="score_runs.")
    try:
        runs_report(batch, scratch, runs, codes)
        demo_report(batch, scratch, codes)
    except Failure as e:
        sys.stderr.write("%s\n" % e)
        return 1
    finally:
        shutil.rmtree(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
