#!/usr/bin/env bash
# Installs what is missing, builds Tonvell and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The same suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer: any report, a leak included, fails its test. Leaks inside system
# libraries are listed in tests/sanitizer/lsan.supp.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
# No session bus for the windows: D-Bus would otherwise fork a helper to
# start one from inside the threaded program, and under AddressSanitizer such
# a child can hang before it runs.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tonvell-tests-no-session-bus
cmake -S . -B build-asan -G Ninja -DTONVELL_SANITIZE=ON -DTONVELL_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Fuzzing with libFuzzer (clang): the core's readers and writer, each for a
# bounded time from its committed corpus. bench/fuzz/run.sh runs longer.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DTONVELL_FUZZ=ON
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
awk '/^[0-9]+\/[0-9]+ Test: / {target = $3}
     /stat::number_of_executed_units/ {print target ": " $2 " executions without a finding"}' \
  build-fuzz/Testing/Temporary/LastTest.log
