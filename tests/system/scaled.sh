#!/usr/bin/env bash
# Every window of the real program on the commonest laptop screen (1366x768)
# at 150 % (QT_SCALE_FACTOR=1.5, as Windows scales at 144 DPI): the main
# window, the records window, the statistics window and the About window
# each open wholly on the screen, edges and all. (Xvfb has no window
# manager, so no panel takes a part of the screen and a window is its
# frame.) With TONVELL_SHOTS set to a folder, the screen with each window
# open is saved there.
# Usage: scaled.sh TONVELL
set -u
tonvell=$1

. "$(dirname "$0")/driver.sh"
need Xvfb xdotool
screen_width=1366
screen_height=768
xvfb_screen=${screen_width}x${screen_height}x24
start_display

newdir work
start "$work" QT_SCALE_FACTOR=1.5
win=$(main_window 30)
[ -n "$win" ] || fail "the main window did not show"

# Window $1 (named $2) lies within the screen.
failed=0
fits() {
  local w_X w_Y w_WIDTH w_HEIGHT
  window_geometry "$1" w_
  echo "$2: ${w_WIDTH}x${w_HEIGHT} at $w_X,$w_Y"
  if [ -n "${TONVELL_SHOTS:-}" ]; then
    sleep 1
    mkdir -p "$TONVELL_SHOTS" && import -window root "$TONVELL_SHOTS/scaled-${2// /-}.png"
  fi
  if [ "$w_X" -lt 0 ] || [ "$w_Y" -lt 0 ] || [ $((w_X + w_WIDTH)) -gt $screen_width ] ||
     [ $((w_Y + w_HEIGHT)) -gt $screen_height ]; then
    echo "FAIL: $2 does not fit the ${screen_width}x${screen_height} screen"
    failed=1
  fi
}

fits "$win" "the main window"
open_records || fail "the records window did not show"
fits "$view" "the records window"
open_stats || fail "the statistics window did not show"
fits "$stats" "the statistics window"
choose "$win" "$MENU_ABOUT"
about=$(window_named Maker)
[ -n "$about" ] || fail "the About window did not show"
fits "$about" "the About window"
exit $failed
