#!/usr/bin/env bash
# How long the program takes to end after the window manager's close request
# (WM_DELETE_WINDOW), on a private Xvfb display with SDL's dummy sound out:
# closed while a quiz of NOTES notes sounds, three clicks made during the
# notes, against closed while idle, medians of RUNS runs each, as a ratio to
# the idle close measured in the same run.
# Usage: close.sh TONVELL XHELPER [RUNS] [NOTES]
set -euo pipefail
tonvell=$(realpath "$1")
xhelper=$(realpath "$2")
runs=${3:-7}
notes=${4:-10}

xvfb_pid=""
app_pid=""
scratch=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$(dirname "$0")/../../tests/system/xvfb.sh"
start_xvfb || { echo "no display could be started"; exit 1; }
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
unset WAYLAND_DISPLAY

# Starts the program, optionally starts a quiz and clicks three keys, waits
# 1.5 s, asks the window to close and prints the milliseconds until the
# program has ended.
one() {
  local work=$scratch/run$RANDOM win X Y WIDTH HEIGHT WINDOW SCREEN cx cy t0 t1
  mkdir -p "$work"
  # (mousemove --sync waits for the pointer to move: start each run away)
  timeout 5 xdotool mousemove 0 0
  (cd "$work" && exec "$tonvell") 2>/dev/null &
  app_pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tonvell$' | head -1)
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$win")"
  cx=$X
  cy=$((Y + HEIGHT - 201))
  if [ "$1" = quiz ]; then
    timeout 5 xdotool mousemove --sync $((cx + 20)) $((cy + 54)) click 1
    timeout 5 xdotool key End BackSpace BackSpace BackSpace
    timeout 5 xdotool type "$notes"
    timeout 5 xdotool mousemove --sync $((cx + 55)) $((cy + 54)) click 1
    for k in 5 4 2; do
      timeout 5 xdotool mousemove --sync $((cx + 16 + 25 * k)) $((cy + 171)) click 1
    done
  fi
  sleep 1.5
  t0=$(date +%s%N)
  "$xhelper" close "$win"
  wait "$app_pid" || true
  t1=$(date +%s%N)
  app_pid=""
  echo $(((t1 - t0) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

idle=()
busy=()
for _ in $(seq 1 "$runs"); do
  idle+=("$(one idle)")
  busy+=("$(one quiz)")
done
mi=$(printf '%s\n' "${idle[@]}" | median)
mb=$(printf '%s\n' "${busy[@]}" | median)
printf 'close request to exit (%d runs, medians)        time   ratio\n' "$runs"
printf 'idle window                              %8d ms   1.00x\n' "$mi"
printf 'during a quiz of %3d notes, 3 clicks     %8d ms  %6.2fx\n' "$notes" "$mb" \
  "$(awk -v a="$mb" -v b="$mi" 'BEGIN { print (b > 0 ? a / b : 0) }')"
