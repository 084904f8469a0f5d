#!/usr/bin/env bash
# Sets up, builds and runs every test: core, GUI (offscreen) and end-to-end,
# in the dev build and again under the address and undefined sanitizers, then
# a short run of every fuzz target.
# Fails when a test fails or when no test ran.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo"
bash scripts/deps.sh --with-clang
export QT_QPA_PLATFORM=offscreen

# The sources keep the repository's format.
bash scripts/format.sh --check

# Each source folder includes only the folders below it.
bash scripts/check_floors.sh

bash scripts/build.sh dev
ctest --preset dev

# Sanitizers over the core, batch and end-to-end tests (the GUI is left out
# to keep the run short; it is exercised by the dev build above).
bash scripts/build.sh asan -DKS600_GUI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

# Every fuzz target over its seeds and a few seconds more.
bash scripts/fuzz_smoke.sh
