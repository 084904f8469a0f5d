#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target over its seed corpus
# (fuzz/corpus/<target>), then mutating for a short time. Any finding (crash,
# sanitizer report, leak, timeout, memory over the limit) fails the run; its
# input is kept in build/fuzz/findings. Without clang and libFuzzer it says so
# and passes: `bash scripts/deps.sh --with-clang` installs them.
#   KS600_FUZZ_SECONDS  mutating time per target (default 10)
#   KS600_FUZZ_JOBS     targets run at once (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${KS600_FUZZ_SECONDS:-10}"
jobs="${KS600_FUZZ_JOBS:-2}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "Фаззинг пропущен: нет clang (bash scripts/deps.sh --with-clang)"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
  'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "Фаззинг пропущен: clang без libFuzzer (bash scripts/deps.sh --with-clang)"
  exit 0
fi

bash scripts/build.sh fuzz

findings="build/fuzz/findings"
rm -rf "$findings"
mkdir -p "$findings"
targets=()
for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done

# One target: the seeds are copied, so the run adds nothing to the repository.
run_one() {
  local t="$1" corpus="$probe/$1"
  if [ ! -x "build/fuzz/$t" ]; then
    echo "$t: не собран (нет его библиотек), пропущен"
    return 0
  fi
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$t" ]; then cp fuzz/corpus/"$t"/* "$corpus"/; fi
  if build/fuzz/"$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$t-" "$corpus" >"$probe/$t.log" 2>&1; then
    echo "$t: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$probe/$t.log" | grep -Eo '[0-9]+$') прогонов, $(grep -Eo 'cov: [0-9]+' "$probe/$t.log" | tail -1)"
  else
    echo "$t: НАХОДКА"
    tail -n 60 "$probe/$t.log"
    return 1
  fi
}

running=0
bad=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || bad=$((bad + 1))
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || bad=$((bad + 1))
  running=$((running - 1))
done

[ "$bad" = 0 ] || echo "Входы находок: $findings"
echo "fuzz: $((${#targets[@]} - bad)) passed, $bad failed"
[ "$bad" = 0 ]
