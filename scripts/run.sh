#!/usr/bin/env bash
# Installs the dependencies, builds, and starts vocamix against the desktop's sound server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
if [ ! -x "$build/bin/vocamix" ]; then
  echo "vocamix was not built: the program is not part of this build yet" >&2
  exit 1
fi
exec "$build/bin/vocamix" "$@"
