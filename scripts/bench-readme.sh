#!/usr/bin/env bash
# Runs every benchmark program once and prints the README's "Performance" section (markdown)
# on standard output. With --update it writes the section into README.md in place of the old
# one instead.
#
#   scripts/bench-readme.sh [--update]
#
# The programs come from build/bin (or $VOCAMIX_BUILD_DIR/bin), built as they are (the default
# build type is RelWithDebInfo). Nothing is typed by hand: every figure of the section is taken
# from the programs' output in this one run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VOCAMIX_BUILD_DIR:-$root/build}/bin
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# One line per benchmark: program | heading | formatter | arguments.
# The formatter turns the program's output into markdown:
#   text       the program's own report, as it stands, in a code block
#   markdown   the program's own report, already markdown
#   gbench     a Google Benchmark program: a table of each benchmark's CPU time (the median
#              of three runs) and its counters
#   json       json_bench: QJsonDocument's time divided by ours, per document
#   window     bench_window_build: the gbench table and the description's overhead
# Add a benchmark with one more line; a Google Benchmark program needs no formatter of its own.
# A program named with a folder (bench/...) is a script of the source tree, not a built program.
benchmarks=(
  "bench_capture_playback|Engine: CPU time per 2048-frame packet (46.4 ms) of the capture and playback paths, against libavcodec called directly (goal: at most 1 % of a core, at most 10 % overhead)|text|2000"
  "bench_accompaniment_queue|Accompaniment queue: the latency, pitch and sync it holds against simulated sound-server deliveries (goal: pitch within 2 cents over every 100 ms, on one clock a rate within 0.01 %, sync within a packet)|markdown|"
  "bench_window_build|Window descriptions: building with KXmlUI::windowFromMemory against the same tree built in code (goal: at most 2x), and descriptions whose nesting or attribute count grows (goal: time in proportion to the size)|window|"
  "bench_theme_pixmaps|Themed pixmaps: cold load (decode and recolour), cached load, and a theme change over 100 cached images (decoded: images decoded in the whole run, their first load included)|gbench|"
  "bench/device_streams.sh|Device streams: whole-process CPU of 10 s of recording against the ffmpeg command line doing the same job on the same server (goal: at most 1.0x), and the program's idle CPU (goal: below 0.1 % of a core)|markdown|"
  "bench_list_views|List view: a million rows in KCommonListWidget beside QListView over QStringListModel: filling, 1000 scroll steps at 1k and 1M rows, and the most row widgets alive (row_widgets)|gbench|"
  "json_bench|JSON: QJsonDocument's CPU time divided by ours (above 1 means ours is faster; KJsonReader returns a QVariant tree, so the like-for-like read is fromJson().toVariant(), while plain fromJson stops at Qt's own compact form)|json|"
)

