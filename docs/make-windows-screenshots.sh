#!/usr/bin/env bash
# Takes the screenshots in docs/ of the Windows build under Wine: the
# launcher's box when a file stands where the data folder belongs, the main
# window after a one-note quiz, the records window, and the Start menu's
# folder with the game's entry. They are taken by the installer's own test
# (tests/packaging/windows/installer.sh, which installs, plays and
# uninstalls), then cut to what is drawn.
# Usage: docs/make-windows-screenshots.sh [build-windows/Tonvell-<version>-win64.exe]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
installer=${1:-$(ls "$here"/../build-windows/Tonvell-*-win64.exe | tail -n1)}
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
TONVELL_SHOTS=$shots "$here/../tests/packaging/windows/installer.sh" "$installer"
for f in launcher-box main records start-menu; do
  # (The screen around the windows is black: Xvfb without a window manager.)
  convert "$shots/windows-$f.png" -bordercolor black -border 1 -trim +repage "$here/windows-$f.png"
done
