#!/usr/bin/env bash
# Installs the dependencies and runs every test: the whole suite built with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer (the private sound server for the audio tests
# is started and stopped by CTest's fixture), the audio tests of that build that are about the
# server again on PipeWire, the engine's and plug-ins' threaded tests built with gcc and
# ThreadSanitizer, then a short fuzzing run of each parser of outside bytes (its targets are
# built in the memory pass's folder).
#
# Every pass runs, whatever became of the ones before: a failure in one hides nothing of the
# others. The run ends with the failed tests and their first failure lines, then one line per
# pass (passed or failed, and its time), and exits non-zero if any pass failed. Each pass's
# whole output is kept in build-logs/.
#
# The suite runs once, in the sanitized build: a plain build of the same sources to run the same
# tests again would double the time (about 28 CPU-minutes to build) and catch nothing more, and
# the whole run has to fit in half an hour on a 2-core machine. scripts/build.sh makes the
# plain build for running the program and the benchmarks.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
logs=${VOCAMIX_TEST_LOG_DIR:-$root/build-logs}
mkdir -p "$logs"

"$root/scripts/install-deps.sh" || exit

passes=(memory pipewire threads fuzz)
declare -A result seconds

# The failed tests of a pass's output (ctest's closing list), each with the first lines of its
# failure: the first failed assertion, sanitizer report or timeout in its output.
failure_lines() {
  local log=$1
  # (No apostrophes in the comments below: the program is quoted with them.)
  awk '
    # A status line of ctest; with --output-on-failure the output of a failed test follows.
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      name = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
      status = $0; sub(/.*\*\*\*/, "", status); sub(/ +[0-9.]+ sec$/, "", status)
      current = /\*\*\*/ ? name : ""
      if (current != "") { order[++count] = current; how[current] = status }
      next
    }
    /^ +Start +[0-9]+: / { next }
    /^The following tests FAILED:/ || /^[0-9]+% tests passed/ { current = ""; next }
    current == "" { next }
    /^\[ RUN      \] / { running[current] = $0 }
    /^\[       OK \] / { running[current] = "" }
    /\[  FAILED  \] [A-Za-z_0-9\/]+\.[A-Za-z_0-9\/]+/ && !/ms\)$/ && !seen[current, $0]++ {
      cases[current] = cases[current] "    " $0 "\n"
    }
    # The first report: a failed assertion (its next lines say what was expected), a
    # sanitizer report, a call that hangs, or a program that ended abnormally.
    !started[current] && /(: Failure$|ERROR: [A-Za-z]+Sanitizer|WARNING: ThreadSanitizer|runtime error:|did not return|hangs|Segmentation fault|Aborted|terminate called)/ {
      started[current] = 1
    }
    started[current] && shown[current] < 8 {
      first[current] = first[current] "    " $0 "\n"; shown[current]++
      if (/\[  FAILED  \]/) shown[current] = 8
    }
    END {
      for (i = 1; i <= count; i++) {
        t = order[i]
        printf "  %s (%s)\n%s%s", t, how[t], cases[t], first[t]
        # A test that hung or crashed: the case it was in.
        if (first[t] == "" && running[t] != "") printf "    ended in: %s\n", running[t]
      }
    }
  ' "$log"
}

duration() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

for pass in "${passes[@]}"; do
  log=$logs/test-$pass.log
  echo "==== $pass pass (scripts/test-$pass.sh; output in $log)"
  start=$SECONDS
  "$root/scripts/test-$pass.sh" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  seconds[$pass]=$((SECONDS - start))
  if [ "$status" -eq 0 ]; then result[$pass]=passed; else result[$pass]=failed; fi
done

failed=0
echo
for pass in "${passes[@]}"; do
  [ "${result[$pass]}" = failed ] || continue
  failed=1
  log=$logs/test-$pass.log
  details=$(failure_lines "$log")
  echo "---- $pass pass failed: $log"
  if [ -n "$details" ]; then
    echo "$details"
  else
    # No test failed: the build or the set-up did. The first failed build step, or else the
    # last lines, say why.
    if grep -q '^FAILED: ' "$log"; then
      grep -m1 -A14 '^FAILED: ' "$log" | sed 's/^/    /'
    else
      tail -n 15 "$log" | sed 's/^/    /'
    fi
  fi
done
echo "==== summary"
for pass in "${passes[@]}"; do
  printf '%-9s %-7s %s\n' "$pass" "${result[$pass]}" "$(duration "${seconds[$pass]}")"
done
total=0
for pass in "${passes[@]}"; do total=$((total + seconds[$pass])); done
printf '%-9s %-7s %s\n' all "$([ $failed -eq 0 ] && echo passed || echo failed)" "$(duration $total)"
exit $failed
