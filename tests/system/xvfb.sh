# Sourced by the scripts that run the program under Xvfb.
#
# start_xvfb: starts a private X server on a display number that Xvfb picks
# itself (so scripts running side by side never share one), waits until it
# answers, exports DISPLAY and sets xvfb_pid; the caller stops it by that pid.
# Returns 1 when no server came up.
start_xvfb() {
  local displayfile display=""
  displayfile=$(mktemp)
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$displayfile" >/dev/null 2>&1 &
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
    DISPLAY=$display timeout 2 xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
  export DISPLAY=$display
}

# start_null_sink DIR: starts a private PulseAudio server, its state in DIR,
# with one null sink named "bench" and a socket in DIR; waits until the socket
# is there and sets pulse_pid and pulse_server (the address, unix:DIR/...).
# The caller stops it by that pid. Returns 1 when no server came up.
start_null_sink() {
  local sock=$1/pulse.sock
  HOME=$1 XDG_RUNTIME_DIR=$1 pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disallow-exit --use-pid-file=no --system=no \
    --load="module-null-sink sink_name=bench" \
    --load="module-native-protocol-unix socket=$sock auth-anonymous=1" >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 1 50); do
    [ -S "$sock" ] && { pulse_server=unix:$sock; return 0; }
    sleep 0.1
  done
  return 1
}
