#!/usr/bin/env bash
# Builds what the Windows Tonvell links with -- Qt (qtbase), SDL2 and mpg123,
# each from Debian's own source package -- with MinGW-w64, once, into a cache
# outside the checkout, and prints the folder that holds them.
#
# The folder is /var/cache/tonvell-windows/<key> (or
# ${XDG_CACHE_HOME:-~/.cache}/tonvell-windows/<key> for a user who cannot
# write /var/cache). The key is a hash of the Debian source versions, the
# compiler's version, this script (it holds the configure lines), the
# toolchain file and the patches in patches/: a change to any of them builds
# again into a new folder. Each library is built once: a folder that holds a
# library's ".done" stamp is reused as it is.
#
# Progress goes to stderr; stdout is the folder alone.
#   deps=$(packaging/windows/build-deps.sh)
#   packaging/windows/build-deps.sh sdl2 mpg123    (only those)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${TONVELL_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 2 ] && jobs=2 || true

say() { echo "build-deps: $*" >&2; }

PACKAGES=(qt6-base libsdl2 mpg123)
MINGW=x86_64-w64-mingw32

if [ -n "${TONVELL_WINDOWS_CACHE:-}" ]; then
  cache=$TONVELL_WINDOWS_CACHE
elif mkdir -p /var/cache/tonvell-windows 2>/dev/null && [ -w /var/cache/tonvell-windows ]; then
  cache=/var/cache/tonvell-windows
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/tonvell-windows
fi
mkdir -p "$cache/src"

versions=()
for p in "${PACKAGES[@]}"; do
  v=$(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | sort -V | tail -n1)
  [ -n "$v" ] || { say "no source package $p (are the deb-src lines there? tools/install-deps.sh windows)"; exit 1; }
  versions+=("$p=$v")
done

# The configure lines, part of the cache key (a change builds again). @PREFIX@
# and @HERE@ stand for the cache folder and this folder, which are not part
# of it: every checkout shares one cache.
COMMON_OPTIONS=(
  -DCMAKE_TOOLCHAIN_FILE=@HERE@/mingw-w64.cmake -DTONVELL_WINDOWS_DEPS=@PREFIX@
  -DCMAKE_INSTALL_PREFIX=@PREFIX@ -DCMAKE_BUILD_TYPE=Release
)
# A shared, small Qt: Core, Gui, Widgets and Test, the windows platform
# plugin and the windows style; its own png, zlib, harfbuzz and pcre2.
# Nothing the game does not use: no OpenGL, Vulkan, SQL, network, D-Bus,
# XML, printing, concurrency module, tablets (the +dfsg sources lack
# wintab), image formats other than PNG, FreeType (Windows draws text with
# GDI), Direct2D (and so no DirectWrite 3 font database, which Qt 6.4
# builds only with it); of the widgets, none of the views, dialogs and
# editors the game never shows (the input dialog stays: the Windows style
# includes its header), no undo framework, ODF or Markdown, PDF, animated
# images, tray icon, session management, shared memory or calendars other
# than the Gregorian.
QT_OPTIONS=(
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF
  -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_graphicsview=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF
  -DFEATURE_mdiarea=OFF -DFEATURE_dockwidget=OFF -DFEATURE_colordialog=OFF
  -DFEATURE_filedialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_wizard=OFF
  -DFEATURE_undoview=OFF -DFEATURE_columnview=OFF -DFEATURE_fontcombobox=OFF
  -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF -DFEATURE_keysequenceedit=OFF
  -DFEATURE_splashscreen=OFF -DFEATURE_toolbox=OFF -DFEATURE_commandlinkbutton=OFF
  -DFEATURE_syntaxhighlighter=OFF -DFEATURE_datawidgetmapper=OFF
  -DFEATURE_errormessage=OFF -DFEATURE_progressdialog=OFF
  -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
  -DFEATURE_undocommand=OFF -DFEATURE_pdf=OFF -DFEATURE_movie=OFF
  -DFEATURE_systemtrayicon=OFF -DFEATURE_sessionmanager=OFF
  -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF
  -DFEATURE_jalalicalendar=OFF -DFEATURE_islamiccivilcalendar=OFF -DFEATURE_hijricalendar=OFF
)
# SDL2 as a DLL the game loads when it first opens the sound output.
SDL2_OPTIONS=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF)
# The decoder library (its own build: the CMake port exports only the _64
# names), no output modules.
MPG123_OPTIONS=(
  --host=$MINGW --enable-shared --disable-static
  --with-audio=dummy --enable-modules=no CC=$MINGW-gcc-posix
)

key=$(
  {
    printf '%s\n' "${versions[@]}"
    "$MINGW-g++-posix" --version | sed -n 1p
    "$MINGW-gcc-posix" --version | sed -n 1p
    printf '%s\n' "${COMMON_OPTIONS[@]}" "${QT_OPTIONS[@]}" "${SDL2_OPTIONS[@]}" "${MPG123_OPTIONS[@]}"
    cat "$here/mingw-w64.cmake"
    if [ -d "$here/patches" ]; then find "$here/patches" -type f | LC_ALL=C sort | xargs -r cat; fi
  } | sha256sum | cut -c1-16
)
prefix=$cache/$key
COMMON_OPTIONS=("${COMMON_OPTIONS[@]//@PREFIX@/$prefix}")
COMMON_OPTIONS=("${COMMON_OPTIONS[@]//@HERE@/$here}")
mkdir -p "$prefix"
# One build at a time per folder: another run waits for it to finish.
exec 9>"$prefix/.lock"
if ! flock -n 9; then
  say "another build of $prefix is running: waiting for it"
  flock 9
