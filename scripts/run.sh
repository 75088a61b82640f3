#!/usr/bin/env bash
# Installs the dependencies, builds, and starts vocamix against the desktop's sound server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
if [ ! -x "$build/bin/vocamix" ]; then
  echo "vocamix was not built; see the build output above" >&2
  exit 1
fi
exec "$build/bin/vocamix" "$@"
