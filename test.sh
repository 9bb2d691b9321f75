#!/usr/bin/env bash
# Sets up the machine, builds the panel and runs the whole test suite.
# BUILD_DIR and CMAKE_ARGS choose another build (the sanitizer run uses them).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
build="${BUILD_DIR:-build}"
jobs="$(nproc)"
cmake -S . -B "$build" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
# The long sweeps (labels "soak" and "deep") run only when CTEST_ARGS asks for them; .ci/run does.
ctest --test-dir "$build" -j "$jobs" --output-on-failure ${CTEST_ARGS:--LE ^(soak|deep)$}
