#!/usr/bin/env bash
# Runs the audio tests (engine, plug-ins, program) once more, on PipeWire's PulseAudio server
# instead of the PulseAudio daemon, in the build that scripts/test-memory.sh made
# (build-asan/, or $VOCAMIX_ASAN_BUILD_DIR). It builds nothing: the same binaries meet the
# other server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_ASAN_BUILD_DIR:-$root/build-asan}
[ -f "$build/CTestTestfile.cmake" ] || { echo "no test build in $build: run scripts/test-memory.sh first" >&2; exit 1; }
"$root/scripts/install-deps.sh"
cd "$build"
VOCAMIX_SOUND_SERVER=pipewire ctest --output-on-failure --timeout 300 -L audio
