#!/usr/bin/env bash
# Builds the engine and its plug-ins with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (or $VOCAMIX_ASAN_BUILD_DIR) and runs their tests: codec, capture and playback
# paths, capture modes on both roads, the plug-ins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_ASAN_BUILD_DIR:-$root/build-asan}
tests=(codec_aac_test log_file_test sample_ops_test
       engine_channel_test engine_noserver_test engine_device_audiotest engine_capture_test
       engine_playback_test engine_construction_test engine_stream_audiotest engine_concurrency_test
       mixer_backend_test mixer_sound_cards_test mixer_routing_test mixer_second_capture_audiotest
       capture_mode_test capture_mode_audiotest capture_mode_noplugin_audiotest
       looptap_converter_test looptap_capture_audiotest grablet_player_test grablet_capture_audiotest)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DVOCAMIX_ASAN=ON -DVOCAMIX_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" \
  --target "${tests[@]}" looptap grablet vocamix_tone_player
cd "$build"
pattern=$(IFS='|'; echo "^(${tests[*]})\$")
ctest --output-on-failure --timeout 300 -R "$pattern"
