#!/usr/bin/env bash
# Two copies of the game started at the same instant in one folder, TRIALS
# times (45 unless given): how many trials one copy failed to start or
# sounded nothing. The trial itself is the fault test's.
# Usage: two_copies.sh BUILD_DIR [TRIALS]
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
export TONVELL_TWO_COPIES_TRIALS=${2:-45}
export TONVELL_SCALE_MP3=${TONVELL_SCALE_MP3:-$here/../../assets/scale.mp3}
"$here/../../tests/system/faults.sh" two_copies "$build/ui/Tonvell" "$build/tests/system/tonvell_xhelper" 2>/dev/null |
  grep -E '^(trial|two copies|ok|FAIL)'
