#!/usr/bin/env bash
# Runs the engine's and plug-ins' tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/ (or $VOCAMIX_ASAN_BUILD_DIR): codec, capture and
# playback paths, capture modes on both roads, the plug-ins.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/scripts/sanitized-tests.sh" VOCAMIX_ASAN "${VOCAMIX_ASAN_BUILD_DIR:-$root/build-asan}" \
  codec_aac_test log_file_test sample_ops_test \
  engine_channel_test engine_noserver_test engine_device_audiotest engine_capture_test \
  engine_playback_test engine_construction_test engine_stream_audiotest engine_concurrency_test \
  engine_server_loss_audiotest \
  mixer_backend_test mixer_sound_cards_test mixer_routing_test mixer_second_capture_audiotest \
  capture_mode_test capture_mode_audiotest capture_mode_noplugin_audiotest \
  looptap_converter_test looptap_capture_audiotest grablet_player_test grablet_capture_audiotest
