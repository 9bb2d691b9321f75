#!/bin/sh
# Makes offscreen pictures of the graph control (two deep waveforms with labels, a histogram, the
# cursor styles) and of a toolbar with every item kind.
#   scripts/graph_gallery.sh [output directory]      (build directory: $BUILD, default build)
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
OUT=${1:-$BUILD/gallery}
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$BUILD" --target graph_gallery -j8
QT_QPA_PLATFORM=offscreen "$BUILD/bin/graph_gallery" "$OUT"
