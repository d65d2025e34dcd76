#!/usr/bin/env bash
# Draws the spectrogram of the built-in scale recording (both channels
# summed, up to 8 kHz) into docs/scale-spectrogram.png. Needs sox with its
# MP3 format (tools/install-deps.sh installs both).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sox "$root/assets/scale.mp3" -n remix - rate 16k \
  spectrogram -x 1520 -y 513 -z 90 -t "assets/scale.mp3: C4 to C6, Salamander Grand Piano retuned" \
  -c "summed to mono, 0-8 kHz" -o "$root/docs/scale-spectrogram.png"
