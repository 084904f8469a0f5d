#!/usr/bin/env bash
# Times `ks600batch table` on a series against the scripting pipeline and
# against merely reading the files, side by side in one run, on the ordinary
# file system under build/. Usage: bash bench/series/time_series.sh [COUNT]
# (default 200). Needs a release build (bash scripts/build.sh release) and
# python3 with numpy and scipy (Debian: python3-scipy).
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-200}
batch=build/release/ks600batch
py=/usr/bin/python3
[ -x "$batch" ] || { echo "no release build: bash scripts/build.sh release" >&2; exit 1; }

work=build/bench-series
rm -rf "$work"
mkdir -p "$work/home"
$py bench/series/make_series.py "$work/pristine" "$count"
names=()
for n in $(seq 1 "$count"); do names+=("DATA/B/H${n}A.hrm"); done

fresh_place() {
  rm -rf "$work/place"
  cp -r workplace "$work/place"
  mkdir -p "$work/place/DATA/B"
  cp "$work/pristine"/*.hrm "$work/place/DATA/B/"
  sync
}

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Each measurement several times, side by side, and the medians compared: the
# machine's other work moves single figures a lot.
trials=${TRIALS:-5}
reads=() fresh=() again=() script=() floor=()
for _ in $(seq 1 "$trials"); do
  fresh_place
  reads+=("$(cd "$work/place" && seconds cat "${names[@]}")")
  fresh+=("$(cd "$work/place" && HOME="$PWD/../home" seconds "../../../$batch" table "${names[@]}")")
  sync
  again+=("$(cd "$work/place" && HOME="$PWD/../home" seconds "../../../$batch" table "${names[@]}")")
  sync
  fresh_place
  script+=("$(cd "$work/place" && seconds $py ../../../bench/series/script_pipeline.py "${names[@]}")")
  sync
  fresh_place
  floor+=("$(cd "$work/place" && seconds $py ../../../bench/series/durable_floor.py "${names[@]}")")
  sync
done
read_s=$(printf '%s\n' "${reads[@]}" | median)
road_fresh=$(printf '%s\n' "${fresh[@]}" | median)
road_again=$(printf '%s\n' "${again[@]}" | median)
script_s=$(printf '%s\n' "${script[@]}" | median)
floor_s=$(printf '%s\n' "${floor[@]}" | median)

ratio() { echo "scale=2; $1 / $2" | bc; }
echo "files:                  $count (medians of $trials runs)"
echo "read the files:         ${read_s} s"
echo "scripting pipeline:     ${script_s} s"
echo "ks600batch table:       ${road_fresh} s  (script/road $(ratio "$script_s" "$road_fresh")x, road/read $(ratio "$road_fresh" "$read_s")x)"
echo "ks600batch table again: ${road_again} s  (script/road $(ratio "$script_s" "$road_again")x)"
echo "synced rewrite alone:   ${floor_s} s  (script/floor $(ratio "$script_s" "$floor_s")x, road/floor $(ratio "$road_fresh" "$floor_s")x)"
