#!/usr/bin/env bash
# Rebuilds samples/*.flac, the notes make_voice plays the violin, the flute
# and the voice from, out of the pinned Debian package of the MuseScore
# General SoundFont, and checks every step against the hashes kept here:
#
#   tools/voices/rebuild-samples.sh <build-dir>     (render_notes must be built)
#
# Needs apt-get download and the network (the package is 330 MB; nothing
# else in the project fetches it). The package's SHA-256 is checked, then
# the bank's, then the PCM of every note render_notes plays from it must
# have the hash in samples/PCM-SHA256SUMS (rendered with FluidSynth 2.3.1 of
# Debian bookworm; another FluidSynth may render other samples). The
# committed FLAC files are checked against the same hashes, then replaced.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: $0 <build-dir>}"
render="$(cd "$build" && pwd)/tools/voices/render_notes"
[ -x "$render" ] || { echo "build render_notes first: cmake --build $build --target render_notes" >&2; exit 1; }

package=musescore-general-soundfont-lossless
version=0.2.1-1
debsum=ece0ce63dc4d4d44fecbd3ee6761b328e66c189892b2b369cbd8e79b4411a82b
bank=usr/share/sounds/sf2/MuseScore_General_Full.sf2
banksum=59287cbb0f424ec76d1bc269eee40dfe0b02252588d72eb016b5d2382e710a8f
copyright=usr/share/doc/$package/copyright

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt's download user writes here

(cd "$work" && apt-get download -q "$package=$version")
deb="$work/${package}_${version}_all.deb"
if [ "$(sha256sum "$deb" | cut -d' ' -f1)" != "$debsum" ]; then
  echo "$package $version: SHA-256 differs from the pinned one" >&2
  exit 1
fi
dpkg-deb -x "$deb" "$work/root"
if [ "$(sha256sum "$work/root/$bank" | cut -d' ' -f1)" != "$banksum" ]; then
  echo "$bank: SHA-256 differs from the pinned one" >&2
  exit 1
fi
cmp -s "$work/root/$copyright" "$here/samples/COPYRIGHT.musescore-general-soundfont" ||
  { echo "the package's copyright file differs from samples/COPYRIGHT.musescore-general-soundfont" >&2; exit 1; }

mkdir "$work/pcm" "$work/flac"
"$render" "$work/root/$bank" "$work/pcm" --pcm
"$render" "$work/root/$bank" "$work/flac"

status=0
while read -r want name; do
  case "$want" in '#'*|'') continue ;; esac
  note="${name%.flac}"
  made="$(sha256sum "$work/pcm/$note.pcm" | cut -d' ' -f1)"
  if [ "$made" != "$want" ]; then
    echo "$note: rendered PCM $made, expected $want (another FluidSynth?)" >&2
    status=1
    continue
  fi
  kept="$(sox "$here/samples/$name" -t s16 -L - 2>/dev/null | sha256sum | cut -d' ' -f1)"
  [ "$kept" = "$want" ] || echo "$note: the committed FLAC did not match; replacing it"
  cp "$work/flac/$name" "$here/samples/$name"
  echo "$name: ok"
done <"$here/samples/PCM-SHA256SUMS"
exit $status
