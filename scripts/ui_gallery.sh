#!/bin/sh
# Grabs the test panel that holds one control of every kind offscreen into a PNG, to look at.
# Usage: scripts/ui_gallery.sh [BUILD_DIR] [OUT.png]   (defaults: build, BUILD_DIR/ui_gallery.png)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
build=$(cd "$build" && pwd)
out=${2:-"$build/ui_gallery.png"}
case "$out" in /*) ;; *) out="$(pwd)/$out" ;; esac
cmake --build "$build" -j8 --target ui_gallery
QT_QPA_PLATFORM=offscreen "$build/bin/ui_gallery" "$out"
echo "gallery in $out"
