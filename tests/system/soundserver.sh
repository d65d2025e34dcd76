#!/usr/bin/env bash
# A sound server that stops answering or goes away, played against the real
# program under Xvfb with a private PulseAudio server. What is judged is
# what the player meets: the start-up box, a game that goes on and records,
# an end with exit code 0, a note that sounds again. One case per run:
#   silent_socket  at start-up the server's socket accepts and never answers
#   stopped_start  at start-up the server is stopped (SIGSTOP)
#   stopped        the server stopped during a quiz: the quiz goes on, the
#                  answers are recorded, and the window closes with the
#                  server still stopped
#   restarted      the server killed during a quiz and started again: the
#                  notes after it sound
# Usage: soundserver.sh CASE TONVELL XHELPER
set -u
case_name=$1
tonvell=$2
xhelper=$3

. "$(dirname "$0")/driver.sh"
fail_tag=$case_name
need Xvfb xdotool pulseaudio

start_display
without_session_bus
newdir server
pulse_pid=""
sink_copy_pid=""
stop_server() {
  [ -n "$pulse_pid" ] && kill -CONT "$pulse_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill -9 "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  [ -n "$sink_copy_pid" ] && kill "$sink_copy_pid" 2>/dev/null && wait "$sink_copy_pid" 2>/dev/null
  pulse_pid="" sink_copy_pid=""
  return 0
}
at_exit stop_server
export SDL_AUDIODRIVER=pulseaudio
unset PULSE_LATENCY_MSEC

# Whether the sink's file holds any sound.
sink_sounded() {
  [ -s "$server/sink.raw" ] && [ "$(tr -d '\0' <"$server/sink.raw" | head -c 1 | wc -c)" = 1 ]
}

case "$case_name" in
silent_socket)
  # Accepts every connection and never says a word.
  python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
held = []
while True:
    held.append(s.accept()[0])
' "$server/silent.sock" &
  silent_pid=$!
  at_exit kill "$silent_pid"
  for _ in $(seq 1 50); do [ -S "$server/silent.sock" ] && break; sleep 0.1; done
  newdir dir
  start "$dir" PULSE_SERVER="unix:$server/silent.sock"
  expect_failed_start "소리 서버가 응답하지 않습니다."
  ;;
stopped_start)
  start_null_sink "$server" || fail "no PulseAudio server"
  kill -STOP "$pulse_pid"
  newdir dir
  start "$dir" PULSE_SERVER="$pulse_server"
  expect_failed_start "소리 서버가 응답하지 않습니다."
  ;;
stopped)
  start_null_sink "$server" || fail "no PulseAudio server"
  export PULSE_SERVER=$pulse_server
  newdir dir
  launch "$dir" 60
  # From a fresh start the three questions are 5 4 2.
  start_quiz 3
  sleep 1.5
  kill -STOP "$pulse_pid"
  sleep 2.5
  # Answered while the server stays stopped: silent notes, every answer
  # taken, the attempt judged and recorded.
  for key in 5 4 2; do click_key "$key"; done
  expect_file "$dir/Database.txt" '5 4 2 = 5 4 2 : 1\r\n' 20
  # A click on a key with nothing open: the stream's opening waits for the
  # server off the window's thread.
  sleep 2.5
  click_key 0
  click_key 1
  close_and_expect_exit0 10
  ;;
restarted)
  start_pipe_sink "$server" || fail "no PulseAudio server"
  export PULSE_SERVER=$pulse_server
  newdir dir
  launch "$dir" 60
  start_quiz 10
  sleep 3
  kill -9 "$pulse_pid"
  wait "$pulse_pid" 2>/dev/null
  kill "$sink_copy_pid" 2>/dev/null
  wait "$sink_copy_pid" 2>/dev/null
  pulse_pid="" sink_copy_pid=""
  rm -f "$server/pulse.sock" "$server/sink.fifo" "$server/sink.raw"
  start_pipe_sink "$server" || fail "the PulseAudio server did not start again"
  # The quiz's last notes play into the new server.
  for _ in $(seq 1 100); do
    sink_sounded && break
    sleep 0.1
  done
  sink_sounded || fail "no note sounded after the server was back"
  close_and_expect_exit0 10
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "PASS: $case_name"
