#!/usr/bin/env bash
# Installs the Debian packages Tonvell needs. Only packages that are missing
# are installed; on a machine that has them all this does nothing and needs
# no network.
#
#   tools/install-deps.sh          what building the game, its package and
#                                  playing it need (run.sh, make-deb.sh)
#   tools/install-deps.sh --all    that and what the tests, benchmarks and
#                                  package checks need (test.sh)
#   tools/install-deps.sh --print [--all]   prints the list, installs nothing
set -euo pipefail

# ---- Windows: the cross-build, its installer and its tests under Wine ------
# `tools/install-deps.sh windows` installs this list instead of the one below
# (packaging/windows/make-installer.sh calls it). Qt, SDL2 and mpg123 are
# built from Debian's own source packages, so deb-src lines for the mirrors
# and suites already configured are added, in a file of their own.
if [ "${1:-}" = windows ]; then
  PACKAGES=(
    cmake ninja-build pkg-config perl dpkg-dev patch xz-utils
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # the host's Qt tools (moc, rcc, uic) serve the cross-built Qt
    qt6-base-dev qt6-base-dev-tools
    # GoogleTest's sources, built for Windows with the unit tests
    googletest
    # the installer, the font it ships, and the tests under Wine
    nsis fonts-nanum wine wine64
    xvfb xdotool x11-utils xauth imagemagick pulseaudio pulseaudio-utils
    # the independent decoder the sound tests are judged against
    sox libsox-fmt-mp3
  )
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  srclist=/etc/apt/sources.list.d/tonvell-deb-src.sources
  if [ ! -e "$srclist" ]; then
    tmp=$(mktemp)
    # deb822 stanzas of type deb, and one-line "deb" entries, as deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] && [ "$f" != "$srclist" ] || continue
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && !/(^|\n)Enabled: *no/ {
             sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -e "$f" ] || continue
      sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*\)$/Types: deb-src\nURIs-line: \1\n/p' "$f" |
        awk 'BEGIN { RS = ""; ORS = "\n\n" } {
          n = split($0, l, "\n"); split(l[2], w, " "); i = 2
          opts = ""; if (w[i] ~ /^\[/) { while (w[i] !~ /\]$/) { opts = opts " " w[i]; i++ } opts = opts " " w[i]; i++ }
          uri = w[i]; suite = w[i + 1]; comps = ""; for (j = i + 2; j in w; j++) comps = comps " " w[j]
          print "Types: deb-src\nURIs: " uri "\nSuites: " suite "\nComponents:" comps }' >>"$tmp"
    done
    $SUDO install -m 0644 "$tmp" "$srclist"
    rm -f "$tmp"
    $SUDO apt-get update -q
  fi
  missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  exit 0
fi

# Building and playing.
PLAY=(
  cmake ninja-build g++ pkg-config
  # windows and built-in data
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  # X11: the records and About windows stay off the taskbar (xcb)
  libxcb1-dev
  # sound: the decoder, and the output's headers (SDL is loaded at run time)
  libmpg123-dev libsdl2-dev
  # fonts that render the Hangul captions the same on every machine
  fonts-nanum
  # Qt's own texts in Korean
  qt6-translations-l10n
  # the Debian package: Debian's compiler flags (dpkg-buildflags), library
  # dependencies (dpkg-shlibdeps) and release date (dpkg-parsechangelog);
  # CPack tells the programs to strip and to look up by their type (file)
  dpkg-dev file
)

# Tests, benchmarks and the checks of the package.
CHECK=(
  # the recordings' makers (tools/scale, tools/voices): the LAME encoder and
  # libsndfile; FluidSynth renders the voices' notes (rebuild-samples.sh)
  libmp3lame-dev libsndfile1-dev libfluidsynth-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the program played under Xvfb, its X helper and the benchmarks' X events
  libx11-dev libxtst-dev xvfb xdotool x11-utils x11-xkb-utils xauth imagemagick
  # private sound servers, and what they play measured
  libpulse-dev pulseaudio pulseaudio-utils sox libsox-fmt-mp3
  python3-numpy python3-pil
  # the sanitizer and fuzz builds, and the code style
  clang-14 libclang-rt-14-dev clang-format-14
  # the package's checks; the desktop and software-centre entries
  lintian appstream desktop-file-utils
  # screen-reader test: a private session bus, the accessibility bus, pyatspi
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
)

all=0
print=0
for arg in "$@"; do
  case $arg in
    --all) all=1 ;;
    --print) print=1 ;;
    *) echo "usage: $0 [--all] [--print]" >&2; exit 2 ;;
  esac
done
packages=("${PLAY[@]}")
[ $all = 1 ] && packages+=("${CHECK[@]}")
if [ $print = 1 ]; then
  echo "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
