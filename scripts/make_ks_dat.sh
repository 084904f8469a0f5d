#!/usr/bin/env bash
# Writes the installation list workplace/ks.dat from the shipped tree under
# workplace/, with the real sizes, for the installed-files checker.
#   scripts/make_ks_dat.sh [output [tree]]
# (defaults: workplace/ks.dat describing workplace/)
# Run it after adding, removing or changing files under workplace/; the test
# e2e.ks_dat fails while the list and the tree disagree.
#
# Files the workstation rewrites in normal use (settings written at close,
# archives, calibrations, methods, databases, counters, table and passport
# texts, every chromatogram under DATA) get the condition "-": present, size
# not compared. Every other file must keep its exact size (condition "1").
# The files are those git tracks or would add (ignored files and names
# beginning with "." are left out); without git the whole tree is listed.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$repo/workplace/ks.dat}"
tree="${2:-$repo/workplace}"
exec /usr/bin/python3 - "$tree" "$out" <<'PY'
import os
import subprocess
import sys

root, out = sys.argv[1], sys.argv[2]

REWRITTEN_NAMES = {
    # settings folder
    "part", "pictfms", "metod", "treat.dat", "pics", "stt.dat", "grad.dat", "z",
    "mod.dat", "klimat.dat", "rsv.dat", "regim.dat", "base.dat",
    # program folder
    "tabl.txt", "arc.txt", "tablr.txt", "pasp.txt", "paspo.txt", "poverka",
    "komp.dat", "mask.dat",
    # template folder counters
    "npict", "prot.dat", "protex.dat",
}
REWRITTEN_EXTENSIONS = {".trp", ".grd", ".bak", ".db", ".hrm"}
NAME_FIELD = 13   # columns 1 .. 13; the size takes 14 .. 21
SIZE_FIELD = 8


def listed_files():
    try:
        text = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others",
             "--exclude-standard", "--", "."],
            check=True, capture_output=True).stdout
        paths = {os.path.normpath(p.decode()) for p in text.split(b"\0") if p}
    except (OSError, subprocess.CalledProcessError):
        paths = set()
        for folder, _, names in os.walk(root):
            for name in names:
                paths.add(os.path.relpath(os.path.join(folder, name), root))
    result = []
    for rel in paths:
        parts = rel.split(os.sep)
        if rel == "ks.dat" or any(p.startswith(".") for p in parts):
            continue
        if os.path.isfile(os.path.join(root, rel)):  # deleted but still in the index
            result.append(rel)
    return result


def condition(rel):
    parts = rel.split(os.sep)
    name = parts[-1].lower()
    if parts[0] == "DATA" and len(parts) > 1:
        return "-"
    if name in REWRITTEN_NAMES or os.path.splitext(name)[1] in REWRITTEN_EXTENSIONS:
        return "-"
    return "1"


def cp1251(text):
    try:
        return text.encode("cp1251")
    except UnicodeEncodeError:
        return None


problems = []
by_folder = {}
for rel in listed_files():
    folder, name = os.path.split(rel)
    by_folder.setdefault(folder, []).append(name)

lines = []
for folder in sorted(by_folder, key=lambda f: (f != "", f)):
    entries = []
    for name in sorted(by_folder[folder]):
        rel = os.path.join(folder, name)
        size = os.path.getsize(os.path.join(root, rel))
        encoded = cp1251(name)
        digits = str(size).encode()
        # The name ends at its first blank, which must stand before the size digits.
        room = NAME_FIELD if len(digits) < SIZE_FIELD else NAME_FIELD - 1
        if encoded is None or b" " in encoded or b"\\" in encoded or len(encoded) > room \
                or len(digits) > SIZE_FIELD:
            problems.append(rel)
            continue
        entries.append(encoded.ljust(NAME_FIELD) + digits.rjust(SIZE_FIELD) + b" "
                       + condition(rel).encode())
    if not entries:
        continue
    if folder:
        line = cp1251("\\" + folder.replace(os.sep, "\\"))
        if line is None or len(line) > 127:
            problems.extend(os.path.join(folder, n) for n in by_folder[folder])
            continue
        lines.append(line)
    lines.extend(entries)

for rel in sorted(problems):
    print("make_ks_dat: left out of the list (its name must be CP1251 without blanks and "
          "end before column 14, its size below 10^8 bytes): workplace/" + rel, file=sys.stderr)

data = b"".join(line + b"\r\n" for line in lines)
scratch = out + ".new"
with open(scratch, "wb") as f:
    f.write(data)
os.replace(scratch, out)

PY
