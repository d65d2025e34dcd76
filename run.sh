#!/usr/bin/env bash
# Installs what is missing, builds Tonvell and starts the game.
# The game keeps its recording ("scale.mp3") and your records
# ("Database.txt") in the directory it is started from.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja
cmake --build build -j"$jobs"

if [ -x build/ui/Tonvell ]; then
  exec build/ui/Tonvell "$@"
fi
echo "The game's windows are not built yet; only the quiz core and its tests exist so far."
