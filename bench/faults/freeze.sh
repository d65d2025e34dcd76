#!/usr/bin/env bash
# Freezes while the sound server misbehaves, timed from outside. Each
# program on a private Xvfb and a private PulseAudio server:
#   start   the server stopped (SIGSTOP) at start-up: seconds to the first
#           window (the main window or the start-up box)
#   click   the server stopped while the game is idle, a key clicked, and
#           at once the window asked to close: seconds from the close
#           request to the program's end (a window busy with the server
#           answers the request only when it is free again; 60 at most)
#   quiz    the same, with the server stopped 1.5 s into a quiz of 5 notes
#           and the close asked 1 s later
# Usage: freeze.sh BUILD_DIR [LABEL=TONVELL ...]
set -euo pipefail
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
xhelper=$build/tests/system/tonvell_xhelper
programs=("Tonvell=$build/ui/Tonvell" "$@")

xvfb_pid=""
pulse_pid=""
app_pid=""
scratch=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && { kill -CONT "$pulse_pid"; kill "$pulse_pid"; } 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$here/../../tests/system/xvfb.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=pulseaudio
unset WAYLAND_DISPLAY PULSE_LATENCY_MSEC
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.1f", b - a}'; }

server() {
  [ -n "$pulse_pid" ] && { kill -CONT "$pulse_pid"; kill "$pulse_pid"; wait "$pulse_pid"; } 2>/dev/null
  rm -rf "$scratch/pulse"; mkdir -p "$scratch/pulse"
  start_null_sink "$scratch/pulse" || { echo "no PulseAudio server" >&2; exit 1; }
  export PULSE_SERVER=$pulse_server
}
# launch PATH: the program in a fresh folder, up to its first window; sets
# app_pid, win and the places to click.
launch() {
  rm -rf "$scratch/run"; mkdir -p "$scratch/run"
  (cd "$scratch/run" && exec "$1") >/dev/null 2>&1 &
  app_pid=$!
  win=$(timeout 90 xdotool search --sync --onlyvisible --name '^Tonvell$' | head -1)
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$win")"
  kx=$((X + 4 + 25 * 5 + 12)); ky=$((Y + HEIGHT - 40))
  cy=$((Y + HEIGHT - 201))
}
end_program() {
  kill -9 "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
declare -A r_start r_click r_quiz
# close_time: the window asked to close; seconds until the program ended.
close_time() {
  local t0
  t0=$(now)
  "$xhelper" close "$win" >/dev/null 2>&1 || true
  for _ in $(seq 1 600); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then echo ">60"; else since "$t0"; fi
}
for entry in "${programs[@]}"; do
  name=${entry%%=*} path=${entry#*=}

  server; kill -STOP "$pulse_pid"
  t0=$(now); launch "$path"; r_start[$name]=$(since "$t0")
  end_program

  server; launch "$path"; sleep 3; kill -STOP "$pulse_pid"
  timeout 5 xdotool mousemove --sync "$kx" "$ky" click 1
  sleep 0.2
  r_click[$name]=$(close_time)
  end_program

  server; launch "$path"; sleep 3
  timeout 5 xdotool mousemove --sync $((X + 8 + 12)) $((cy + 44 + 10)) click 1
  timeout 5 xdotool key End BackSpace BackSpace BackSpace
  timeout 5 xdotool type 5
  timeout 5 xdotool mousemove --sync $((X + 38 + 17)) $((cy + 44 + 10)) click 1
  sleep 1.5; kill -STOP "$pulse_pid"; sleep 1
  r_quiz[$name]=$(close_time)
  end_program
done

echo "Sound server stopped (SIGSTOP):"
printf '  %-20s %18s %26s %26s\n' program "start -> window (s)" "idle click, close -> end (s)" "in a quiz, close -> end (s)"
for name in "${programs[@]%%=*}"; do
  printf '  %-20s %18s %26s %26s\n' "$name" "${r_start[$name]}" "${r_click[$name]}" "${r_quiz[$name]}"
done
