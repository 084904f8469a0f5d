#!/usr/bin/env bash
# Each folder of src/ includes headers only from itself and from the folders
# below it. The table lists, for every folder, the folders it may include;
# a folder missing from the table may include nothing but itself.
# Exit status 1 with one line per offending include. An argument names
# another source folder to check (the tests use it).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "${1:-$repo/src}"

declare -A allowed=(
  [core]=""
  [calib]="core"
  [methods]="core"
  [marking]="core calib methods"
  [quant]="core calib methods marking"
  [view]="core calib methods marking quant"
  [verify]="core calib methods marking quant view"
  [recalc]="core calib methods marking quant view"
  [protocols]="core calib methods marking quant view recalc verify"
  [results]="core calib methods marking quant view"
  [model]="core calib methods marking quant view"
  [help]="core view"
  [import]="core"
  [road]="core calib methods marking quant view verify recalc protocols results model help import"
  [batch]="core calib methods marking quant view verify recalc protocols results model help import road"
  [ui]="core calib methods marking quant view verify recalc protocols results model help import road"
  [instcheck]=""
)

status=0
for dir in */; do
  dir=${dir%/}
  if [ -z "${allowed[$dir]+set}" ]; then
    echo "src/$dir: folder missing from the table of allowed includes in scripts/check_floors.sh"
    status=1
    continue
  fi
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$rest")
    [ "$target" = "$dir" ] && continue
    case " ${allowed[$dir]} " in
      *" $target "*) ;;
      *) echo "src/$file:$line: $dir includes $target/, which is not below it"; status=1 ;;
    esac
  done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' "$dir"/* 2>/dev/null || true)
done
exit $status
