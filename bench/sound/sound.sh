#!/usr/bin/env bash
# The sound benchmarks on a private Xvfb and a private PulseAudio server with
# a null sink, each program against a bare SDL2 program in the same run:
#   clicks  click on a key -> first frame at the sink, warm (0.5 s after the
#           last sound) and after idle (4 s after it), medians, as ratios to
#           the bare program that keeps its output running (512 frames);
#           the bare program that opens its output on the click is shown too
#   idle    processor time of the program and of the sound server over 20 s,
#           from 5 s after the last sound, in % of one core
#   breaks  200 notes (a quiz of 100 and its replay) with both cores loaded
#           by two busy processes (BUSY=N: N of them), as a sink that writes
#           what it plays to a file played them: notes with a gap
#   rhythm  quizzes of 5 notes, each after a quiet spell of 3 s, then
#           quizzes started right behind a note (a key clicked, then 시작
#           at once), at the same sink: the gaps between the starts of the
#           notes, the first gap of each quiz apart from the later ones
# With VOICE=N (1 바이올린, 2 플루트, 3 목소리, 4 순음, 5 섞어서) each Tonvell
# picks that voice (Edit -> 음색, by the pointer) once started, so that
# everything is measured after a voice switch. The clicks are timed to the
# first frame that is not digital silence: the piano's slots begin with the
# room's sound, the other voices' with silence before their onset (about
# 315 ms in slot 1, the key clicked), which is to be taken off their figure.
# BARE_SDL and TONVELL name other builds of the bare program and of the game
# (bench/windows/wine.sh gives the Windows ones); a program whose name ends
# in .exe runs under Wine.
# Usage: sound.sh BUILD_DIR [PARTS] [LABEL=TONVELL ...]
#   PARTS: comma-separated from clicks,idle,breaks,rhythm (default all)
#   LABEL=TONVELL: further builds of the program to measure beside
#   BUILD_DIR's (for instance an older one, to compare in the same run)
set -euo pipefail
build=$(realpath "$1")
parts=${2:-clicks,idle,breaks,rhythm}
shift $(( $# >= 2 ? 2 : $# ))
here=$(cd "$(dirname "$0")" && pwd)
bare=${BARE_SDL:-$build/bench/sound/bench_sound_bare_sdl}
watch=$build/bench/sound/bench_sound_watch
breaks=$build/bench/sound/bench_sound_breaks
warm_clicks=${WARM_CLICKS:-15}
idle_clicks=${IDLE_CLICKS:-9}
notes=${NOTES:-100}
busy=${BUSY:-2}

programs=("Tonvell=${TONVELL:-$build/ui/Tonvell}" "$@")

xvfb_pid=""
pulse_pid=""
pipe_pid=""
sink_copy_pid=""
app_pid=""
load_pids=()
scratch=$(mktemp -d)
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; done
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  [ -n "$pipe_pid" ] && kill "$pipe_pid" 2>/dev/null
  [ -n "$sink_copy_pid" ] && kill "$sink_copy_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$here/../../tests/system/xvfb.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

start_null_sink "$scratch" || { echo "no PulseAudio server" >&2; exit 1; }
export PULSE_SERVER=$pulse_server SDL_AUDIODRIVER=pulseaudio

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# Processor time of every thread of a process so far, in ns (the scheduler's
# own count: the 10 ms ticks of /proc/PID/stat are too coarse for an idle
# program).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d", n}'; }

# start NAME PATH: starts a program in its own directory; sets app_pid and
# the place to click (kx, ky).
start() {
  local dir=$scratch/run.$1 X Y WIDTH HEIGHT WINDOW SCREEN win
  rm -rf "$dir"; mkdir -p "$dir"
  (
    cd "$dir"
    case $2 in
      # (Wine hands the environment on: SDL there has no "pulseaudio"
      # driver, and reaches the server through Wine's WASAPI output.)
      *.exe) exec env -u SDL_AUDIODRIVER wine "$2" ${3:+"$3"} ;;
      *) exec "$2" ${3:+"$3"} ;;
    esac
  ) >/dev/null 2>&1 &
  app_pid=$!
  if [ "$1" = bare ] || [ "$1" = bare-ondemand ]; then
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Bare SDL$' | head -1)
  else
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tonvell$' | head -1)
  fi
  eval "$(timeout 5 xdotool getwindowgeometry --shell "$win")"
  # A key of the keyboard (the bottom 120 pixels of the window), or the
  # middle of the bare window.
  kx=$((X + 4 + 25 + 12))
  ky=$((Y + HEIGHT - 40))
  sleep 1
  if [ -n "${VOICE:-}" ] && [ "$1" != bare ] && [ "$1" != bare-ondemand ]; then
    # Edit, then 음색, then the voice's row (the menus as NanumGothic lays
    # them out at 96 dpi).
    local rows=(98 120 142 164 186 210)
    timeout 5 xdotool mousemove --sync $((X + 50)) $((Y + 8)) click 1; sleep 0.4
    timeout 5 xdotool mousemove --sync $((X + 77)) $((Y + 98)); sleep 0.2
    timeout 5 xdotool mousemove --sync $((X + 82)) $((Y + 98)) click 1; sleep 0.4
    timeout 5 xdotool mousemove --sync $((X + 202)) $((Y + ${rows[$VOICE]})) click 1; sleep 1
  fi
}
stop() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

