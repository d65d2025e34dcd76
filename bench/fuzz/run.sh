#!/usr/bin/env bash
# A long fuzz run of every target, from the committed corpora, with the new
# inputs kept in build-fuzz/. Prints how many inputs each target ran without
# a finding; a finding stops that target and leaves crash-* beside it.
# Usage: bench/fuzz/run.sh [SECONDS_PER_TARGET]   (default 600)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

status=0
for target in parse_int format_record records_view stats; do
  work=$PWD/build-fuzz/tests/fuzz/corpus-$target
  mkdir -p "$work"
  log=$PWD/build-fuzz/tests/fuzz/long-$target.log
  if build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$PWD"/build-fuzz/tests/fuzz/crash-"$target"- \
      "$work" "$PWD"/tests/fuzz/corpus/"$target" >"$log" 2>&1; then
    result="no finding"
  else
    result="STOPPED by a finding or an error (see $log)"
    status=1
  fi
  runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
  echo "$target: ${runs:-?} executions in ${seconds} s, $result"
done
exit $status
