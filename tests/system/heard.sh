#!/usr/bin/env bash
# Two quizzes as the player hears them: the real program under Xvfb plays into
# a private PulseAudio server whose sink writes what it plays to a file, and
# tonvell_heard names the notes in that file by the recording as an
# independent decoder makes it. A quiz of 5 in one octave answered once wrong
# (the questions 5 4 2 0 0, then the answers 5 4 2 0 1 as they are clicked),
# then a quiz of 3 in two octaves answered right (3 12 14, twice): every
# note whole, in order, at the recording's level. The time between the notes
# is not judged here.
# Usage: heard.sh TONVELL XHELPER HEARD SCALE_MP3
set -u
tonvell=$1
xhelper=$2
heard=$3
recording=$4

. "$(dirname "$0")/driver.sh"
need Xvfb xdotool pulseaudio sox
start_display

newdir sound
start_pipe_sink "$sound" || fail "the PulseAudio server did not start"
at_exit kill "$sink_copy_pid"
at_exit kill "$pulse_pid"
export SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=$pulse_server
# The program picks its own queue length at the server.
unset PULSE_LATENCY_MSEC

launch
start_quiz 5
for k in 5 4 2 0 1; do click_key "$k"; done
expect_file "$work/Database.txt" '5 4 2 0 0 = 5 4 2 0 1 : 0\r\n' 30
choose "$win" "$MENU_TWO_OCTAVES"
sleep 0.5
start_quiz 3
for k in 3 12 14; do click_key "$k"; done
expect_file "$work/Database.txt" '5 4 2 0 0 = 5 4 2 0 1 : 0\r\n3 12 14 = 3 12 14 : 1\r\n' 30
# The record is written when the last answer's second has been handed to the
# output; the server's queue still plays it out in real time.
sleep 1.5
close_and_expect_exit0 10
"$heard" "$sound/sink.raw" "$recording" 5 4 2 0 0 5 4 2 0 1 3 12 14 3 12 14 ||
  fail "the sink did not play the quizzes' notes as asked and answered"
echo "ok - two quizzes heard at the sink: the questions and answers whole, in order, at the recording's level"
exit 0
