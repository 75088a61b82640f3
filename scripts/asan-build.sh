#!/usr/bin/env bash
# Builds into build-asan/ (or $VOCAMIX_ASAN_BUILD_DIR) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer: the given targets, or everything. The fuzz targets live in the
# same folder, so the memory pass and the fuzz pass compile the framework once between them;
# clang also compiles the test programs in about half gcc's time.
#   asan-build.sh [<target>...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOCAMIX_ASAN_BUILD_DIR:-$root/build-asan}

"$root/scripts/install-deps.sh" >&2
# A folder configured earlier with another compiler keeps it: start that one afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVOCAMIX_ASAN=ON -DVOCAMIX_FUZZERS=ON \
  -DVOCAMIX_BUILD_BENCHMARKS=OFF >&2
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}" >&2
echo "$build"
