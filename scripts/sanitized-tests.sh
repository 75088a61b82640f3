#!/usr/bin/env bash
# Builds the tests with one sanitizer option into a build folder of its own and runs them.
#   sanitized-tests.sh <cmake option, e.g. VOCAMIX_TSAN> <build folder> [<test>...]
# Without tests named, everything is built and the whole CTest suite runs (fuzz runs aside),
# so tests added anywhere join on their own. With tests named, only the programs they run are
# built (with the plug-ins and the tone player, which the tests load or start), and those tests
# run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
option=${1:?cmake option}
build=${2:?build folder}
shift 2
mkdir -p "$build"
build=$(cd "$build" && pwd)
tests=("$@")

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja "-D$option=ON" -DVOCAMIX_BUILD_BENCHMARKS=OFF
if [ ${#tests[@]} -eq 0 ]; then
  cmake --build "$build" --parallel "$(nproc)"
  cd "$build"
  ctest --output-on-failure --timeout 300 --parallel "$(nproc)" -LE fuzz
  exit
fi
# A CTest pattern that matches exactly the tests named.
anyOf() { (IFS='|'; echo "^($*)\$"); }
pattern=$(anyOf "${tests[@]}")
# A test may run another test's program: a road's variant (name_portaudio, name_server) runs
# the program of its plain name. (CTest cannot say which program before it is built.)
listing=$(ctest --test-dir "$build" -N -R "$pattern")
programs=()
for test in "${tests[@]}"; do
  grep -q "^ *Test *#[0-9]*: $test\$" <<<"$listing" || { echo "no test named $test" >&2; exit 1; }
  program=${test%_portaudio}
  programs+=("${program%_server}")
done
mapfile -t programs < <(printf '%s\n' "${programs[@]}" | sort -u)
cmake --build "$build" --parallel "$(nproc)" \
  --target "${programs[@]}" looptap grablet vocamix_tone_player
cd "$build"
# Side by side, but the tests on PortAudio's road one at a time, after the others: under
# ThreadSanitizer PortAudio takes seconds to start, and two of those starts at once on a
# two-core machine outlast what an opening waits for. The server-loss test joins them: it
# times the engine's calls after each kill against a one-second bound, and side by side
# under ThreadSanitizer an opening on the restarted server outlasts it. (Two at a time, even
# with the teardown and device tests kept apart, failed 3 runs of 4 on a busy two-core machine:
# an engine's start failed, a stream's state call overran its bound, and once the recording
# did not come back within a minute of a kill.)
alone=()
for test in "${tests[@]}"; do
  if [[ $test == *_portaudio || $test == engine_server_loss_audiotest ]]; then alone+=("$test"); fi
done
status=0
ctest --output-on-failure --timeout 300 --parallel "$(nproc)" -R "$pattern" -E "$(anyOf "${alone[@]}")" \
  || status=$?
if [ ${#alone[@]} -gt 0 ]; then
  ctest --output-on-failure --timeout 300 -R "$(anyOf "${alone[@]}")" || status=$?
fi
exit "$status"
