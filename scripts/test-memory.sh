#!/usr/bin/env bash
# Runs every test program (engine, plug-ins, framework, program) built with AddressSanitizer
# and UndefinedBehaviorSanitizer, in build-asan/ (or $VOCAMIX_ASAN_BUILD_DIR): the whole
# CTest suite, so new tests join the pass without being listed here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec "$root/scripts/sanitized-tests.sh" VOCAMIX_ASAN "${VOCAMIX_ASAN_BUILD_DIR:-$root/build-asan}"
