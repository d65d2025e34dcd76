#!/usr/bin/env bash
# Takes the screenshots in docs/ of the main window under Xvfb: the
# one-octave and the two-octave range, each with the hand on a key.
# Usage: docs/make-screenshots.sh [build/ui/Tonvell]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tonvell=$(realpath "${1:-$here/../build/ui/Tonvell}")

. "$here/../tests/system/driver.sh"
need Xvfb xdotool import
start_display

launch

shoot() {  # shoot KEY FILE: the hand on KEY, then the window into FILE
  locate "$win"
  timeout 5 xdotool mousemove --sync "$(key_x "$1")" "$(key_y 30)"
  # the pointer itself stays out of the picture: only the hand shows
  sleep 0.5
  import -window "$win" "$2"
  echo "$2: ${win_WIDTH}x${win_HEIGHT}"
}

shoot 4 "$here/main-one-octave.png"
choose "$win" "$MENU_TWO_OCTAVES"
sleep 0.5
shoot 11 "$here/main-two-octaves.png"
