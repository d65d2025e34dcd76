#!/usr/bin/env bash
# Takes the screenshots in docs/ of the main window under Xvfb: the
# one-octave and the two-octave range, each with the hand on a key.
# Usage: docs/make-screenshots.sh [build/ui/Tonvell]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tonvell=$(realpath "${1:-$here/../build/ui/Tonvell}")

work=$(mktemp -d)
app_pid=""
xvfb_pid=""
trap 'kill $app_pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
. "$here/../tests/system/xvfb.sh"
start_xvfb
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

(cd "$work" && exec "$tonvell") &
app_pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tonvell$' | head -1)

shoot() {  # shoot KEY FILE: the hand on KEY, then the window into FILE
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove --sync $((X + 4 + 25 * $1 + 12)) $((Y + HEIGHT - 201 + 71 + 30))
  # the pointer itself stays out of the picture: only the hand shows
  sleep 0.5
  import -window "$win" "$2"
  echo "$2: ${WIDTH}x${HEIGHT}"
}

shoot 4 "$here/main-one-octave.png"
# Edit -> 이계
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 58)) $((Y + 8)) click 1
sleep 0.5
xdotool key Down Down Return
sleep 0.5
shoot 11 "$here/main-two-octaves.png"
