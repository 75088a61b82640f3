#!/usr/bin/env bash
# Whole-process CPU, on a private sound server with the 880 Hz test microphone:
#  - 10 s of microphone recorded to AAC by the engine, against the ffmpeg command line;
#  - 10 s of karaoke (microphone mixed with what the computer plays) against ffmpeg's amix;
#  - the program's idle CPU over 20 s, its window open and nothing recording, with the server
#    and while no server answers.
#   bench/device_streams.sh [build folder]      (default: build)
# Needs ffmpeg (scripts/install-deps.sh) and the targets bench_device_streams, vocamix and
# vocamix_tone_player built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runtime=$build/bench-runtime/pulse
mkdir -p "$build/bench-runtime"
work=$(mktemp -d "$build/bench-runtime/work.XXXXXX")
seconds=10
idle_seconds=20

"$root/scripts/test-pulse-server.sh" start "$runtime" >/dev/null
export XDG_RUNTIME_DIR=$runtime PULSE_SERVER=unix:$runtime/pulse/native
export PULSE_CLIENTCONFIG=$runtime/client.conf SONVIA_LOG_DIR=$work/log
tone=""
cleanup() {
  [ -n "$tone" ] && kill "$tone" 2>/dev/null
  "$root/scripts/test-pulse-server.sh" stop "$runtime" >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# User + system CPU seconds of a command (and all it waits for).
cpu() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.2f", $1 + $2 }' "$work/time"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

mic=test_mic
monitor=$(pactl get-default-sink).monitor
ffmpeg_out=(-t "$seconds" -c:a aac -aac_coder fast -b:a 24k -y)

engine_record=$(cpu "$build/bin/bench_device_streams" record "$seconds")
ffmpeg_record=$(cpu ffmpeg -nostdin -f pulse -sample_rate 44100 -channels 2 -i "$mic" \
  "${ffmpeg_out[@]}" "$work/record.aac")

# Something the computer plays, for the karaoke's accompaniment.
"$build/bin/vocamix_tone_player" 440 0.3 >/dev/null 2>&1 &
tone=$!
sleep 0.5
engine_karaoke=$(cpu "$build/bin/bench_device_streams" karaoke "$seconds")
ffmpeg_karaoke=$(cpu ffmpeg -nostdin -f pulse -sample_rate 44100 -channels 2 -i "$mic" \
  -f pulse -sample_rate 44100 -channels 2 -i "$monitor" \
  -filter_complex amix=inputs=2 "${ffmpeg_out[@]}" "$work/karaoke.aac")
kill "$tone" 2>/dev/null || true
tone=""

# The program, idle with its window open (offscreen), after it has settled: on the server,
# and waiting for a server that does not answer (nothing listens at its address).
mkdir -p "$work/home" "$work/no-server/pulse"
hz=$(getconf CLK_TCK)
share() { awk -v t="$1" -v hz="$hz" -v s="$idle_seconds" 'BEGIN { printf "%.3f", 100 * t / hz / s }'; }
# Sets idle, gui and audio for one run of the program; extra VAR=value arguments go to it.
measure_idle() {
  env HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_DATA_HOME=$work/home \
    QT_QPA_PLATFORM=offscreen "$@" "$build/bin/vocamix" >/dev/null 2>&1 &
  local program=$!
  sleep 3
  ticks() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
  gui_ticks() { awk '{ print $14 + $15 }' "/proc/$program/task/$program/stat"; }
  local before gui_before after gui_after audio_ticks
  before=$(ticks)
  gui_before=$(gui_ticks)
  sleep "$idle_seconds"
  after=$(ticks)
  gui_after=$(gui_ticks)
  kill "$program"
  wait "$program" 2>/dev/null || true
  idle=$(share $((after - before)))
  gui=$(share $((gui_after - gui_before)))
  # The process's and the thread's counters are read one after the other, a tick apart at most.
  audio_ticks=$((after - before - gui_after + gui_before))
  [ "$audio_ticks" -ge 0 ] || audio_ticks=0
  audio=$(share "$audio_ticks")
}
measure_idle
served_idle=$idle served_gui=$gui served_audio=$audio
measure_idle PULSE_SERVER="unix:$work/no-server/pulse/native"
alone_idle=$idle alone_gui=$gui alone_audio=$audio

echo "| Measure (private sound server, ${seconds} s) | vocamix engine | ffmpeg | ratio |"
echo "|---|---|---|---|"
echo "| Microphone to AAC, CPU s | $engine_record | $ffmpeg_record | $(ratio "$engine_record" "$ffmpeg_record")x |"
echo "| Karaoke (mic + system sound) to AAC, CPU s | $engine_karaoke | $ffmpeg_karaoke | $(ratio "$engine_karaoke" "$ffmpeg_karaoke")x |"
echo
echo "| Program idle, window open, ${idle_seconds} s, % of one core | server answering | no server answering |"
echo "|---|---|---|"
echo "| vocamix, whole process | $served_idle | $alone_idle |"
echo "| of which the GUI thread | $served_gui | $alone_gui |"
echo "| of which the other threads (audio) | $served_audio | $alone_audio |"
