#!/usr/bin/env bash
# Installs every Debian package Kestrel needs to build, run and test.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libsdl2-dev libx11-dev zlib1g-dev
  clang libfuzzer-14-dev libclang-rt-14-dev
  xvfb xauth tmux xterm x11-apps
  console-data
  libzip-dev
  man-db groff-base desktop-file-utils shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Several build trees may set up at once: wait for another install's lock.
apt=(apt-get -o DPkg::Lock::Timeout=600)
$sudo "${apt[@]}" update
$sudo "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
