#!/usr/bin/env bash
# Takes the screenshots in docs/ of the records window after a quiz (one
# attempt right, one wrong), the About window, and the maker's note, under
# Xvfb.
# Usage: docs/make-records-screenshots.sh [build/ui/Tonvell]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tonvell=$(realpath "${1:-$here/../build/ui/Tonvell}")

. "$here/../tests/system/driver.sh"
need Xvfb xdotool import
start_display

launch

# A quiz of three: answered right (5 4 2), then once more, wrong (5 4 0).
start_quiz 3
for k in 5 4 2 5 4 0; do click_key "$k"; done
for _ in $(seq 1 200); do
  [ -f "$work/Database.txt" ] && [ "$(wc -l < "$work/Database.txt")" -ge 2 ] && break
  sleep 0.1
done

# Database -> 기록보기
open_records
sleep 0.5
import -window "$view" "$here/records-window.png"
echo "$here/records-window.png"

# Help -> Tonvell?, then the logo clicked
choose "$win" "$MENU_ABOUT"
about=$(window_named Maker)
sleep 0.5
import -window "$about" "$here/about-window.png"
echo "$here/about-window.png"
click_logo "$about"
box=$(error_box "$win")
sleep 0.5
import -window "$box" "$here/about-note.png"
echo "$here/about-note.png"
