#!/usr/bin/env bash
# Gives each parser of outside bytes a short bounded fuzzing run: the AAC packet decoder, the
# JSON reader, the text-fragment payload reader and the window loader. The fuzz targets are
# built with clang in the sanitized build folder (scripts/asan-build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/asan-build.sh" aac_decoder_fuzzer json_parser_fuzzer fragments_fuzzer xmlui_fuzzer)
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" -L fuzz
