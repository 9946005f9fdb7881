#!/usr/bin/env bash
# Builds the brenvo tool, encodes one real speech recording (default: hts1a
# from Debian's codec2-examples), decodes it again lined up with the input,
# and draws a spectrogram of the input and of the decoded speech with sox, so
# the result can be looked at as well as listened to.
# Usage: scripts/demo.sh [input.wav [output-directory]]
set -euo pipefail
cd "$(dirname "$0")/.."

default_input=/usr/share/codec2/wav/hts1a.wav
input=${1:-$default_input}
outdir=${2:-out}

# What building needs, and the recordings when the default input is used.
if [ "$input" = "$default_input" ]; then
  scripts/install_deps.sh build tool speech
else
  scripts/install_deps.sh build tool
fi
name=$(basename "${input%.*}")
frames="$outdir/$name.frames"
decoded="$outdir/$name.decoded.wav"

if [ ! -r "$input" ]; then
  echo "cannot read $input" >&2
  exit 1
fi
for program in sox; do
  command -v "$program" >/dev/null || { echo "needs $program (apt-get install sox)" >&2; exit 1; }
done

# Its own build directory, without tests, so the demo needs no test libraries.
cmake -S . -B build-demo -DBRENVO_BUILD_TESTS=OFF -DBRENVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo -j2 --target brenvo_cli >/dev/null ||
  { echo "building brenvo needs libsndfile and libsoxr (apt-get install libsndfile1-dev libsoxr-dev)" >&2; exit 1; }

mkdir -p "$outdir"
build-demo/brenvo encode "$input" "$frames"
build-demo/brenvo decode --align "$frames" "$decoded"
sox "$input" -n spectrogram -t "$name: input" -o "$outdir/$name.input.png"
sox "$decoded" -n spectrogram -t "$name: decoded (8 kbit/s)" -o "$outdir/$name.decoded.png"

count=$(($(stat -c %s "$frames") / 10))
echo "encoded $input into $frames: $count frames of 10 bytes ($((count * 10)) ms of speech)"
echo "decoded it into $decoded, lined up with the input"
echo "spectrograms: $outdir/$name.input.png and $outdir/$name.decoded.png"
echo "listen: play $input $decoded"
