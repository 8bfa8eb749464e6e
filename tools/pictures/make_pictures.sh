#!/usr/bin/env bash
# Makes the README's pictures (docs/images) and the desktop icons
# (data/icons) with Kestrel itself, headless, from the bundled samples:
#   tools/pictures/make_pictures.sh [BUILD_DIR]
# BUILD_DIR holds a built kestrel (default: build). Needs Python 3 for the
# icons. Run it again after a change to the screens, the fonts or the samples.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
kestrel=$(cd "${1:-$root/build}" && pwd)/kestrel
[ -x "$kestrel" ] || { echo "no kestrel in ${1:-$root/build}; build it first (scripts/build.sh build)" >&2; exit 1; }
images=$root/docs/images
mkdir -p "$images"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The samples are drive C:, so that no path of this machine is on a screen.
shoot() { "$kestrel" --display=none --mount=C:"$root/samples" "$@"; }

# The main screen once the start-up fade is over; its logo gives the icons.
shoot --keys="wait:2000 png:$images/main-screen.png Esc" "$root/samples"
# The help panel, slid in.
shoot --keys="wait:2000 F1 wait:1500 png:$images/help-panel.png Esc" "$root/samples"
# Art in the 25-row text viewer, opened as kestrel FILE does.
shoot --keys="wait:1000 png:$images/text-viewer.png Esc wait:2000 Esc" "$root/samples/KESTREL.ANS"
# The long scroller as a miniature: 320x200 (F2 twice), 2x4 cells, the
# Reader model (F6), the fourth entry of the list.
shoot --keys="wait:2000 F2 F2 F6 Down Down Down Enter wait:2000 png:$images/graphics-viewer.png Esc wait:2000 Esc" \
  "$root/samples"
# A whole file as one picture.
"$kestrel" --render="$images/render-sunset.png" --rows=50 "$root/samples/SUNSET50.ANS"

python3 "$root/tools/pictures/icons.py" "$images/main-screen.png" "$root/data/icons"
echo "pictures in $images, icons in $root/data/icons"
