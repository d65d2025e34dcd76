#!/usr/bin/env bash
# Draws the spectrograms of the built-in recordings (both channels summed,
# up to 8 kHz): the piano's scale into docs/scale-spectrogram.png and each
# other voice's into docs/<voice>-spectrogram.png. Needs sox with its MP3
# format (tools/install-deps.sh installs both).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
draw() {  # asset name, title
  sox "$root/assets/$1.mp3" -n remix - rate 16k \
    spectrogram -x 1520 -y 513 -z 90 -t "assets/$1.mp3: $2" \
    -c "summed to mono, 0-8 kHz" -o "$root/docs/$1-spectrogram.png"
}
draw scale "C4 to C6, Salamander Grand Piano retuned"
draw violin "C4 to C6, violin (MuseScore General SoundFont) retuned"
draw flute "C4 to C6, flute (MuseScore General SoundFont) retuned"
draw voice "C4 to C6, choir aah (MuseScore General SoundFont) retuned"
draw sine "C4 to C6, pure tone"
