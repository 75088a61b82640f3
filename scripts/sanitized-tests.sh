#!/usr/bin/env bash
# Builds the given tests with one sanitizer option into a build folder of its own and runs them.
#   sanitized-tests.sh <cmake option, e.g. VOCAMIX_TSAN> <build folder> <test>...
# The plug-ins and the tone player are built too: the tests load or start them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
option=${1:?cmake option}
build=${2:?build folder}
shift 2
tests=("$@")

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja "-D$option=ON" -DVOCAMIX_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" \
  --target "${tests[@]}" looptap grablet vocamix_tone_player
cd "$build"
pattern=$(IFS='|'; echo "^(${tests[*]})\$")
ctest --output-on-failure --timeout 300 -R "$pattern"
