#!/usr/bin/env bash
# Tonvell read by a screen reader: a private X display, a private D-Bus
# session with the accessibility bus of at-spi2-core, the program run with
# accessibility on and its notes going to SDL's disk output, and walk.py
# walking its accessible tree with pyatspi.
# Usage: screenreader.sh TONVELL
set -u
tonvell=$1
here=$(cd "$(dirname "$0")" && pwd)

. "$here/driver.sh"
need_accessibility
need Xvfb xdotool

newdir work
start_display
start_accessibility "$work"

audio=$work/notes.raw
start "$work" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"
[ -n "$(main_window)" ] || fail "the main window did not show"

timeout 120 /usr/bin/python3 "$here/walk.py" "$work" "$audio"
