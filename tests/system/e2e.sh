#!/usr/bin/env bash
# The whole program under Xvfb, played with xdotool as a person plays it:
#  1. a quiz of 3 notes answered right, with the clicks made while the notes
#     still sound (they must wait and count afterwards, in order); then
#     Database -> 기록보기 shows the attempt, and Help -> Tonvell? and a click
#     on the logo show the maker's note; every window and box carries the
#     program's icon, and only the main window asks for a taskbar entry;
#  2. the window's close box pressed (the window manager's WM_DELETE_WINDOW)
#     while a quiz of 100 notes sounds, after three clicks: the program ends
#     at once with exit code 0, and the clicks held behind the notes answer
#     nothing, so no records file is written;
#  3. a start in a directory where "scale.mp3" cannot be written: one error
#     box, then the program ends with exit code 0.
# Usage: e2e.sh TONVELL SCALE_MP3 XHELPER
set -u
tonvell=$1
recording=$2
xhelper=$3

. "$(dirname "$0")/driver.sh"
need Xvfb xdotool
start_display

# The icon a window shows in its title bar and the taskbar.
icon_of() {
  timeout 5 xprop -id "$1" _NET_WM_ICON
}
# Fails unless window $1 (named $2) shows the program's icon, the one the
# main window has had from the start.
check_icon() {
  local got
  got=$(icon_of "$1")
  case "$got" in
    "_NET_WM_ICON(CARDINAL) = "*) ;;
    *) fail "$2 has no icon" ;;
  esac
  [ "$got" = "$program_icon" ] || fail "$2 shows another icon than the main window"
}
# Fails unless window $1 (named $2) stays off the taskbar while it remains an
# ordinary window, not held above the main window.
check_off_taskbar() {
  timeout 5 xprop -id "$1" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR' ||
    fail "$2 asks for a taskbar entry of its own"
  timeout 5 xprop -id "$1" WM_TRANSIENT_FOR | grep -q 'not found' ||
    fail "$2 is held above the main window: $(timeout 5 xprop -id "$1" WM_TRANSIENT_FOR)"
}

# --- 1. a quiz of three, answered right --------------------------------------
launch
program_icon=$(icon_of "$win")
case "$program_icon" in
  "_NET_WM_ICON(CARDINAL) = "*) ;;
  *) fail "the main window has no icon" ;;
esac
timeout 5 xprop -id "$win" _NET_WM_STATE | grep -q SKIP_TASKBAR && fail "the main window skips the taskbar"
start_quiz 3
for k in 5 4 2; do click_key "$k"; done
expect_file "$work/Database.txt" '5 4 2 = 5 4 2 : 1\r\n' 15
cmp -s "$recording" "$work/scale.mp3" || fail "scale.mp3 differs from the recording"

# Database -> 기록보기 from the keyboard; the view's text read back through
# its context menu: select all (the last item: Up from the top), copy (C).
open_records || fail "the records window did not show"
check_icon "$view" "the records window"
check_off_taskbar "$view" "the records window"
window_geometry "$view" rec_
# (Each click at a new place: mousemove --sync waits for a move.)
x=$((rec_X + 200))
for keys in "Up Return" c; do
  x=$((x + 20))
  timeout 5 xdotool mousemove --sync "$x" $((rec_Y + 150)) click 3
  sleep 0.3
  timeout 5 xdotool key $keys
  sleep 0.2
done
text=$("$xhelper" clipboard)
[ "$text" = "1옥라 1옥솔 1옥미 = 1옥라 1옥솔 1옥미 : 성공" ] ||
  fail "the records window reads '$text'"

# Help -> Tonvell?, then a click on the logo: the maker's note.
choose "$win" "$MENU_ABOUT"
about=$(window_named Maker)
[ -n "$about" ] || fail "the About window did not show"
check_icon "$about" "the About window"
check_off_taskbar "$about" "the About window"
click_logo "$about"
box=$(error_box "$win") || fail "no note box"
check_icon "$box" "the note box"
read_box "$box"
case "$box_copy" in
  *"HP : 010-0000-0000"*"이름 : 홍길동"*) ;;
  *) fail "the note box reads '$box_copy'" ;;
esac

close_and_expect_exit0 10
echo "ok 1 - quiz answered right, recorded, shown by 기록보기, About note; one icon, one taskbar entry; exit code 0"

# --- 2. closed while the notes sound ------------------------------------------
launch
start_quiz 100
for k in 5 4 2; do click_key "$k"; done
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended before the close"
t0=$(date +%s%N)
"$xhelper" close "$win" || fail "could not ask the window to close"
finish 10
ms=$((($(date +%s%N) - t0) / 1000000))
[ "$rc" = 0 ] || fail "exit code $rc after closing during the notes"
# A hundred notes take a hundred seconds; the close must not wait for them
# (this is a hang guard, the time itself is reported).
[ "$ms" -lt 5000 ] || fail "the program took $ms ms to end after the close"
[ -e "$work/Database.txt" ] &&
  fail "clicks held behind the notes were answered: Database.txt holds '$(od -c "$work/Database.txt" | head -3)'"
echo "ok 2 - closed during a quiz of 100 notes after three clicks: ended in $ms ms, nothing answered, exit code 0"

# --- 3. scale.mp3 cannot be written ---------------------------------------------
newdir ro
chmod 555 "$ro"
# (root writes anywhere: then the program runs as nobody, for whom the
# directory is read-only)
player_nobody
start "$ro"
box=$(main_window)
[ -n "$box" ] || fail "no error box at start-up"
check_icon "$box" "the error box"
read_box "$box"
case "$box_copy" in
  *"Cannot create file scale.mp3."*) ;;
  *) fail "the error box reads '$box_copy'" ;;
esac
finish 10
[ "$rc" = 0 ] || fail "exit code $rc after the start-up error"
[ -e "$ro/scale.mp3" ] && fail "scale.mp3 was written"
echo "ok 3 - start-up error shown once, exit code 0"
exit 0
