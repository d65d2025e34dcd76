#!/usr/bin/env bash
# Takes the screenshots in docs/ of Qt's own texts in Korean, under Xvfb: the
# count field's context menu, and the error box of an empty count field.
# Usage: docs/make-qt-korean-screenshots.sh [build/ui/Tonvell]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tonvell=$(realpath "${1:-$here/../build/ui/Tonvell}")

. "$here/../tests/system/driver.sh"
need Xvfb xdotool import
start_display

launch

# The count field's context menu, over the window, its text selected.
xdotool mousemove --sync "$count_x" "$count_y" click --repeat 2 --delay 80 1
xdotool mousemove --sync $((count_x + 2)) $((count_y + 2)) click 3
sleep 0.7
import -window root -crop "360x260+$((win_X - 10))+$((win_Y - 10))" +repage "$here/qt-korean-context-menu.png"
echo "$here/qt-korean-context-menu.png"
xdotool key Escape
sleep 0.3

# An empty count field and 시작: the error box with Qt's button.
start_quiz ""
box=$(error_box "$win" 5)
sleep 0.5
import -window "$box" "$here/qt-korean-message-box.png"
echo "$here/qt-korean-message-box.png"
