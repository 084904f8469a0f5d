#!/usr/bin/env bash
# Times the start of ks600t on a copy of the shipped workplace up to its
# first shown window, against an empty Qt program built the same way, side by
# side under one virtual display. Usage: bash bench/startup/time_startup.sh
# [RUNS] (default 15). Needs a release build (bash scripts/build.sh release),
# Xvfb and xdotool.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-15}
bin=build/release
[ -x "$bin/ks600t" ] && [ -x "$bin/ks600_empty_window" ] ||
  { echo "no release build: bash scripts/build.sh release" >&2; exit 1; }
root=$PWD
work=$root/build/bench-startup
rm -rf "$work"
mkdir -p "$work/home"
cp -r workplace "$work/place"

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1280x1024x24 > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2> /dev/null' EXIT
export DISPLAY=$display
sleep 1

# Milliseconds from the launch to the program's window being shown.
shown_ms() {
  local class=$1
  shift
  local t0 t1 pid
  t0=$(date +%s%N)
  (cd "$work/place" && HOME="$work/home" exec "$@" > /dev/null 2>&1) &
  pid=$!
  # Asked again and again: xdotool's own --sync waits half a second a try.
  local until=$((t0 + 20000000000))
  until xdotool search --onlyvisible --classname "$class" > /dev/null 2>&1; do
    [ "$(date +%s%N)" -lt "$until" ] || { echo "no window of $class in 20 s" >&2; break; }
  done
  t1=$(date +%s%N)
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null || true
  echo $(((t1 - t0) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

empty=() program=()
for _ in $(seq 1 "$runs"); do
  empty+=("$(shown_ms ks600_empty_window "$root/$bin/ks600_empty_window")")
  program+=("$(shown_ms ks600t "$root/$bin/ks600t")")
done
e=$(printf '%s\n' "${empty[@]}" | median)
p=$(printf '%s\n' "${program[@]}" | median)
echo "runs: $runs (median)"
echo "empty Qt program: ${e} ms to its window"
echo "ks600t:           ${p} ms to its window ($(echo "scale=2; $p / $e" | bc)x)"
