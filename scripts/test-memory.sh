#!/usr/bin/env bash
# Runs every test program (engine, plug-ins, framework, program) built with AddressSanitizer
# and UndefinedBehaviorSanitizer (scripts/asan-build.sh): the whole CTest suite but the fuzz
# runs, so new tests join the pass without being listed here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/asan-build.sh")
cd "$build"
ctest --output-on-failure --timeout 300 --parallel "$(nproc)" -LE fuzz
