#!/usr/bin/env bash
# Makes the Windows installer, build-windows/Tonvell-<version>-win64.exe:
# installs the Debian packages it needs (tools/install-deps.sh windows),
# builds Qt, SDL2 and mpg123 from Debian's sources once into a cache outside
# the checkout (build-deps.sh), cross-builds the game with MinGW-w64 into
# build-windows/, stages the program folder and wraps it with NSIS.
# The tests of the same build: cmake --build build-windows && ctest
# --test-dir build-windows (test.sh runs them).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$root/build-windows
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

./tools/install-deps.sh windows
deps=$(nice -n 10 packaging/windows/build-deps.sh)
echo "make-installer: the libraries are in $deps"

cmake -G Ninja -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/packaging/windows/mingw-w64.cmake" \
  -DTONVELL_WINDOWS_DEPS="$deps" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DTONVELL_INSTALL_BINDIR=. \
  -DTONVELL_BUILD_TESTS=ON -DTONVELL_BUILD_BENCH=OFF -DTONVELL_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target Tonvell tonvell-launcher

# The program folder as it is installed, every program and DLL stripped.
stage=$build/stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
find "$stage" \( -name '*.dll' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The installed files and folders, each given to a macro: the installer and
# the uninstaller look whether one is in use, and the uninstaller removes
# exactly these files, then the folders they leave empty (deepest first).
list=$build/uninstall-list.nsh
(
  cd "$stage"
  echo '!macro TONVELL_EACH_FILE op'
  find . -type f | LC_ALL=C sort | sed -e 's#^\./##' -e 's#/#\\#g' -e 's#.*#  !insertmacro ${op} "&"#'
  echo '!macroend'
  echo '!macro TONVELL_EACH_DIR op'
  find . -mindepth 1 -type d | LC_ALL=C sort -r | sed -e 's#^\./##' -e 's#/#\\#g' -e 's#.*#  !insertmacro ${op} "&"#'
  echo '!macroend'
) >"$list"

# The notices the installer shows: UTF-8 with a byte-order mark, which is
# how NSIS knows the text is Unicode.
notice=$build/NOTICE-installer.txt
{ printf '\357\273\277'; cat "$stage/NOTICE.txt"; } >"$notice"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
installer=$build/Tonvell-$version-win64.exe
makensis -V2 -NOCD \
  -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$installer" \
  -DUNINSTALL_LIST="$list" -DICON="$root/assets/icon.ico" -DNOTICE="$notice" \
  "$root/packaging/windows/installer.nsi"
echo "make-installer: $installer ($(du -k "$installer" | cut -f1) KiB; installed $(du -sk "$stage" | cut -f1) KiB)"
