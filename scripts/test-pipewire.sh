#!/usr/bin/env bash
# Runs the audio tests (engine, plug-ins, program) once more, on PipeWire's PulseAudio server
# instead of the PulseAudio daemon, in the sanitized build (scripts/asan-build.sh). After
# scripts/test-memory.sh it builds nothing: the same binaries meet the other server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$("$root/scripts/asan-build.sh")
cd "$build"
VOCAMIX_SOUND_SERVER=pipewire ctest --output-on-failure --timeout 300 -L audio
