#!/usr/bin/env bash
# Installs the dependencies and runs every test: the whole suite built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer (the private sound server for the audio tests
# is started and stopped by CTest's fixture), the engine's and plug-ins' threaded tests built
# with gcc and ThreadSanitizer, then a short fuzzing run of each parser of outside bytes (its
# targets are built in the memory pass's folder).
#
# The suite runs once, in the sanitized build: a plain build of the same sources to run the same
# tests again would double the time (about 28 CPU-minutes to build) and catch nothing more, and
# the whole run has to fit in half an hour on a 2-core machine. scripts/build.sh makes the
# plain build for running the program and the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/test-memory.sh"
"$root/scripts/test-pipewire.sh"
"$root/scripts/test-threads.sh"
"$root/scripts/test-fuzz.sh"
