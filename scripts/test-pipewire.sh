#!/usr/bin/env bash
# Runs the audio tests (engine, plug-ins, program) once more, on PipeWire's PulseAudio server
# instead of the PulseAudio daemon, in the sanitized build (scripts/asan-build.sh). After
# scripts/test-memory.sh it builds nothing: the same binaries meet the other server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/asan-build.sh")
cd "$build"
# The program's held-server tests and the engine's reconnection tests on PortAudio's road are
# about the window and the engine, not about the server: the first pass runs them.
VOCAMIX_SOUND_SERVER=pipewire ctest --output-on-failure --timeout 300 -L audio \
  -E '^(program_held_server_audiotest.*|engine_(notice|reentry|teardown)_audiotest_portaudio)$'
