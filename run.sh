#!/usr/bin/env bash
# Installs what is missing for building and playing, builds the game and its
# launcher (nothing else) and starts the game as the desktop menu does: in
# $XDG_DATA_HOME/Tonvell (~/.local/share/Tonvell), where it keeps its
# recording and your records (Database.txt).
# Usage: ./run.sh [-j JOBS]   (JOBS: parallel build jobs, default all processors)
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
case ${1:-} in
  -j) jobs=$2 ;;
  -j*) jobs=${1#-j} ;;
  "") ;;
  *) echo "usage: $0 [-j JOBS]" >&2; exit 2 ;;
esac
./tools/install-deps.sh

cmake --preset play
cmake --build --preset play -j"$jobs" --target Tonvell tonvell-launcher
exec build-play/ui/tonvell-launcher
