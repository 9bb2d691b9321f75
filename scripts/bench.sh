#!/usr/bin/env bash
# Builds the benchmarks and runs each of them several times on Qt's offscreen platform, then
# prints one line per ratio: its name, the median over the runs, the target and whether the
# median meets it. Benchmarks never fail the build: this script exits 0 whatever they measure.
#
#   scripts/bench.sh [-r RUNS] [-b BUILD_DIR] [NAME...]     (NAME: bench_formula, bench_graph, ...)
#
# The full output of every run is kept in BUILD_DIR/bench-logs.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=3
build="$root/build"
while getopts "r:b:" opt; do
  case "$opt" in
    r) runs="$OPTARG" ;;
    b) build="$OPTARG" ;;
    *) echo "usage: $0 [-r RUNS] [-b BUILD_DIR] [NAME...]" >&2; exit 0 ;;
  esac
done
shift $((OPTIND - 1))

cmake -S "$root" -B "$build" -DZARVIK_BENCH=ON >/dev/null &&
  cmake --build "$build" -j4 >/dev/null || { echo "bench.sh: the build failed" >&2; exit 0; }

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for b in "$build"/bin/bench_*; do
    [ -x "$b" ] && [ -f "$b" ] && names+=("$(basename "$b")")
  done
fi

logs="$build/bench-logs"
mkdir -p "$logs"
verdicts="$logs/verdicts.txt"
: >"$verdicts"
export QT_QPA_PLATFORM=offscreen
for name in "${names[@]}"; do
  for ((r = 1; r <= runs; ++r)); do
    log="$logs/$name.$r.log"
    echo "== $name, run $r of $runs" >&2
    (cd "$build/bin" && "./$name" >"$log" 2>&1)
    grep '^verdict ' "$log" >>"$verdicts"
  done
done

echo
printf '%-52s %10s  %-12s %s\n' "ratio" "median" "target" "verdict"
awk '
  { name = $2; n[name]++; v[name, n[name]] = $3; op[name] = $4; t[name] = $5
    if (!(name in seen)) { seen[name] = 1; order[++count] = name } }
  END {
    for (i = 1; i <= count; ++i) {
      name = order[i]; k = n[name]
      for (a = 1; a <= k; ++a) s[a] = v[name, a]
      for (a = 1; a <= k; ++a) for (b = a + 1; b <= k; ++b) if (s[b] + 0 < s[a] + 0) { x = s[a]; s[a] = s[b]; s[b] = x }
      m = (k % 2) ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2
      met = (op[name] == "<=") ? (m <= t[name] + 0) : (m >= t[name] + 0)
      printf "%-52s %10.3g  %-12s %s\n", name, m, op[name] " " t[name], met ? "met" : "missed"
    }
  }' "$verdicts"
exit 0
