#!/usr/bin/env bash
# Runs the tests where several threads meet, built with ThreadSanitizer, in build-tsan/ (or
# $VOCAMIX_TSAN_BUILD_DIR): producers delivering while capture modes change, plug-in threads
# starting and stopping, the engine's locks, and the device streams on both roads (the
# PortAudio road has a thread of its own for PortAudio's calls, and PortAudio and libpulse
# threads of their own behind it), and the reconnection: channels calling back from its
# notices, engines dropped while it works, what it tells, and a held server; the engine's
# decision table walked on both roads, and the window's calls made while streams are opening.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/scripts/sanitized-tests.sh" VOCAMIX_TSAN "${VOCAMIX_TSAN_BUILD_DIR:-$root/build-tsan}" \
  engine_concurrency_test engine_server_loss_audiotest capture_mode_test capture_mode_audiotest \
  capture_mode_noplugin_audiotest capture_mode_restart_audiotest looptap_converter_test \
  looptap_capture_audiotest grablet_player_test grablet_capture_audiotest \
  engine_portaudio_thread_test engine_device_audiotest_portaudio \
  engine_stream_audiotest_portaudio engine_server_loss_audiotest_portaudio \
  capture_mode_restart_audiotest_portaudio \
  engine_reentry_audiotest engine_reentry_audiotest_portaudio \
  engine_teardown_audiotest engine_teardown_audiotest_portaudio \
  engine_notice_audiotest engine_notice_audiotest_portaudio \
  engine_report_audiotest engine_report_audiotest_portaudio \
  engine_held_server_audiotest engine_held_server_audiotest_server \
  engine_table_audiotest engine_table_audiotest_portaudio engine_window_calls_audiotest
