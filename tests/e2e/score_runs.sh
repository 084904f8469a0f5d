#!/usr/bin/env bash
# The measurement driver of both automatic detectors: two real AIA runs (one
# with a vendor table, one without), each imported alone, its parameters
# proposed and scored with "Авто" and "Авто+"; the totals; the demo series
# compared between the detectors and with the generator's truth; nothing left
# in the scratch folder it made.
set -u
source "$(dirname "$0")/lib.bash"
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
tool="$KS600_SOURCE_DIR/tools/import_score/score_runs.py"

mkdir -p "$tmp/runs" "$tmp/scratch"
cp "$KS600_SOURCE_DIR/tests/data/aia/gc-solvents.cdf" \
  "$KS600_SOURCE_DIR/tests/data/aia/gc-fid-no-table.cdf" "$tmp/runs/"
TMPDIR="$tmp/scratch" python3 "$tool" "$tmp/runs" --batch "$batch" > "$tmp/out.txt" \
  2> "$tmp/err.txt" || bad "tool: $(cat "$tmp/err.txt")"
out="$tmp/out.txt"

[ "$(sed -n 1p "$out")" = "run;method;Tf;UpMin;vendor;found;missed;extra;median_area_%;worst_area_%;median_rt_s" ] ||
  bad "heading: $(sed -n 1p "$out")"
# One line per method for the run with a table, none for the other.
grep -q '^gc-solvents\.cdf;Авто;[0-9]*;[0-9.]*;13;' "$out" || bad "Авто line: $(cat "$out")"
grep -q '^gc-solvents\.cdf;Авто+;[0-9]*;[0-9.]*;13;13;0;' "$out" || bad "Авто+ line: $(cat "$out")"
grep -q '^gc-fid' "$out" && bad "a run without a table scored"
grep -q '^Авто+;1;13;13;100\.0;0;' "$out" || bad "totals: $(cat "$out")"
# The demo: the 26 peaks of the four files on both sides, and the truth.
grep -q '^demo: Авто+ against Авто$' "$out" || bad "no demo comparison"
grep -q '^all;26;;;' "$out" || bad "demo totals: $(cat "$out")"
[ "$(grep -c '^H[1-4][AB]\.hrm;[0-9]*;0;0;' "$out")" -eq 4 ] || bad "demo files: $(cat "$out")"
grep -q '^Авто+;26;' "$out" || bad "truth: $(cat "$out")"
[ -z "$(ls -A "$tmp/scratch")" ] || bad "scratch left: $(ls -A "$tmp/scratch")"
[ -z "$(find "$KS600_SOURCE_DIR/tools/import_score" -name '__pycache__')" ] || bad "bytecode beside the tool"

[ "$fail" -eq 0 ] && echo "score_runs: ok"
exit "$fail"
