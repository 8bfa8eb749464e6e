#!/usr/bin/env bash
# Installs the Debian packages Kestrel needs: `install-deps.sh view` what
# building and viewing take, `install-deps.sh` (or `all`) also what the tests,
# benchmarks and fuzzing take.
set -euo pipefail

profile=${1:-all}
view=(
  build-essential cmake pkg-config
  libpng-dev libsdl2-dev libx11-dev zlib1g-dev
  libzip-dev
  console-data
)
tests=(
  git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang
  xvfb xauth tmux xterm x11-apps
  man-db groff-base desktop-file-utils shared-mime-info
)
case "$profile" in
  view) packages=("${view[@]}") ;;
  all) packages=("${view[@]}" "${tests[@]}") ;;
  *) echo "install-deps.sh: unknown profile '$profile' (view or all)" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Several build trees may set up at once: wait for another install's lock.
apt=(apt-get -o DPkg::Lock::Timeout=600)
updated=no
install() {
  local missing=()
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$updated" = no ]; then $sudo "${apt[@]}" update; updated=yes; fi
  $sudo "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}

install "${packages[@]}"
if [ "$profile" = all ]; then
  # libFuzzer and the sanitizers' runtime come in packages named after the
  # clang release the system's clang is.
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  install "libfuzzer-$major-dev" "libclang-rt-$major-dev"
fi
