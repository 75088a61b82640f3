#!/usr/bin/env bash
# Builds the engine and its plug-ins with ThreadSanitizer into build-tsan/ (or
# $VOCAMIX_TSAN_BUILD_DIR) and runs the tests where several threads meet: producers delivering
# while capture modes change, plug-in threads starting and stopping, the engine's locks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_TSAN_BUILD_DIR:-$root/build-tsan}
tests=(engine_concurrency_test capture_mode_test capture_mode_audiotest
       capture_mode_noplugin_audiotest looptap_converter_test looptap_capture_audiotest
       grablet_player_test grablet_capture_audiotest)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DVOCAMIX_TSAN=ON -DVOCAMIX_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" \
  --target "${tests[@]}" looptap grablet vocamix_tone_player
cd "$build"
pattern=$(IFS='|'; echo "^(${tests[*]})\$")
ctest --output-on-failure --timeout 300 -R "$pattern"