declare -A warm cold idle_app idle_server broken
run_clicks() {
  local name=$1 out
  out=$("$watch" bench.monitor "$kx" "$ky" "$warm_clicks" 500 | tail -1)
  warm[$name]=$(echo "$out" | sed 's/.*median_ms=\([0-9.-]*\).*/\1/')
  out=$("$watch" bench.monitor "$kx" "$ky" "$idle_clicks" 4000 | tail -1)
  cold[$name]=$(echo "$out" | sed 's/.*median_ms=\([0-9.-]*\).*/\1/')
}
run_idle() {
  local name=$1 a0 s0 a1 s1
  "$watch" bench.monitor "$kx" "$ky" 1 500 >/dev/null
  "$watch" bench.monitor "$kx" "$ky" 0 5000 >/dev/null
  a0=$(cpu_ns "$app_pid"); s0=$(cpu_ns "$pulse_pid")
  sleep 20
  a1=$(cpu_ns "$app_pid"); s1=$(cpu_ns "$pulse_pid")
  kill -0 "$pulse_pid" 2>/dev/null || { echo "the sound server has stopped" >&2; exit 1; }
  idle_app[$name]=$(awk -v d=$((a1 - a0)) 'BEGIN {printf "%.3f", d / 1e9 / 20 * 100}')
  idle_server[$name]=$(awk -v d=$((s1 - s0)) 'BEGIN {printf "%.3f", d / 1e9 / 20 * 100}')
}
run_breaks() {
  local name=$1 cap=$scratch/capture.raw last=-1 now=0 result from
  # The recording this program wrote out: an older build may carry another.
  local own=$scratch/run.$name/scale.mp3
  # This program's part of what the sink has played.
  from=$(( $(stat -c %s "$pipe_dir/sink.raw") / 4 * 4 ))
  part() { tail -c +$((from + 1)) "$pipe_dir/sink.raw" >"$cap"; }
  # The count field, then 시작, then 다시듣기 (which waits behind the quiz).
  local cy=$((ky + 40 - 201))
  timeout 5 xdotool mousemove --sync $((kx - 37 + 8 + 12)) $((cy + 44 + 10)) click 1
  timeout 5 xdotool key End BackSpace BackSpace BackSpace
  timeout 5 xdotool type "$notes"
  timeout 5 xdotool mousemove --sync $((kx - 37 + 38 + 17)) $((cy + 44 + 10)) click 1
  timeout 5 xdotool mousemove --sync $((kx - 37 + 88 + 30)) $((cy + 44 + 10)) click 1
  # Until no note has come for 10 s.
  while :; do
    sleep 10
    part
    now=$("$breaks" "$cap" "$own" | grep "^notes=" | sed 's/notes=\([0-9]*\).*/\1/')
    [ "$now" = "$last" ] && break
    last=$now
  done
  part
  result=$("$breaks" "$cap" "$own" $((2 * notes)))
  echo "$result" | sed "s/^/  $name: /"
  broken[$name]=$(echo "$result" | grep "^notes=" | sed 's/notes=[0-9]* whole=\([0-9]*\).*/\1/')
  rm -f "$cap"
}

declare -A rhythm_quiet rhythm_warm
run_rhythm() {
  local name=$1 cap=$scratch/capture.raw from result
  local own=$scratch/run.$name/scale.mp3
  local cy=$((ky + 40 - 201))
  count5() {
    timeout 5 xdotool mousemove --sync $((kx - 37 + 8 + 12)) $((cy + 44 + 10)) click 1
    timeout 5 xdotool key End BackSpace BackSpace BackSpace
    timeout 5 xdotool type 5
  }
  press_start() {
    timeout 5 xdotool mousemove --sync $((kx - 37 + 38 + 17)) $((cy + 44 + 10)) click 1
  }
  part() { tail -c +$((from + 1)) "$pipe_dir/sink.raw" >"$cap"; }
  # After a quiet spell: a fresh stream for the quiz's first note.
  from=$(( $(stat -c %s "$pipe_dir/sink.raw") / 4 * 4 ))
  for _ in 1 2 3 4; do
    sleep 3
    count5
    press_start
    sleep 6
  done
  sleep 2
  part
  result=$("$breaks" "$cap" "$own" 20 | tail -1)
  rhythm_quiet[$name]=$result
  # Right behind a note: a key, and 시작 at once (held behind the key's note).
  from=$(( $(stat -c %s "$pipe_dir/sink.raw") / 4 * 4 ))
  for _ in 1 2 3 4; do
    count5
    sleep 3
    # Both clicks in one go: 시작 comes while the key's note sounds.
    timeout 5 xdotool mousemove --sync "$kx" "$ky" click 1 \
      mousemove --sync $((kx - 37 + 38 + 17)) $((cy + 44 + 10)) click 1
    sleep 7
  done
  sleep 2
  part
  result=$("$breaks" "$cap" "$own" 24 | tail -1)
  rhythm_warm[$name]=$result
  rm -f "$cap"
}

