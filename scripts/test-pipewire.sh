#!/usr/bin/env bash
# Runs the audio tests (engine, plug-ins, program) once more, on PipeWire's PulseAudio server
# instead of the PulseAudio daemon, in the sanitized build (scripts/asan-build.sh). After
# scripts/test-memory.sh it builds nothing: the same binaries meet the other server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/asan-build.sh")
cd "$build"
# The program's held-server tests and the engine's reconnection tests on PortAudio's road are
# about the window and the engine, not about the server: the first pass runs them. So are the
# slow-start and window-call tests: to the engine there is no server at all there, only ALSA's
# plug-in reaches the test server, for a microphone.
excluded='^(program_held_server_audiotest.*|engine_(notice|reentry|teardown)_audiotest_portaudio'
excluded+='|(engine|program)_slow_start_audiotest|engine_window_calls_audiotest)$'
export VOCAMIX_SOUND_SERVER=pipewire
status=0
# The tests with servers of their own side by side, the longest first; then the tests on the
# shared server one at a time. Those record its microphone and output and judge breaks and
# levels: on PipeWire, beside another test on a busy machine, they heard breaks (a tone's share
# too low, jumps in a steady tone) and a system-sound capture failed to start.
ctest --output-on-failure --timeout 300 --parallel "$(nproc)" -L audio -LE shared_server \
  -E "$excluded" || status=$?
ctest --output-on-failure --timeout 300 -L shared_server -E "$excluded" || status=$?
exit "$status"
