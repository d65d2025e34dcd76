#!/usr/bin/env bash
# Installs the Debian packages Tonvell needs to build, run and test.
# Only packages that are missing are installed; on a machine that has
# them all this does nothing and needs no network.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  # windows and built-in data
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  # X11: the records and About windows stay off the taskbar (xcb)
  libxcb1-dev
  # sound: decoder, output, and the encoder used only to make the recording
  libmpg123-dev libsdl2-dev libmp3lame-dev
  # reads the piano samples the recording is made from
  libsndfile1-dev
  # fonts that render the Hangul captions the same on every machine
  fonts-nanum
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev libpulse-dev
  clang-14 libclang-rt-14-dev clang-format-14
  xvfb xdotool x11-utils x11-xkb-utils xauth imagemagick
  pulseaudio pulseaudio-utils sox libsox-fmt-mp3
  python3-numpy python3-pil
  # Qt's own texts in Korean (also a dependency of the Debian package)
  qt6-translations-l10n
  # the Debian package and its checks; the desktop and software-centre entries
  dpkg-dev file lintian appstream desktop-file-utils
  # screen-reader test: a private session bus, the accessibility bus, pyatspi
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0
)

missing=()
for p in "${PACKAGES[@]}"; do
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