has() { [[ ",$parts," == *",$1,"* ]]; }

if has clicks; then
  for kind in bare bare-ondemand; do
    mode=warm; [ $kind = bare-ondemand ] && mode=ondemand
    start $kind "$bare" "$mode"
    run_clicks $kind
    stop
  done
fi
for entry in "${programs[@]}"; do
  name=${entry%%=*}
  path=${entry#*=}
  start "$name" "$path"
  has clicks && run_clicks "$name"
  has idle && run_idle "$name"
  stop
done
# at_pipe_sink DIR RUN: RUN for each program (started, then stopped) at a
# private server whose sink writes what it plays to DIR/sink.raw (pipe_dir):
# a null sink's monitor can miss the start of a note on a new stream (the
# sink rewinds the silence it mixed ahead, which the monitor handed out
# already), which would count as a break that no listener heard.
at_pipe_sink() {
  local null_pid=$pulse_pid null_server=$pulse_server entry name path
  pipe_dir=$1
  mkdir -p "$pipe_dir"
  start_pipe_sink "$pipe_dir" || { echo "no PulseAudio server" >&2; exit 1; }
  pipe_pid=$pulse_pid
  export PULSE_SERVER=$pulse_server
  for entry in "${programs[@]}"; do
    name=${entry%%=*}
    path=${entry#*=}
    start "$name" "$path"
    "$2" "$name"
    stop
  done
  kill "$pipe_pid" "$sink_copy_pid" 2>/dev/null || true
  pulse_pid=$null_pid pulse_server=$null_server sink_copy_pid=""
  export PULSE_SERVER=$pulse_server
}
if has breaks; then
  echo "Notes with $busy busy processes beside:"
  for _ in $(seq 1 "$busy"); do (while :; do :; done) & load_pids+=($!); done
  at_pipe_sink "$scratch/pipe" run_breaks
  for p in "${load_pids[@]}"; do kill "$p" 2>/dev/null; done
  load_pids=()
fi
if has rhythm; then
  at_pipe_sink "$scratch/pipe-rhythm" run_rhythm
fi

echo
if has clicks; then
  base=${warm[bare]}
  echo "Click on a key -> first frame at the sink (medians; ratio to the bare SDL2 program, output running, 512 frames):"
  printf '  %-24s %10s %7s %12s %7s\n' program warm ratio "after idle" ratio
  for name in bare bare-ondemand "${programs[@]%%=*}"; do
    printf '  %-24s %8.1fms %6sx %10.1fms %6sx\n' "$name" "${warm[$name]}" \
      "$(ratio "${warm[$name]}" "$base")" "${cold[$name]}" "$(ratio "${cold[$name]}" "$base")"
  done
fi
if has idle; then
  echo "Idle, 20 s from 5 s after the last sound (% of one core):"
  for name in "${programs[@]%%=*}"; do
    printf '  %-24s program %5.2f%%  sound server %5.2f%%  together %5.2f%%\n' "$name" \
      "${idle_app[$name]}" "${idle_server[$name]}" \
      "$(awk -v a="${idle_app[$name]}" -v b="${idle_server[$name]}" 'BEGIN {printf "%.3f", a + b}')"
  done
fi
if has breaks; then
  echo "Notes whole out of $((2 * notes)), $busy busy processes beside:"
  for name in "${programs[@]%%=*}"; do
    printf '  %-24s %s\n' "$name" "${broken[$name]}"
  done
fi
if has rhythm; then
  echo "Gaps between note starts at the sink, ms, min/median/max (count); 1000 is the beat:"
  for name in "${programs[@]%%=*}"; do
    printf '  %-24s after quiet: %s\n' "$name" "${rhythm_quiet[$name]}"
    printf '  %-24s right behind a note: %s\n' "" "${rhythm_warm[$name]}"
  done
fi
