#!/usr/bin/env python3
"""The scripting pipeline the headless road is timed against: for every file
given, read the recording, decimate it, find the peaks, integrate them by
trapezoids over a straight baseline between their bases and write a text
table beside the file ("<name>.txt")."""
import sys
from pathlib import Path

import numpy as np
from scipy.signal import find_peaks


def process(path, width=8):
    words = np.fromfile(path, dtype="<i2")
    comment, marks = int(words[14]), int(words[18])
    samples = words[20:len(words) - comment - 3 * marks - 1].astype(np.float64)
    n = len(samples) // width
    signal = samples[: n * width].reshape(n, width).mean(axis=1)
    dt = width / float(words[0])
    found, props = find_peaks(signal, prominence=50.0)
    rows = []
    for k, p in enumerate(found):
        lo, hi = props["left_bases"][k], props["right_bases"][k]
        seg = signal[lo : hi + 1]
        base = np.linspace(seg[0], seg[-1], len(seg))
        area = np.trapz(seg - base, dx=dt)
        rows.append((k + 1, p * dt / 60.0, signal[p] - base[p - lo], area))
    total = sum(r[3] for r in rows) or 1.0
    with open(path.with_suffix(".txt"), "w") as out:
        out.write("  N   t,min      h        S        %\n")
        for n_, t, h, s in rows:
            out.write(f"{n_:3d} {t:7.3f} {h:9.1f} {s:10.2f} {100.0 * s / total:7.3f}\n")


def main():
    for name in sys.argv[1:]:
        process(Path(name))


if __name__ == "__main__":
    main()
