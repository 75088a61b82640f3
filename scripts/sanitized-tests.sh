#!/usr/bin/env bash
# Builds the tests with one sanitizer option into a build folder of its own and runs them.
#   sanitized-tests.sh <cmake option, e.g. VOCAMIX_TSAN> <build folder> [<test>...]
# Without tests named, everything is built and the whole CTest suite runs (fuzz runs aside),
# so tests added anywhere join on their own. With tests named, only those are built (with the
# plug-ins and the tone player, which the tests load or start) and run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
option=${1:?cmake option}
build=${2:?build folder}
shift 2
tests=("$@")

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja "-D$option=ON" -DVOCAMIX_BUILD_BENCHMARKS=OFF
if [ ${#tests[@]} -eq 0 ]; then
  cmake --build "$build" --parallel "$(nproc)"
  cd "$build"
  ctest --output-on-failure --timeout 300 --parallel "$(nproc)" -LE fuzz
  exit
fi
cmake --build "$build" --parallel "$(nproc)" \
  --target "${tests[@]}" looptap grablet vocamix_tone_player
cd "$build"
pattern=$(IFS='|'; echo "^(${tests[*]})\$")
ctest --output-on-failure --timeout 300 -R "$pattern"
