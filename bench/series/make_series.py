#!/usr/bin/env python3
"""Writes a series of chromatogram files for the timing of the headless road:
COUNT one-hour recordings at 16 Hz with 40 peaks each on a drifting baseline
with noise, gain 1, no comment and no marks."""
import sys
from pathlib import Path

import numpy as np


def recording(rng, samples, peaks):
    t = np.arange(samples, dtype=np.float64)
    v = 200.0 + 0.002 * t + rng.normal(0.0, 3.0, samples)
    for p in range(1, peaks + 1):
        at = p * samples / (peaks + 1) + rng.uniform(-200, 200)
        width = 20.0 + 2.0 * p
        height = rng.uniform(800, 12000)
        lo, hi = int(max(0, at - 8 * width)), int(min(samples, at + 8 * width))
        d = (t[lo:hi] - at) / width
        v[lo:hi] += height * np.exp(-0.5 * d * d)
    return np.clip(np.rint(v), -32768, 32767).astype("<i2")


def main():
    folder, count = Path(sys.argv[1]), int(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(7)
    samples = 60 * 60 * 16
    for n in range(1, count + 1):
        header = np.zeros(20, dtype="<i2")
        header[0] = 16  # Hz
        header[10] = 1
        header[13] = 4
        words = np.concatenate([header, recording(rng, samples, 40), np.array([500], dtype="<i2")])
        (folder / f"H{n}A.hrm").write_bytes(words.tobytes())


if __name__ == "__main__":
    main()
