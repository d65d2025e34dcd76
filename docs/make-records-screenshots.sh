#!/usr/bin/env bash
# Takes the screenshots in docs/ of the records window after a quiz (one
# attempt right, one wrong), the About window, and the maker's note, under
# Xvfb.
# Usage: docs/make-records-screenshots.sh [build/ui/Tonvell]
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
click_key() { xdotool mousemove --sync $((cx + 16 + 25 * $1)) $((cy + 171)) click 1; }

# A quiz of three: answered right (5 4 2), then once more, wrong (5 4 0).
xdotool mousemove --sync $((cx + 20)) $((cy + 54)) click 1
xdotool key End BackSpace BackSpace BackSpace
xdotool type 3
xdotool mousemove --sync $((cx + 55)) $((cy + 54)) click 1
for k in 5 4 2 5 4 0; do click_key "$k"; done
for _ in $(seq 1 200); do
  [ -f "$work/Database.txt" ] && [ "$(wc -l < "$work/Database.txt")" -ge 2 ] && break
  sleep 0.1
done

# Database -> 기록보기
xdotool windowfocus --sync "$win"
xdotool key alt
sleep 0.3
xdotool key Right Right Down Return
rec=$(timeout 20 xdotool search --sync --onlyvisible --name '^Database$' | head -1)
sleep 0.5
import -window "$rec" "$here/records-window.png"
echo "$here/records-window.png"

# Help -> Tonvell?, then the logo clicked
xdotool windowfocus --sync "$win"
xdotool key alt
sleep 0.3
xdotool key Right Right Right Down Return
about=$(timeout 20 xdotool search --sync --onlyvisible --name '^Maker$' | head -1)
sleep 0.5
import -window "$about" "$here/about-window.png"
echo "$here/about-window.png"
eval "$(xdotool getwindowgeometry --shell "$about")"
xdotool mousemove --sync $((X + 84)) $((Y + 57)) click 1
box=""
for _ in $(seq 1 100); do
  box=$(xdotool search --onlyvisible --name '^Tonvell$' | grep -v "^$win\$" | head -1) && [ -n "$box" ] && break
  sleep 0.1
done
sleep 0.5
import -window "$box" "$here/about-note.png"
echo "$here/about-note.png"
