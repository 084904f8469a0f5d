#!/usr/bin/env bash
# Installs the Debian packages the workstation needs to build, run and test.
# Idempotent: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev libgl1-mesa-dev libjpeg-dev libgif-dev libfreetype-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils fonts-liberation2 qt6-translations-l10n imagemagick
  adwaita-icon-theme
  libnetcdf-dev python3-scipy libzip-dev libpugixml-dev
)
# libFuzzer comes with the runtimes, which clang only recommends.
if [ "${1:-}" = "--with-clang" ]; then packages+=(clang libclang-rt-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
echo "Устанавливаются пакеты: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
