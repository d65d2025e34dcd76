#!/usr/bin/env bash
# Two copies appending while the disk is full for one of them: the fault
# test's case, ROUNDS times over (100 unless given; 3 rounds of 300 lines
# each). Prints how many runs lost a line of the other copy.
# Usage: two_writers.sh BUILD_DIR [ROUNDS]
set -u
build=$(cd "$1" && pwd)
rounds=${2:-100}
out=$("$build/tests/core/faults_tests" --gtest_filter='*ShortWriteTakesBackOnlyItsOwnBytes*' \
  --gtest_repeat="$rounds" 2>&1)
failed=$(printf '%s\n' "$out" | grep -c 'FAILED  \] RecordsFaults.*ms)' || true)
echo "two writers, one on a full disk: $failed of $rounds runs lost or cut a line ($((rounds * 3 * 300)) good lines written)"
