#!/usr/bin/env bash
# Builds the Debian package tonvell_<version>_<arch>.deb as Debian builds its
# packages: the product only (no tests, benchmarks or asset tools), with
# Debian's hardened compiler and linker flags (dpkg-buildflags, and the
# stack clash and control-flow protection newer releases add), stripped as
# dh_strip strips, and reproducible: the same tree gives the same bytes,
# every date in the package taken from the changelog's newest entry.
# Install it with: apt install ./build-deb/tonvell_*.deb
#
# Usage: packaging/make-deb.sh [-j JOBS] [--build-dir DIR] [--no-install]
#   -j JOBS          parallel jobs (default: the number of processors)
#   --build-dir DIR  where to build; the package is left there (build-deb)
#   --no-install     install no missing build dependencies first
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

jobs=$(nproc 2>/dev/null || echo 2)
build=$source/build-deb
install=1
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --build-dir) build=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    *) echo "usage: $0 [-j JOBS] [--build-dir DIR] [--no-install]" >&2; exit 2 ;;
  esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "make-deb.sh: -j takes a number of jobs, not '$jobs'" >&2; exit 2; }
[ $install = 1 ] && ./tools/install-deps.sh
mkdir -p "$build"
build=$(cd "$build" && pwd)

# Every time stamp the build and the package record: the release's date.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
export SOURCE_DATE_EPOCH

# Debian's flags with every hardening feature. CMake does not read CPPFLAGS,
# so the preprocessor's (_FORTIFY_SOURCE) go with the compiler's. Newer
# Debian releases add two more that this compiler has: stack clash
# protection (every page of a large stack frame touched in turn, so that it
# cannot jump over the guard page) and control-flow protection (an ENDBR64
# at every place an indirect jump or call may land). The paths of the source
# and build folders are left out of what the compiler writes.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
hardening="-fstack-clash-protection -fcf-protection"
cxxflags="$CXXFLAGS $CPPFLAGS $hardening -ffile-prefix-map=$build=build"
cflags="$CFLAGS $CPPFLAGS $hardening -ffile-prefix-map=$build=build"

cmake -S "$source" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DTONVELL_BUILD_TESTS=OFF -DTONVELL_BUILD_BENCH=OFF -DTONVELL_BUILD_TOOLS=OFF
cmake --build "$build" -j"$jobs"
# The folders CPack stages the package in are made with the umask, and go
# into the package with their modes: under umask 022 they are 0755 as
# Debian's are, whoever builds. (The files' modes are set by the install
# rules.) The old staging folder goes first, in case another umask made it.
rm -rf "$build/_CPack_Packages"
(cd "$build" && umask 022 && cpack -G DEB)
ls "$build"/tonvell_*.deb
