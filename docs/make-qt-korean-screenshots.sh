#!/usr/bin/env bash
# Takes the screenshots in docs/ of Qt's own texts in Korean, under Xvfb: the
# count field's context menu, and the error box of an empty count field.
# Usage: docs/make-qt-korean-screenshots.sh [build/ui/Tonvell]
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
eval "$(xdotool getwindowgeometry --shell "$win")"
cx=$X
cy=$((Y + HEIGHT - 201))  # the controls below the menu bar

# The count field's context menu, over the window, its text selected.
xdotool mousemove --sync $((cx + 20)) $((cy + 54)) click --repeat 2 --delay 80 1
xdotool mousemove --sync $((cx + 22)) $((cy + 56)) click 3
sleep 0.7
import -window root -crop "360x260+$((X - 10))+$((Y - 10))" +repage "$here/qt-korean-context-menu.png"
echo "$here/qt-korean-context-menu.png"
xdotool key Escape
sleep 0.3

# An empty count field and 시작: the error box with Qt's button.
xdotool mousemove --sync $((cx + 20)) $((cy + 54)) click 1
xdotool key End BackSpace BackSpace BackSpace
xdotool mousemove --sync $((cx + 55)) $((cy + 54)) click 1
box=""
for _ in $(seq 1 50); do
  box=$(xdotool search --onlyvisible --name '^Tonvell$' | grep -v "^$win\$" | head -1) && [ -n "$box" ] && break
  sleep 0.1
done
sleep 0.5
import -window "$box" "$here/qt-korean-message-box.png"
echo "$here/qt-korean-message-box.png"
