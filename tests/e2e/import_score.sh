#!/usr/bin/env bash
# The scoring tool of imported chromatograms: its matching rule on made-up
# peaks (tolerance max(3 s, 1 %), nearest first, each peak once, areas
# normalised to the matched totals), then a real AIA file imported, processed
# and scored.
set -u
source "$(dirname "$0")/lib.bash"
command -v /usr/bin/python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
tool="$KS600_SOURCE_DIR/tools/import_score/import_score.py"

/usr/bin/python3 - "$tool" <<'PY' || fail=1
import os, sys
sys.dont_write_bytecode = True  # nothing written beside the tool
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import import_score as m
ok = True
def check(name, got, want):
    global ok
    if got != want:
        print("FAIL: %s: %s, expected %s" % (name, got, want))
        ok = False
# 3 s off at 100 s matches, 3.5 s does not; at 600 s 6 s (1 %) matches.
s = m.score([(100, 10), (200, 10), (600, 20)], [(103, 1), (203.5, 1), (606, 2)])
check("tolerance", (s["found"], s["missed"], s["extra"]), (2, 1, 1))
check("areas normalised", s["median_area"], 0.0)
# The nearer program peak takes the vendor peak; the other stays extra.
s = m.score([(100, 10)], [(101.5, 5), (100.5, 7)])
check("nearest first", (s["found"], s["extra"], s["median_rt"]), (1, 1, 0.5))
# Area shares 1/2, 1/2 against 1/3, 2/3: errors 33.3 % and 33.3 %.
s = m.score([(10, 1), (20, 1)], [(10, 1), (20, 2)])
check("area error", round(s["worst_area"], 1), 33.3)
sys.exit(0 if ok else 1)
PY

cp -r "$KS600_SOURCE_DIR/workplace" "$tmp/w"
cd "$tmp/w" || exit 1
"$batch" import "$KS600_SOURCE_DIR/tests/data/aia/gc-solvents.cdf" \
  "$KS600_SOURCE_DIR/tests/data/aia/gc-fid-no-table.cdf" --series s > /dev/null 2> err.txt ||
  bad "import: $(cat err.txt)"
/usr/bin/python3 "$tool" DATA/s --batch "$batch" > score.txt 2> err.txt || bad "tool: $(cat err.txt)"
[ "$(sed -n 1p score.txt)" = "file;vendor;found;missed;extra;median_area_%;worst_area_%;median_rt_s" ] ||
  bad "heading: $(sed -n 1p score.txt)"
# The solvents: all 13 vendor peaks found; the FID run has no table and no line.
sed -n 2p score.txt | grep -q "^H1a.hrm;13;13;0;" || bad "solvents: $(sed -n 2p score.txt)"
[ "$(wc -l < score.txt)" -eq 3 ] || bad "lines: $(cat score.txt)"
tail -1 score.txt | grep -q "^all;13;13;0;" || bad "sum: $(tail -1 score.txt)"

[ "$fail" -eq 0 ] && echo "import_score: ok"
exit "$fail"
