#!/usr/bin/env bash
# Installs what is missing, builds Tonvell and starts the game.
# The game keeps its recording ("scale.mp3") and your records
# ("Database.txt") in the directory it is started from.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset default
cmake --build --preset default -j"$jobs"
exec build/ui/Tonvell "$@"
