#!/usr/bin/env bash
# Builds the Debian package build/tonvell_<version>_<arch>.deb: installs what
# is missing, builds the program and packs it with CPack from the install
# rules. Install it with: apt install ./build/tonvell_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja
cmake --build build -j"$jobs" --target Tonvell tonvell_packaging_docs
(cd build && cpack -G DEB)
