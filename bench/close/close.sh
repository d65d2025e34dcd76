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

. "$(dirname "$0")/../../tests/system/driver.sh"
need Xvfb xdotool
newdir scratch
start_display

# Starts the program, optionally starts a quiz and clicks three keys, waits
# 1.5 s, asks the window to close and prints the milliseconds until the
# program has ended.
one() {
  local work=$scratch/run$RANDOM t0 t1
  mkdir -p "$work"
  launch "$work" 2>/dev/null
  if [ "$1" = quiz ]; then
    start_quiz "$notes"
    for k in 5 4 2; do click_key "$k"; done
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
