#!/usr/bin/env bash
# Installs what is missing, builds Tonvell and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh --all
./tools/install-deps.sh windows

# The Windows build's libraries (Qt, SDL2 and mpg123 from Debian's sources:
# on a fresh machine the longest step of all) are built from here on, in the
# background and at the lowest priority the system has, so that they take
# only the processor time the builds and tests below leave idle and disturb
# none of the timings those tests watch. The Windows leg at the end waits for
# them (build-deps.sh takes the cache's lock); should this build fail, that
# leg builds them again and shows why.
# (The build runs in a session of its own, so that it can be stopped as a
# whole; where the kernel groups each session's processes to share the
# processor fairly between sessions, the group itself is set to the lowest
# priority too, or it would take half of it.)
deps_log=$(mktemp)
setsid bash -c '{ echo 19 >/proc/self/autogroup; } 2>/dev/null || true
  exec ionice -c 3 chrt -i 0 packaging/windows/build-deps.sh' >/dev/null 2>"$deps_log" &
deps_group=$!
trap 'kill -- -"$deps_group" 2>/dev/null || true; rm -f "$deps_log"' EXIT
# Every tool the tests need is installed above: a test that would skip itself
# for a missing one fails instead.
export TONVELL_NO_SKIP=1

jobs=$(nproc 2>/dev/null || echo 2)
run_preset() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j"$jobs"
  ctest --preset "$1" -j"$jobs"
}

# One code style: the formatter would change nothing. The files are git's
# when this is a checkout, else those found in the source folders.
sources=(core audio ui tools tests bench packaging)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- "${sources[@]/%//*.cpp}" "${sources[@]/%//*.h}"
else
  find "${sources[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format-14 --dry-run -Werror

run_preset default

# The same suite again, built with AddressSanitizer and UndefinedBehavior-
# Sanitizer: any report, a leak included, fails its test. Leaks inside system
# libraries are listed in tests/sanitizer/lsan.supp. The windows run without a
# session bus: D-Bus would otherwise fork a helper to start one from inside
# the threaded program, and under AddressSanitizer such a child can hang
# before it runs. The package test is left out there: make-deb.sh builds
# the package without the sanitizers either way.
run_preset sanitize

# The sound output and the programs that play through it (tests labelled
# "sound": the sound unit tests, the sink test and the system tests of the
# real program's sound) once more, built with ThreadSanitizer. Qt, SDL and
# the sound server's library are not built with it: tests/sanitizer/tsan.supp
# names the reports it makes inside them.
run_preset tsan

# Fuzzing with libFuzzer (clang): the core's readers and writer, each for a
# bounded time from its committed corpus. bench/fuzz/run.sh runs longer.
run_preset fuzz
awk '/^[0-9]+\/[0-9]+ Test: / {target = $3}
     /stat::number_of_executed_units/ {print target ": " $2 " executions without a finding"}' \
  build-fuzz/Testing/Temporary/LastTest.log

# The Windows build: the installer cross-built with MinGW-w64 (Qt, SDL2 and
# mpg123 from Debian's sources are built once into a cache outside the
# checkout, which a fresh machine fills on its first run), and its tests
# under Wine: the core and sound unit tests, and the installer installed,
# played through its Start-menu entry and uninstalled.
echo "test.sh: the background build of the Windows libraries last said: $(tail -n 1 "$deps_log")"
./packaging/windows/make-installer.sh
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs"
