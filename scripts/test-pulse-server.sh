#!/usr/bin/env bash
# Starts or stops a private PulseAudio server for the audio tests.
#   test-pulse-server.sh start|stop <runtime-dir>
# The server listens in <runtime-dir>/pulse/native, plays into the null sink "test_sink"
# (the default sink), and offers two microphones: "test_mic", a steady 880 Hz sine (the
# default source), and "wav_mic", which carries whatever is played into the sink "mic_feed".
# The sine is played into a null sink of its own and taken from its monitor: the server's
# sine source delivers in two-second blocks, a monitor at the latency its reader asks for.
set -euo pipefail
action=${1:?start or stop}
runtime=${2:?runtime folder}

# Running and not a zombie (a killed daemon may wait a while for whoever reaps orphans).
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

stop_server() {
  if [ -f "$runtime/pulse/pid" ]; then
    pid=$(cat "$runtime/pulse/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$runtime/pulse/pid"
  fi
  # A server that was killed leaves its socket behind, which slows the next start.
  rm -f "$runtime/pulse/native"
}

case "$action" in
  start)
    command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed (scripts/install-deps.sh)" >&2; exit 1; }
    mkdir -p "$runtime"
    chmod 700 "$runtime"
    stop_server
    export XDG_RUNTIME_DIR=$runtime
    export PULSE_SERVER=unix:$runtime/pulse/native
    export PULSE_CLIENTCONFIG=$runtime/client.conf
    echo "autospawn = no" > "$runtime/client.conf"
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
    pulseaudio -D -n -F "$runtime/test.pa" --exit-idle-time=-1 --disallow-exit \
      --use-pid-file=yes --log-target=file:"$runtime/pulse.log" 2>/dev/null
    for _ in $(seq 100); do
      pactl info >/dev/null 2>&1 && { echo "private sound server up in $runtime"; exit 0; }
      sleep 0.1
    done
    echo "private sound server did not start; log:" >&2
    cat "$runtime/pulse.log" >&2 || true
    exit 1
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop <runtime-dir>" >&2
    exit 2
    ;;
esac
