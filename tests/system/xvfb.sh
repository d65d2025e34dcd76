# Sourced by the scripts that run the program under Xvfb.
#
# start_xvfb: starts a private X server on a display number that Xvfb picks
# itself (so scripts running side by side never share one), waits until it
# answers, exports DISPLAY and sets xvfb_pid; the caller stops it by that pid.
# Its screen is 1024x768x24, or $xvfb_screen when that is set.
# Returns 1 when no server came up and answered (after a second try).
# The server never resets: by default it resets whenever its last client
# leaves, and drops every connection still being set up as it does, so the
# program started right after the check below could find the display closed.
start_xvfb() {
  for _ in 1 2; do
    try_xvfb && return 0
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  return 1
}
try_xvfb() {
  local displayfile display=""
  displayfile=$(mktemp)
  Xvfb -displayfd 5 -screen 0 "${xvfb_screen:-1024x768x24}" -nolisten tcp -noreset 5>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    if [ -s "$displayfile" ]; then
      display=":$(head -1 "$displayfile")"
      break
    fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$displayfile"
  [ -n "$display" ] || return 1
  for _ in $(seq 1 50); do
    if DISPLAY=$display timeout 2 xdotool getmouselocation >/dev/null 2>&1; then
      export DISPLAY=$display
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# start_pulse DIR SINK: starts a private PulseAudio server, its state and its
# socket in DIR, with the one sink that the module line SINK loads; waits
# until the socket is there and sets pulse_pid and pulse_server (the address,
# unix:DIR/...). The caller stops it by that pid. Returns 1 when no server
# came up. The server passes sound over its socket, not shared memory: with
# shared memory, a server that had a monitor recorded could stop on an
# assertion when a client that played into it went away.
start_pulse() {
  local sock=$1/pulse.sock
  HOME=$1 XDG_RUNTIME_DIR=$1 pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disallow-exit --use-pid-file=no --system=no --disable-shm=yes \
    --load="$2" \
    --load="module-native-protocol-unix socket=$sock auth-anonymous=1" >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 1 50); do
    [ -S "$sock" ] && { pulse_server=unix:$sock; return 0; }
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}

# start_null_sink DIR: start_pulse with one null sink named "bench".
start_null_sink() {
  start_pulse "$1" "module-null-sink sink_name=bench"
}

# start_pipe_sink DIR: start_pulse with one sink ("bench") that writes what it
# plays, in real time, to a pipe; a copy of the pipe goes to DIR/sink.raw
# (signed 16-bit little-endian stereo, 44100 Hz). Unlike a null sink's
# monitor, that file holds exactly what the sink played: a null sink starts a
# new stream early by rewinding what it has mixed ahead, and its monitor may
# have handed out the silence it replaces already (the start of such a note
# is missing from a recording of the monitor, though the sink played it).
# Also sets sink_copy_pid; the caller stops that process too.
start_pipe_sink() {
  mkfifo "$1/sink.fifo" || return 1
  cat "$1/sink.fifo" >"$1/sink.raw" &
  sink_copy_pid=$!
  start_pulse "$1" "module-pipe-sink sink_name=bench file=$1/sink.fifo format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes"
}
