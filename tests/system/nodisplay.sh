#!/usr/bin/env bash
# The program started where its window system cannot come up: an X display
# that is not there, no DISPLAY at all, Wayland without a compositor, a
# platform that does not exist, a frame buffer that is not there. Each time it must print one line on
# standard error that says the display could not be opened and names it,
# end with exit code 0, and leave nothing behind (no scale.mp3).
# Usage: nodisplay.sh TONVELL
set -u
tonvell=$1

. "$(dirname "$0")/driver.sh"

# A display number nobody serves.
free=""
for n in $(seq 900 999); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    free=$n
    break
  fi
done
[ -n "$free" ] || fail "no free display number"

newdir runtime
chmod 700 "$runtime"

# name | variables unset | variables set | the name the line must give
cases=(
  "X display not there||DISPLAY=:$free QT_QPA_PLATFORM=xcb|\":$free\" (xcb)"
  "no DISPLAY|DISPLAY||DISPLAY is not set (xcb)"
  "Wayland without a compositor|DISPLAY|QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=tonvell-none XDG_RUNTIME_DIR=$runtime|\"tonvell-none\" (wayland)"
  "no such platform||QT_QPA_PLATFORM=tonvell-none|platform \"tonvell-none\""
  "frame buffer not there||QT_QPA_PLATFORM=linuxfb:fb=/dev/tonvell-none|platform \"linuxfb\""
)

n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name unset set want <<<"$c"
  unsets=()
  for v in $unset; do unsets+=(-u "$v"); done
  n=$((n + 1))
  newdir work
  # shellcheck disable=SC2086
  (cd "$work" && exec env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM "${unsets[@]}" \
      SDL_AUDIODRIVER=dummy $set timeout 30 "$tonvell") >"$work.out" 2>"$work.err"
  rc=$?
  dirs+=("$work.out" "$work.err")
  [ "$rc" = 0 ] || fail "$name: exit code $rc; standard error: $(head -c 600 "$work.err")"
  [ -s "$work.out" ] && fail "$name: wrote to standard output: $(head -c 300 "$work.out")"
  lines=$(wc -l <"$work.err")
  [ "$lines" = 1 ] || fail "$name: $lines lines on standard error: $(head -c 600 "$work.err")"
  line=$(cat "$work.err")
  [ "$line" = "Tonvell: the display could not be opened: $want" ] ||
    fail "$name: standard error reads '$line'"
  left=$(ls -A "$work")
  [ -z "$left" ] || fail "$name: left behind: $left"
  echo "ok $n - $name: $line"
done
exit 0
