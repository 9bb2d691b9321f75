#!/usr/bin/env bash
# Formats the C++ sources with the house style (.clang-format), or with --check lists the files
# that differ from it and fails. The generated resource headers are left as the generator writes them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup.sh installs it)"; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v -x -e 'ui/gp.h' -e 'ui/callbacks.h')
if [ "${1:-}" = "--check" ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format "$f" | cmp -s - "$f"; then echo "not formatted: $f"; bad=1; fi
  done
  [ "$bad" = 0 ] && echo "format: ${#files[@]} files as the house style has them"
  exit "$bad"
fi
clang-format -i "${files[@]}"
