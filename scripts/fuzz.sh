#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time over its seed
# corpus. Fails on any crash, leak or time-out. FUZZ_SECONDS sets the time of the signal-file,
# formula, configuration, settings and generator-table targets (120 s), FUZZ_SECONDS_SHORT that of
# the language-file target (60 s).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
out=build-fuzz
mkdir -p "$out"
seconds=${FUZZ_SECONDS:-120}
short=${FUZZ_SECONDS_SHORT:-60}
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I.)

clang++ "${flags[@]}" tests/fuzz/wfm_fuzz.cpp views/wfm_codec.cpp -o "$out/wfm_fuzz"
# The wide forms of the array functions, each for its own instruction set (chosen at run time).
clang++ "${flags[@]}" -mavx2 -mfma -c platform/analysis/vector_math_avx2.cpp -o "$out/vector_math_avx2.o"
clang++ "${flags[@]}" -mavx512f -c platform/analysis/vector_math_avx512.cpp -o "$out/vector_math_avx512.o"
mapfile -t analysis < <(ls platform/analysis/*.cpp | grep -v vector_math_avx)
clang++ "${flags[@]}" tests/fuzz/formula_fuzz.cpp analysis/formula_compiler.cpp analysis/formula_eval.cpp \
  "${analysis[@]}" "$out/vector_math_avx2.o" "$out/vector_math_avx512.o" -lfftw3 -lsleef -o "$out/formula_fuzz"
clang++ "${flags[@]}" tests/fuzz/config_fuzz.cpp views/panel_config.cpp -o "$out/config_fuzz"
clang++ "${flags[@]}" tests/fuzz/settings_fuzz.cpp framework/settings_values.cpp platform/inifile/inifile.cpp \
  platform/sysenv/sysenv.cpp -o "$out/settings_fuzz"
clang++ "${flags[@]}" tests/fuzz/gnr_fuzz.cpp instrument/generator_file.cpp -o "$out/gnr_fuzz"
clang++ "${flags[@]}" tests/fuzz/language_fuzz.cpp platform/localize/language_texts.cpp -o "$out/language_fuzz"

for target in wfm formula config settings gnr language; do
  time=$seconds
  case $target in language) time=$short ;; esac
  # A full generator table is 8,204 bytes.
  # The language file beside the panel is about 10 KB.
  case $target in gnr) length=8300 ;; language) length=12000 ;; *) length=4096 ;; esac
  echo "== fuzzing $target for ${time}s"
  work="$out/${target}_corpus"
  mkdir -p "$work"
  # Inputs found on the way go to a scratch corpus; the committed seeds are only read.
  "$out/${target}_fuzz" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len="$length" \
    -artifact_prefix="$out/${target}-" "$work" "tests/fuzz/${target}_corpus"
done
