#!/usr/bin/env bash
# Installs the dependencies, builds the program with the libraries and plug-ins it loads (no
# test or benchmark: scripts/build.sh and scripts/test.sh build those), and starts vocamix
# against the desktop's sound server. Extra arguments go to vocamix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja
# The plug-ins are loaded at run time, so nothing links them into the program.
cmake --build "$build" --parallel "$(nproc)" --target vocamix looptap grablet
if [ ! -x "$build/bin/vocamix" ]; then
  echo "vocamix was not built; see the build output above" >&2
  exit 1
fi
exec "$build/bin/vocamix" "$@"
