#!/usr/bin/env bash
# Runs the sink test (its path the first argument) against a private
# PulseAudio server whose sink writes what it plays to a file, and stops the
# server afterwards. Exits 77 (skipped) when PulseAudio is not installed.
set -u
test=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../system/xvfb.sh"
if ! command -v pulseaudio >/dev/null; then
  # Under test.sh, which installs everything the tests need, a skip is a failure.
  [ -n "${TONVELL_NO_SKIP:-}" ] && { echo "FAIL: pulseaudio is not installed"; exit 1; }
  echo "pulseaudio is not installed: skipped"
  exit 77
fi

dir=$(mktemp -d)
pulse_pid=""
sink_copy_pid=""
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null && wait "$pulse_pid" 2>/dev/null
  [ -n "$sink_copy_pid" ] && kill "$sink_copy_pid" 2>/dev/null && wait "$sink_copy_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

start_pipe_sink "$dir" || { echo "the PulseAudio server did not start" >&2; exit 1; }
# The program picks its own queue length at the server.
unset PULSE_LATENCY_MSEC
PULSE_SERVER=$pulse_server SDL_AUDIODRIVER=pulseaudio TONVELL_SINK_RAW=$dir/sink.raw "$test"
