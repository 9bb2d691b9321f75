#!/bin/sh
# Grabs every panel of the resource offscreen, in Russian and in English, into PNG files.
# Usage: scripts/ui_screenshots.sh [BUILD_DIR] [OUT_DIR]   (defaults: build, BUILD_DIR/screenshots)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-"$build/screenshots"}
case "$out" in /*) ;; *) out="$(pwd)/$out" ;; esac
cmake --build "$build" -j8 --target ui_screenshots
cd "$build/bin"
QT_QPA_PLATFORM=offscreen ./ui_screenshots "$out"
echo "screenshots in $out"
