#!/usr/bin/env bash
# Tonvell read by a screen reader: a private X display, a private D-Bus
# session with the accessibility bus of at-spi2-core, the program run with
# accessibility on and its notes going to SDL's disk output, and walk.py
# walking its accessible tree with pyatspi.
# Usage: screenreader.sh TONVELL
set -u
tonvell=$1
here=$(cd "$(dirname "$0")" && pwd)

launcher=""
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$f" ] && { launcher=$f; break; }
done
[ -n "$launcher" ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
. "$here/driver.sh"
need Xvfb xdotool dbus-daemon dbus-send
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

newdir work
start_display

# A session bus of our own, and the accessibility bus on it.
export HOME=$work XDG_RUNTIME_DIR=$work
{ read -r address; read -r dbus_pid; } < <(dbus-daemon --session --fork --nopidfile \
  --print-address=1 --print-pid=1 2>/dev/null)
[ -n "$address" ] && [ -n "$dbus_pid" ] || fail "no session bus could be started"
at_exit kill "$dbus_pid"
export DBUS_SESSION_BUS_ADDRESS=$address
"$launcher" --launch-immediately >/dev/null 2>&1 &
at_exit kill $!
for _ in $(seq 1 100); do
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
    2>/dev/null | grep -q 'unix:' && break
  sleep 0.1
done

audio=$work/notes.raw
start "$work" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio"
[ -n "$(main_window)" ] || fail "the main window did not show"

timeout 120 /usr/bin/python3 "$here/walk.py" "$work" "$audio"
