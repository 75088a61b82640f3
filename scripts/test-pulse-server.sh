#!/usr/bin/env bash
# Starts or stops a private sound server for the audio tests.
#   test-pulse-server.sh start|stop <runtime-dir>
# VOCAMIX_SOUND_SERVER chooses the server: "pulseaudio" (the default, the PulseAudio daemon) or
# "pipewire" (PipeWire with its PulseAudio server pipewire-pulse and the session manager
# wireplumber, on a private D-Bus session bus). Either one serves the PulseAudio protocol in
# <runtime-dir>/pulse/native, plays into the null sink "test_sink" (the default sink), and offers
# two microphones: "test_mic", a steady 880 Hz sine (the default source), and "wav_mic", which
# carries whatever is played into the sink "mic_feed".
# The sine is played into a null sink of its own and taken from its monitor: PulseAudio's sine
# source delivers in two-second blocks, a monitor at the latency its reader asks for.
# Every process started here is listed in <runtime-dir>/server.pids and stopped by "stop" (or by
# the next "start" in the same folder); nothing outside the folder is touched. Started by CTest,
# the server belongs to one CTest run at a time: a second run's "start" in the same folder fails
# (its tests on the server do not run), and its "stop" leaves the first run's server alone.
set -Eeuo pipefail
action=${1:?start or stop}
runtime=${2:?runtime folder}
server=${VOCAMIX_SOUND_SERVER:-pulseaudio}
pids=$runtime/server.pids
users=$runtime/ctest.runs

