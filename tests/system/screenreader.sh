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
for tool in Xvfb xdotool dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

xvfb_pid=""
dbus_pid=""
spi_pid=""
app_pid=""
work=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$spi_pid" ] && kill "$spi_pid" 2>/dev/null
  [ -n "$dbus_pid" ] && kill "$dbus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

. "$here/xvfb.sh"
start_xvfb || fail "no display could be started"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# A session bus of our own, and the accessibility bus on it.
export HOME=$work XDG_RUNTIME_DIR=$work
{ read -r address; read -r dbus_pid; } < <(dbus-daemon --session --fork --nopidfile \
  --print-address=1 --print-pid=1 2>/dev/null)
[ -n "$address" ] && [ -n "$dbus_pid" ] || fail "no session bus could be started"
export DBUS_SESSION_BUS_ADDRESS=$address
"$launcher" --launch-immediately >/dev/null 2>&1 &
spi_pid=$!
for _ in $(seq 1 100); do
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress \
    2>/dev/null | grep -q 'unix:' && break
  sleep 0.1
done

audio=$work/notes.raw
(cd "$work" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio \
   exec "$tonvell") &
app_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Tonvell$' >/dev/null ||
  fail "the main window did not show"

timeout 120 /usr/bin/python3 "$here/walk.py" "$work" "$audio"
