#!/usr/bin/env bash
# Sets up the machine, builds the panel and opens it over the simulated module.
# Arguments go to the host program (for example --screenshot out.png).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"
cd build/bin
exec ./zarvik-host "$@"