fi
printf '%s\n' "${versions[@]}" >"$prefix/versions.txt"

# Fetches a source package into the shared download folder and checks its
# files against the (signed) .dsc. mpg123's upstream signature is missing
# from the mirror, so apt-get stops after fetching the rest; the tarballs
# themselves are checked here.
fetch() {
  local pkg=$1 ver=$2 dsc
  local upstream=${ver#*:}
  dsc=$cache/src/${pkg}_${upstream}.dsc
  if [ ! -e "$dsc" ]; then
    (cd "$cache/src" && apt-get source --download-only -q "$pkg=$ver" >&2) || true
  fi
  [ -e "$dsc" ] || { say "cannot fetch $pkg $ver"; exit 1; }
  awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $1 "  " $3 }' "$dsc" |
    grep -v '\.asc$' | (cd "$cache/src" && sha256sum --quiet -c - >&2) ||
    { say "$pkg: the files do not match $dsc"; exit 1; }
  echo "$dsc"
}

# Unpacks the original tarball and Debian's tarball, and applies Debian's
# patch series (dpkg-source would want the missing upstream signature).
unpack() {
  local dsc=$1 dest=$2 orig deb
  rm -rf "$dest"
  mkdir -p "$dest"
  orig=$(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $3 }' "$dsc" | grep '\.orig\.tar\.[a-z0-9]*$')
  deb=$(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $3 }' "$dsc" | grep '\.debian\.tar\.[a-z0-9]*$')
  tar -xf "$cache/src/$orig" -C "$dest" --strip-components=1
  tar -xf "$cache/src/$deb" -C "$dest"
  if [ -f "$dest/debian/patches/series" ]; then
    sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$dest/debian/patches/series" | while read -r patch opts; do
      patch -d "$dest" -p1 -s -N ${opts:-} <"$dest/debian/patches/$patch" >&2
    done
  fi
  # Tonvell's own patches, named <package>-*.patch.
  local name
  name=$(basename "$dsc" | sed 's/_.*//')
  for patch in "$here"/patches/"$name"-*.patch; do
    [ -e "$patch" ] && patch -d "$dest" -p1 -s -N <"$patch" >&2
  done
  return 0
}


work=$cache/work-$key

# A build that was stopped (the machine went down, the job was ended) goes
# on where it stopped: a folder that was configured is built again as it is.
# build_with_cmake LIB PACKAGE VERSION OPTION...
build_with_cmake() {
  local lib=$1 package=$2 version=$3
  shift 3
  if [ ! -e "$work/$lib-build/.configured" ]; then
    unpack "$(fetch "$package" "$version")" "$work/$lib"
    cmake -G Ninja -S "$work/$lib" -B "$work/$lib-build" "${COMMON_OPTIONS[@]}" "$@" >&2
    touch "$work/$lib-build/.configured"
  fi
  cmake --build "$work/$lib-build" -j"$jobs" >&2
  cmake --install "$work/$lib-build" >&2
}

build_qtbase() { build_with_cmake qtbase qt6-base "${versions[0]#*=}" "${QT_OPTIONS[@]}"; }
build_sdl2() { build_with_cmake sdl2 libsdl2 "${versions[1]#*=}" "${SDL2_OPTIONS[@]}"; }

build_mpg123() {
  local src=$work/mpg123
  (
    if [ ! -e "$src/.configured" ]; then
      unpack "$(fetch mpg123 "${versions[2]#*=}")" "$src"
      cd "$src"
      ./configure --prefix="$prefix" "${MPG123_OPTIONS[@]}" >&2
      touch .configured
    fi
    cd "$src"
    make -j"$jobs" >&2
    make install >&2
  )
}

# Named libraries only (qtbase sdl2 mpg123), or all of them.
libs=("$@")
[ ${#libs[@]} -gt 0 ] || libs=(qtbase sdl2 mpg123)
for lib in "${libs[@]}"; do
  if [ -e "$prefix/.done-$lib" ]; then
    continue
  fi
  mkdir -p "$work"
  say "building $lib into $prefix (log: $work/$lib.log)"
  TIMEFORMAT="$lib: %R s wall, %U s user, %S s system (on $jobs jobs)"
  if ! { time "build_$lib" 2>"$work/$lib.log"; } 2>>"$prefix/build-times.txt"; then
    tail -n 40 "$work/$lib.log" >&2
    say "$lib failed (log: $work/$lib.log)"
    exit 1
  fi
  say "$(tail -n1 "$prefix/build-times.txt")"
  touch "$prefix/.done-$lib"
  rm -rf "$work/$lib" "$work/$lib-build"
done
rmdir "$work" 2>/dev/null || true
echo "$prefix"
