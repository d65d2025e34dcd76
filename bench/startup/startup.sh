#!/usr/bin/env bash
# Start-up of Tonvell against a bare Qt window, on a private Xvfb display:
# time from exec to the first window mapped and resident memory after it
# settles, medians of RUNS interleaved runs, each as a ratio to the bare
# window measured in the same run. Then where Tonvell's start-up time goes.
# With pulseaudio installed, Tonvell is also measured on a private PulseAudio
# server with a null output (the real sound path), else on SDL's dummy
# output only.
# Peak resident memory (VmHWM) is shown beside the settled figure.
# Everything runs with a private session bus (where dbus-daemon is there),
# as in every desktop session: Qt and SDL both look for it at start. The
# bare window and Tonvell are then measured again with no session bus named,
# as on a headless machine: looking for one there makes libdbus fork a
# helper to start one, which SDL's start waits for inside the opening of the
# sound output (Qt's looks in a thread of its own).
# Usage: startup.sh BUILD_DIR [RUNS] [LABEL=TONVELL ...]
#   LABEL=TONVELL: further builds of the program, measured on the same
#   output as BUILD_DIR's (for instance an older one, to compare in one run)
set -euo pipefail
build=$(realpath "$1")
runs=${2:-15}
shift $(( $# >= 2 ? 2 : $# ))
declare -A extra
extras=""
for entry in "$@"; do
  extra[${entry%%=*}]=${entry#*=}
  extras="$extras ${entry%%=*}"
done
tonvell=$build/ui/Tonvell
bare=$build/bench/startup/bench_startup_bare
watch=$build/bench/startup/bench_startup_watch
parts=$build/bench/startup/bench_startup_parts
settle=700

xvfb_pid=""
pulse_pid=""
bus_pid=""
scratch=$(mktemp -d)
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$(dirname "$0")/../../tests/system/xvfb.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$scratch
unset WAYLAND_DISPLAY

pulse=""
if command -v pulseaudio >/dev/null; then
  start_null_sink "$scratch" && pulse=$pulse_server
fi

# The session bus.
bus=""
if command -v dbus-daemon >/dev/null; then
  { read -r bus; read -r bus_pid; } < <(dbus-daemon --session --fork --nopidfile \
    --print-address=1 --print-pid=1 2>/dev/null) || true
fi

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }

declare -A map rss hwm cpu
kinds="bare dummy"
[ -n "$pulse" ] && kinds="$kinds pulse"
kinds="$kinds$extras"
if [ -n "$bus" ]; then
  kinds="$kinds nobus-bare"
  [ -n "$pulse" ] && kinds="$kinds nobus-pulse"
fi
for kind in $kinds; do map[$kind]=""; rss[$kind]=""; hwm[$kind]=""; cpu[$kind]=""; done

cd "$scratch"
for _ in $(seq 1 "$runs"); do
  for kind in $kinds; do
    if [ -n "$bus" ] && [[ $kind != nobus-* ]]; then
      export DBUS_SESSION_BUS_ADDRESS=$bus
    else
      unset DBUS_SESSION_BUS_ADDRESS
    fi
    case $kind in
      bare|nobus-bare) out=$("$watch" $settle "$bare") ;;
      dummy) out=$(SDL_AUDIODRIVER=dummy "$watch" $settle "$tonvell") ;;
      pulse|nobus-pulse) out=$(SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=$pulse "$watch" $settle "$tonvell") ;;
      *) if [ -n "$pulse" ]; then
           out=$(SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=$pulse "$watch" $settle "${extra[$kind]}")
         else
           out=$(SDL_AUDIODRIVER=dummy "$watch" $settle "${extra[$kind]}")
         fi ;;
    esac
    map[$kind]+="$(echo "$out" | field map_ms) "
    rss[$kind]+="$(echo "$out" | field rss_kb) "
    hwm[$kind]+="$(echo "$out" | field hwm_kb) "
    cpu[$kind]+="$(echo "$out" | field cpu_ms) "
  done
done

med() { echo "$1" | tr ' ' '\n' | grep . | median; }
printf '%-28s %10s %7s %10s %7s %10s %7s %10s %7s\n' "program ($runs runs, medians)" "to window" "ratio" \
  "cpu time" "ratio" "resident" "ratio" "peak" "ratio"
for kind in $kinds; do
  m=$(med "${map[$kind]}")
  c=$(med "${cpu[$kind]}")
  r=$(med "${rss[$kind]}")
  h=$(med "${hwm[$kind]}")
  # Each against the bare window measured as it was.
  base=bare
  case $kind in nobus-*) base=nobus-bare ;; esac
  bare_map=$(med "${map[$base]}")
  bare_rss=$(med "${rss[$base]}")
  bare_cpu=$(med "${cpu[$base]}")
  bare_hwm=$(med "${hwm[$base]}")
  case $kind in
    bare) name="bare Qt window" ;;
    dummy) name="Tonvell, dummy sound out" ;;
    pulse) name="Tonvell, PulseAudio null" ;;
    nobus-bare) echo "No session bus named:"; name="bare Qt window" ;;
    nobus-pulse) name="Tonvell, PulseAudio null" ;;
    *) name="$kind" ;;
  esac
  printf '%-28s %8.1fms %6.2fx %8.1fms %6.2fx %8.1fMB %6.2fx %8.1fMB %6.2fx\n' "$name" \
    "$m" "$(echo "$m $bare_map" | awk '{print $1/$2}')" \
    "$c" "$(echo "$c $bare_cpu" | awk '{print $1/$2}')" \
    "$(echo "$r" | awk '{print $1/1024}')" "$(echo "$r $bare_rss" | awk '{print $1/$2}')" \
    "$(echo "$h" | awk '{print $1/1024}')" "$(echo "$h $bare_hwm" | awk '{print $1/$2}')"
done

echo
echo "Tonvell's start-up, step by step (dummy sound out, medians):"
declare -A step
if [ -n "$bus" ]; then export DBUS_SESSION_BUS_ADDRESS=$bus; else unset DBUS_SESSION_BUS_ADDRESS; fi
names="app qt_ko extract sdl decoder output form show"
for s in $names; do step[$s]=""; done
for _ in $(seq 1 "$runs"); do
  out=$(SDL_AUDIODRIVER=dummy "$parts")
  for s in $names; do step[$s]+="$(echo "$out" | field ${s}_ms) "; done
done
for s in $names; do
  case $s in
    app) label="application object" ;;
    qt_ko) label="Qt's Korean texts" ;;
    extract) label="write scale.mp3" ;;
    sdl) label="load SDL" ;;
    decoder) label="open the decoder" ;;
    output) label="open the output" ;;
    form) label="build main window" ;;
    show) label="show until exposed" ;;
  esac
  printf '  %-22s %7.1f ms\n' "$label" "$(med "${step[$s]}")"
done
