#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $VOCAMIX_FUZZ_BUILD_DIR) and gives
# each a short bounded run: the AAC packet decoder, the JSON reader, the text-fragment
# payload reader and the window loader, the places where bytes from outside are parsed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_FUZZ_BUILD_DIR:-$root/build-fuzz}
"$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVOCAMIX_FUZZERS=ON \
  -DVOCAMIX_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" \
  --target aac_decoder_fuzzer json_parser_fuzzer fragments_fuzzer xmlui_fuzzer
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" -L fuzz
