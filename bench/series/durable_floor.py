#!/usr/bin/env python3
"""The least a program that keeps the analyst's files safe must do on a first
run over a series: every chromatogram replaced by a new version of the same
size, each written to a scratch file, synced and renamed over the old one,
four at a time, and the folder synced once at the end. No processing at
all: what is left is the disk's own cost, the floor of a fresh run."""
import os
import sys
import threading
from pathlib import Path


def replace(paths):
    for path in paths:
        data = path.read_bytes()
        scratch = path.with_name(path.name + ".floor")
        fd = os.open(scratch, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            os.write(fd, data)
            os.fsync(fd)
        finally:
            os.close(fd)
        os.replace(scratch, path)


def main():
    paths = [Path(p) for p in sys.argv[1:]]
    threads = [threading.Thread(target=replace, args=(paths[k::4],)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for folder in {p.parent for p in paths}:
        fd = os.open(folder, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)


if __name__ == "__main__":
    main()