# Running and not a zombie (a killed daemon may wait a while for whoever reaps orphans).
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# Started here: runs `name` with this folder as its runtime folder. A process id that has been
# reused meanwhile, by another folder's server too, is not.
ours() {
  local pid=$1 name=$2 environment
  [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = "$name" ] || return 1
  environment=$( { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null) || return 1
  grep -qxF "XDG_RUNTIME_DIR=$runtime" <<<"$environment"
}

# Ends a process (TERM, then KILL after 5 s) if it is still one started here.
end_process() {
  local pid=$1 name=$2
  ours "$pid" "$name" || return 0
  # A test may have left it held (SIGSTOP): a held process would not see the TERM.
  kill "$pid" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
  for _ in $(seq 50); do alive "$pid" || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

stop_server() {
  if [ -f "$pids" ]; then
    # Last started first: the tone feed, the pulse server, the session manager, PipeWire, the bus.
    tac "$pids" | while read -r pid name; do end_process "$pid" "$name"; done
    rm -f "$pids"
  fi
  if [ -f "$runtime/pulse/pid" ]; then
    pid=$(cat "$runtime/pulse/pid")
    end_process "$pid" pulseaudio
    end_process "$pid" pipewire-pulse
    rm -f "$runtime/pulse/pid"
  fi
  # A server that was killed leaves its sockets behind, which slows or confuses the next start.
  rm -f "$runtime/pulse/native" "$runtime/pipewire-0" "$runtime/pipewire-0.lock" "$runtime/bus"
}

# The CTest run that started this script, as "<pid> <start time>"; nothing for a test's own
# server (started from the test program).
this_run() {
  [ "$(ps -o comm= -p "$PPID" 2>/dev/null)" = ctest ] || return 0
  echo "$PPID $(ps -o lstart= -p "$PPID" | tr -s ' ' '_')"
}

# Keeps the runs that still go on (the same process, started at the same time), less `leaving`;
# adds `joining`. Prints how many others than `joining` there are.
update_runs() {
  local leaving=$1 joining=$2 pid started others=0 kept=()
  [ -f "$users" ] && while read -r pid started; do
    [ "$pid $started" != "$leaving" ] && [ "$pid $started" != "$joining" ] || continue
    [ "$(ps -o lstart= -p "$pid" 2>/dev/null | tr -s ' ' '_')" = "$started" ] || continue
    kept+=("$pid $started")
    others=$((others + 1))
  done <"$users"
  [ -z "$joining" ] || kept+=("$joining")
  printf '%s\n' "${kept[@]}" | grep . >"$users" || rm -f "$users"
  echo "$others"
}

# Starts a program in the background with its output in the folder's log and records its id.
spawn() {
  local name=$1
  shift
  "$@" >>"$runtime/$name.log" 2>&1 &
  echo "$! $name" >>"$pids"
}

# Waits for a condition up to a generous bound of time, not of tries: on a busy machine each
# try (a pactl call, a tenth of a second of recording) takes longer, and a server and its
# session manager take seconds more to make their devices and link them.
wait_for() {
  local what=$1 deadline=$((SECONDS + 60))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "private sound server: $what did not come up in $runtime within 60 s" >&2
      return 1
    fi
    sleep 0.1
  done
}

fail() {
  trap - ERR
  echo "private sound server did not start; logs:" >&2
  tail -n 20 "$runtime"/*.log >&2 2>/dev/null || true
  stop_server
  exit 1
}

start_pulseaudio() {
  command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  cat > "$runtime/test.pa" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=test_sink rate=44100 channels=2
load-module module-null-sink sink_name=sine_feed rate=44100 channels=2
load-module module-sine sink=sine_feed frequency=880
load-module module-remap-source master=sine_feed.monitor source_name=test_mic
load-module module-null-sink sink_name=mic_feed rate=44100 channels=2
load-module module-remap-source master=mic_feed.monitor source_name=wav_mic
set-default-sink test_sink
set-default-source test_mic
PA
  # The last server's log is kept: a run that lost its server is read after the next start.
  [ ! -f "$runtime/pulse.log" ] || mv -f "$runtime/pulse.log" "$runtime/pulse.log.1"
  pulseaudio -D -n -F "$runtime/test.pa" --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=yes --log-target=file:"$runtime/pulse.log" 2>/dev/null
  wait_for "pulseaudio" pactl info || fail
}

devices_ready() {
  local sinks sources
  sinks=$(pactl list short sinks | cut -f2)
  sources=$(pactl list short sources | cut -f2)
  grep -qx test_sink <<<"$sinks" && grep -qx mic_feed <<<"$sinks" && grep -qx sine_feed <<<"$sinks" \
    && grep -qx test_mic <<<"$sources" && grep -qx wav_mic <<<"$sources"
}

# The microphone carries its tone: a tenth of a second of it holds samples other than zero.
# On PipeWire the tone comes from a separate player that starts a little after the sources.
mic_sounds() {
  local bytes
  bytes=$(timeout 3 parec --device=test_mic --raw --format=s16le --channels=1 --rate=44100 \
    --latency-msec=20 2>/dev/null | head -c 8820 | tr -d '\0' | wc -c)
  [ "$bytes" -gt 1000 ]
}

# Defaults as a session manager keeps them: they take once wireplumber has made its metadata.
defaults_set() {
  [ "$(pactl get-default-sink)" = test_sink ] && [ "$(pactl get-default-source)" = test_mic ]
}

set_defaults() {
  pactl set-default-sink test_sink || true
  pactl set-default-source test_mic || true
  defaults_set
}

start_pipewire() {
  local program
  for program in pipewire pipewire-pulse wireplumber dbus-daemon ffmpeg pacat; do
    command -v "$program" >/dev/null \
      || { echo "$program is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  done
  # Configuration and state of our own, so the user's folders are neither read nor written.
  export XDG_CONFIG_HOME=$runtime/config XDG_STATE_HOME=$runtime/state
  export PIPEWIRE_RUNTIME_DIR=$runtime
  unset PIPEWIRE_REMOTE
  rm -rf "$XDG_STATE_HOME" "$XDG_CONFIG_HOME"
  mkdir -p "$XDG_STATE_HOME" "$XDG_CONFIG_HOME/wireplumber/main.lua.d" \
    "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
  # Only the sinks and sources made below: no sound cards, cameras or Bluetooth devices.
  cat > "$XDG_CONFIG_HOME/wireplumber/main.lua.d/51-test-server.lua" <<'LUA'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
LUA
  echo "bluez_monitor.enabled = false" > "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-test-server.lua"
  rm -f "$runtime"/*.log

  spawn dbus-daemon dbus-daemon --session --address="unix:path=$runtime/bus" --nofork --nopidfile
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
  wait_for "the session bus" test -S "$runtime/bus" || fail
  spawn pipewire pipewire
  wait_for "pipewire" test -S "$runtime/pipewire-0" || fail
  spawn wireplumber wireplumber
  spawn pipewire-pulse pipewire-pulse
  wait_for "pipewire-pulse" pactl info || fail

  pactl load-module module-null-sink sink_name=test_sink rate=44100 channels=2 >/dev/null
  pactl load-module module-null-sink sink_name=sine_feed rate=44100 channels=2 >/dev/null
  pactl load-module module-remap-source master=sine_feed.monitor source_name=test_mic >/dev/null
  pactl load-module module-null-sink sink_name=mic_feed rate=44100 channels=2 >/dev/null
  pactl load-module module-remap-source master=mic_feed.monitor source_name=wav_mic >/dev/null
  # pipewire-pulse has no sine module: a tone generator plays into the sine's sink instead,
  # at the level of PulseAudio's sine (amplitude 0.5). Its long buffer keeps a busy machine
  # from making it skip, which every recording of the microphone would hear as a click.
  rm -f "$runtime/sine.fifo"
  mkfifo "$runtime/sine.fifo"
  spawn ffmpeg ffmpeg -nostdin -loglevel error -f lavfi \
    -i "aevalsrc=0.5*sin(2*PI*880*t)|0.5*sin(2*PI*880*t):s=44100" -f s16le -y "$runtime/sine.fifo"
  spawn pacat pacat --playback --raw --device=sine_feed --format=s16le --rate=44100 --channels=2 \
    --client-name=test-mic-sine --latency-msec=500 "$runtime/sine.fifo"
  wait_for "the default sink and source" set_defaults || fail
}

case "$action" in
  start)
    mkdir -p "$runtime"
    chmod 700 "$runtime"
    export XDG_RUNTIME_DIR=$runtime
    export PULSE_SERVER=unix:$runtime/pulse/native
    export PULSE_CLIENTCONFIG=$runtime/client.conf
    # Another run's tests would meet this run's on the server, and its start would end the
    # server under them.
    run=$(this_run)
    if [ -n "$run" ] && [ "$(update_runs "" "")" -gt 0 ]; then
      echo "private sound server: another test run in this build folder uses $runtime;" \
        "run one at a time" >&2
      exit 1
    fi
    [ -z "$run" ] || update_runs "" "$run" >/dev/null
    stop_server
    echo "autospawn = no" > "$runtime/client.conf"
    # A start that fails half way leaves nothing running.
    trap fail ERR
    case "$server" in
      pulseaudio) start_pulseaudio ;;
      pipewire) start_pipewire ;;
      *) echo "VOCAMIX_SOUND_SERVER must be pulseaudio or pipewire, not '$server'" >&2; exit 2 ;;
    esac
    wait_for "the test sinks and sources" devices_ready || fail
    wait_for "the microphone's tone" mic_sounds || fail
    echo "private $server sound server up in $runtime"
    ;;
  stop)
    run=$(this_run)
    if [ -n "$run" ] && [ "$(update_runs "$run" "")" -gt 0 ]; then
      echo "private sound server in $runtime kept: another test run uses it"
      exit 0
    fi
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop <runtime-dir>" >&2
    exit 2
    ;;
esac
