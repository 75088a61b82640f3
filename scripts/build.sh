#!/usr/bin/env bash
# Installs the dependencies and builds everything into build/ (or $VOCAMIX_BUILD_DIR).
# Extra arguments go to CMake's configure step, e.g. -DVOCAMIX_ASAN=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build" --parallel "$(nproc)"
