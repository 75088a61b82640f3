#!/usr/bin/env bash
# Installs every Debian package that building, running and testing vocamix needs.
# Idempotent and non-interactive: packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-scxml-dev libgl-dev
  portaudio19-dev libasound2-dev libasound2-plugins alsa-utils
  libpulse-dev pulseaudio pulseaudio-utils
  pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
  libavcodec-dev libavutil-dev libswresample-dev
  libresample1-dev
  libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick openbox libxcb1-dev libxcb-xfixes0-dev libfontconfig-dev
  fonts-wqy-microhei
  desktop-file-utils shared-mime-info xdg-utils
  clang libclang-rt-14-dev
  ffmpeg
  gdb procps
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
