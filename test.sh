#!/usr/bin/env bash
# Installs what is missing, builds Tonvell and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
run_preset() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j"$jobs"
  ctest --preset "$1" -j"$jobs"
}

# One code style: the formatter would change nothing.
git ls-files -- 'core/*.cpp' 'core/*.h' 'audio/*.cpp' 'audio/*.h' 'ui/*.cpp' 'ui/*.h' \
                'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' |
  xargs clang-format-14 --dry-run -Werror

run_preset default

# The same suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer: any report, a leak included, fails its test. Leaks inside system
# libraries are listed in tests/sanitizer/lsan.supp. The windows run without a
# session bus: D-Bus would otherwise fork a helper to start one from inside
# the threaded program, and under AddressSanitizer such a child can hang
# before it runs.
run_preset sanitize

# Fuzzing with libFuzzer (clang): the core's readers and writer, each for a
# bounded time from its committed corpus. bench/fuzz/run.sh runs longer.
run_preset fuzz
awk '/^[0-9]+\/[0-9]+ Test: / {target = $3}
     /stat::number_of_executed_units/ {print target ": " $2 " executions without a finding"}' \
  build-fuzz/Testing/Temporary/LastTest.log

# ---- Windows ------------------------------------------------------------------
# The Windows installer, cross-built with MinGW-w64 (Qt, SDL2 and mpg123
# from Debian's sources, built once into a cache outside the checkout), and
# its tests under Wine: the core and note-player unit tests, then the
# installer installed, played from the Start menu and uninstalled.
./packaging/windows/make-installer.sh
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure
