#!/usr/bin/env bash
# The Windows build under Wine, against baselines cross-built the same way
# and run under the same Wine, on a private Xvfb and a private PulseAudio
# server (Wine's WASAPI output reaches it through winepulse):
#   startup  exec -> the first window mapped, the game's program folder as
#            installed against the bare Qt window in the same folder:
#            warm (the Wine server already running) and cold (started with
#            it), medians, as ratios
#   clicks, breaks, rhythm
#            bench/sound/sound.sh's, with the Windows game and the Windows
#            bare SDL2 program (click -> first frame at the sink; notes
#            whole of 200 with both cores loaded; the gaps between notes)
# The watchers are the Linux ones of BUILD_DIR. The program folder is
# installed afresh from WINDOWS_BUILD_DIR (packaging/windows/make-installer.sh
# makes that build), and the baselines are built there if need be.
# Usage: wine.sh BUILD_DIR WINDOWS_BUILD_DIR [PARTS] [RUNS]
#   PARTS: comma-separated from startup,clicks,breaks,rhythm (default all)
#   RUNS: start-ups of each program, warm (default 15; a third as many cold)
set -euo pipefail
build=$(realpath "$1")
windows=$(realpath "$2")
parts=${3:-startup,clicks,breaks,rhythm}
runs=${4:-15}
here=$(cd "$(dirname "$0")" && pwd)
has() { [[ ",$parts," == *",$1,"* ]]; }

cmake --build "$windows" --target Tonvell tonvell-launcher bench_wine_bare_sdl \
  bench_wine_bare_window >/dev/null

scratch=$(mktemp -d)
xvfb_pid=""
pulse_pid=""
cleanup() {
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The program folder as installed, with the baselines beside the game (they
# take the same DLLs and plugins).
app=$scratch/app
cmake --install "$windows" --prefix "$app" >/dev/null
cp "$windows/bench/windows/bench_wine_bare_sdl.exe" "$windows/bench/windows/bench_wine_bare_window.exe" "$app/"

export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
. "$here/../../tests/system/xvfb.sh"
start_xvfb
timeout 300 wineboot -i >/dev/null 2>&1
timeout 120 wineserver -w

if has startup; then
  watch=$build/bench/startup/bench_startup_watch
  wine=$(command -v wine)
  median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
  field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
  declare -A warm cold
  run_dir=$scratch/run.startup
  mkdir -p "$run_dir"
  one() { (cd "$run_dir" && SDL_AUDIODRIVER=dummy "$watch" 700 "$wine" "$app/$1") | field map_ms; }
  # Warm: a Wine server kept running between the starts, as after the
  # first program of a session.
  wineserver -p
  for _ in $(seq 1 "$runs"); do
    for exe in bench_wine_bare_window.exe Tonvell.exe; do
      warm[$exe]+="$(one $exe) "
    done
  done
  wineserver -k; timeout 30 wineserver -w 2>/dev/null || true
  # Cold: each start brings the Wine server up.
  for _ in $(seq 1 $(( (runs + 2) / 3 ))); do
    for exe in bench_wine_bare_window.exe Tonvell.exe; do
      cold[$exe]+="$(one $exe) "
      wineserver -k 2>/dev/null || true; timeout 30 wineserver -w 2>/dev/null || true
    done
  done
  med() { echo "$1" | tr ' ' '\n' | grep . | median; }
  echo "Start -> first window mapped under Wine, ms (medians; ratio to the bare Qt window):"
  printf '  %-26s %10s %7s %10s %7s\n' program warm ratio cold ratio
  bw=$(med "${warm[bench_wine_bare_window.exe]}") bc=$(med "${cold[bench_wine_bare_window.exe]}")
  for exe in bench_wine_bare_window.exe Tonvell.exe; do
    w=$(med "${warm[$exe]}") c=$(med "${cold[$exe]}")
    printf '  %-26s %8.1fms %6.2fx %8.1fms %6.2fx\n' "$exe" "$w" \
      "$(awk -v a="$w" -v b="$bw" 'BEGIN {print a / b}')" "$c" \
      "$(awk -v a="$c" -v b="$bc" 'BEGIN {print a / b}')"
  done
  echo
fi

sound=""
for p in clicks breaks rhythm; do has $p && sound="$sound,$p"; done
if [ -n "$sound" ]; then
  # sound.sh starts a display of its own: the Wine server (and Wine's
  # desktop process on this display) starts again with its first program.
  wineserver -k 2>/dev/null || true; timeout 30 wineserver -w 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null; xvfb_pid=""
  BARE_SDL=$app/bench_wine_bare_sdl.exe TONVELL=$app/Tonvell.exe \
    "$here/../sound/sound.sh" "$build" "${sound#,}"
fi
