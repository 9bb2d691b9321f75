#!/usr/bin/env bash
# Installs what a fresh machine lacks to build, test and run the panel, from Debian packages
# only. Does nothing when everything is there.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  qt6-base-dev libgl-dev          # Qt 6 Widgets and PrintSupport (Qt's CMake files need the GL headers)
  libfftw3-dev                    # spectra
  libsleef-dev                    # elementary functions over arrays (formulas)
  libgtest-dev libgmock-dev       # tests
  libbenchmark-dev                # benchmarks
  clang libclang-rt-14-dev        # fuzz targets (libFuzzer)
  clang-format                    # the house style, checked by CI
  fonts-dejavu-core               # a font with Cyrillic for offscreen screenshots
  qt6-translations-l10n           # Qt's own texts (file and print dialogs) in Russian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
