#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test (the private sound server for the
# audio tests is started and stopped by CTest's fixture), then the engine's and plug-ins' tests
# again under the address and thread sanitizers, then a short fuzzing run of each parser of
# outside bytes (clang).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "$@"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
# The engine and plug-in tests once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the threaded ones under ThreadSanitizer.
"$root/scripts/test-memory.sh"
"$root/scripts/test-threads.sh"
# The parsers of outside bytes get a short fuzzing run each.
"$root/scripts/test-fuzz.sh"
