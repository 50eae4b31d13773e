#!/usr/bin/env bash
# Installs, as root and idempotently, every Debian package the build, the
# tests, the benchmarks and the fuzzers need, and what the games' file
# dialogs run (zenity). Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  zlib1g-dev libdeflate-dev libboost-dev liblua5.2-dev lua5.2 libluabind-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libsdl2-mixer-dev libosmesa6-dev libgl-dev libglu1-mesa-dev mesa-common-dev
  libpng-dev libjpeg-dev libstb-dev libsquish-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-ipafont-gothic libsdl2-ttf-dev
  libsndfile1-dev libvorbis-dev libopenmpt-dev
  xvfb xauth openbox zip unzip zenity x11-utils
  clang-14 libclang-rt-14-dev
  # The tests' own file system of short names (FUSE), and the program that
  # destroys the game's window in the row of a window another program closes.
  libfuse3-dev fuse3 xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages (run as root): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
