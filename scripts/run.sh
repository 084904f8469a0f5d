#!/usr/bin/env bash
# Sets up and starts the workstation on the shipped demo workplace.
# The working copy of the workplace is ~/ks600 (made once, kept afterwards).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/deps.sh"
bash "$repo/scripts/build.sh" release
bin="$repo/build/release"

place="${KS600_PLACE:-$HOME/ks600}"
if [ ! -e "$place" ]; then
  mkdir -p "$(dirname "$place")"
  cp -r "$repo/workplace" "$place"
  echo "Рабочее место создано: $place"
fi
cd "$place"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/ks600t"
fi

echo "Дисплей не найден: программа ks600t не может открыть окно."
echo "Обработка демонстрационной серии без окна (ks600batch):"
status=0
for f in DATA/*/*.hrm; do
  [ -e "$f" ] || continue
  echo "== $f"
  "$bin/ks600batch" table "$f" || status=1
done
exit $status
