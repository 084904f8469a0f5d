#!/usr/bin/env bash
# The shipped list workplace/ks.dat must describe the shipped tree as it is:
# regenerate it into a scratch file and compare byte for byte.
set -euo pipefail
src="${KS600_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

if [[ ! -f "$src/workplace/ks.dat" ]]; then
    echo "workplace/ks.dat is missing: run scripts/make_ks_dat.sh and commit it" >&2
    exit 1
fi
bash "$src/scripts/make_ks_dat.sh" "$scratch/ks.dat"
if ! cmp -s "$scratch/ks.dat" "$src/workplace/ks.dat"; then
    echo "workplace/ks.dat no longer matches workplace/: run scripts/make_ks_dat.sh and commit the list" >&2
    diff "$src/workplace/ks.dat" "$scratch/ks.dat" | tr -d '\r' >&2 || true
    exit 1
fi
echo "workplace/ks.dat matches the shipped tree"