# Google Benchmark's JSON report (one field a line) as "name<TAB>cpu time<TAB>unit<TAB>label".
gbench_rows() {
  awk '
    function text(line) { sub(/^[^:]*: *"/, "", line); sub(/",?$/, "", line); return line }
    function number(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); return line + 0 }
    /"benchmarks": \[/ { inside = 1; next }
    !inside { next }
    /^    {/ { name = ""; cpu = ""; unit = ""; label = ""; counters = "" }
    /^      "name":/ { name = text($0); next }
    /^      "cpu_time":/ { cpu = number($0); next }
    /^      "time_unit":/ { unit = text($0); counting = 1; next }
    /^      "label":/ { label = text($0); next }
    /^      "(bytes|items)_per_second":/ { next }
    # The benchmark'"'"'s own counters follow the time unit.
    counting && /^      "[A-Za-z_]+": [-0-9.e+]+,?$/ {
      key = $1; gsub(/[":]/, "", key)
      counters = counters (counters == "" ? "" : ", ") key " " number($0)
    }
    /^    }/ {
      counting = 0
      # With repetitions, the median stands for the benchmark.
      if (name ~ /_(mean|stddev|cv)$/) next
      sub(/_median$/, "", name)
      if (counters != "") label = label (label == "" ? "" : "; ") counters
      if (name != "") printf "%s\t%s\t%s\t%s\n", name, cpu, unit, label
    }
  '
}

format_markdown() {
  cat
}

format_text() {
  echo '```'
  cat
  echo '```'
}

# A table of "name<TAB>cpu time<TAB>unit<TAB>label" rows.
rows_table() {
  echo "| benchmark | CPU time |"
  echo "|---|---|"
  awk -F'\t' '{
      label = $4 == "" ? "" : " (" $4 ")"
      unit = $3 == "us" ? "µs" : $3
      digits = $2 >= 100 ? 0 : $2 >= 10 ? 1 : 2
      printf "| `%s`%s | %.*f %s |\n", $1, label, digits, $2, unit
    }'
}

format_gbench() {
  gbench_rows | rows_table
}

format_window() {
  local rows
  rows=$(gbench_rows)
  printf '%s\n' "$rows" | rows_table
  printf '%s\n' "$rows" | awk -F'\t' '
    $1 == "WindowFromDescription" { d = $2 } $1 == "WindowInCode" { c = $2 }
    END { if (d && c) printf "\nDescription overhead: %.2fx the time of the tree built in code.\n", d / c }'
}

format_json() {
  gbench_rows | awk -F'\t' '
    { split($1, part, "/"); time[part[1], part[2]] = $2; name[part[2]] = $4; if (part[2] + 1 > n) n = part[2] + 1 }
    END {
      print "| document | read, vs `fromJson` | read, vs `fromJson().toVariant()` | write, vs `toJson` | write, vs `fromVariant().toJson()` |"
      print "|---|---|---|---|---|"
      for (i = 0; i < n; ++i) {
        ours_r = time["readTessaro", i]; ours_w = time["writeTessaro", i]
        printf "| %s | %.2f | %.2f | %.2f | %.2f |\n", name[i],
          time["readQJsonDocument", i] / ours_r, time["readQJsonDocumentToVariant", i] / ours_r,
          time["writeQJsonDocument", i] / ours_w, time["writeQJsonDocumentFromVariant", i] / ours_w
      }
    }'
}

run_benchmark() {
  local program=$1 formatter=$2 arguments=$3
  local path=$bin/$program
  [[ $program == */* ]] && path=$root/$program
  if [ ! -x "$path" ]; then
    echo "bench-readme: $path is missing; build the benchmarks first (scripts/build.sh)" >&2
    return 1
  fi
  local extra=()
  # Google Benchmark programs run each benchmark three times and report the median.
  [ "$formatter" = text ] || [ "$formatter" = markdown ] || extra=(--benchmark_format=json --benchmark_repetitions=3
    --benchmark_report_aggregates_only=true)
  # shellcheck disable=SC2086 # the arguments field holds words
  "$path" "${extra[@]}" $arguments 2>/dev/null | "format_$formatter"
}

section() {
  echo "## Performance"
  echo
  echo "Generated by \`scripts/bench-readme.sh\` from one run of the benchmark programs in"
  echo "\`build/bin\` ($(nproc) cores, $(uname -m), load average $(cut -d' ' -f1 /proc/loadavg) at the"
  echo "start, $(date -u +%Y-%m-%d)). The figures are CPU time; on a busy machine memory-bound"
  echo "work still slows down, so compare figures within one run."
  for entry in "${benchmarks[@]}"; do
    IFS='|' read -r program heading formatter arguments <<<"$entry"
    echo
    echo "### $heading"
    echo
    echo "\`$program${arguments:+ $arguments}\`:"
    echo
    run_benchmark "$program" "$formatter" "$arguments"
  done
}

if [ "${1:-}" = "--update" ]; then
  readme=$root/README.md
  generated=$(mktemp)
  trap 'rm -f "$generated"' EXIT
  section >"$generated"
  # The section runs from its heading to the next heading of the same level, or to the end.
  awk -v generated="$generated" '
    /^## Performance$/ { while ((getline line < generated) > 0) print line; skipping = 1; next }
    skipping && /^## / { skipping = 0; print "" }
    !skipping { print }
  ' "$readme" >"$readme.new"
  mv "$readme.new" "$readme"
else
  section
fi
