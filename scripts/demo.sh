#!/usr/bin/env bash
# Builds the two tools, encodes one real speech file (default: hts1a from
# Debian's codec2-examples) and decodes it again, then says what it produced.
# Usage: scripts/demo.sh [input.raw [output-directory]]
set -euo pipefail
cd "$(dirname "$0")/.."

default_input=/usr/share/codec2/raw/hts1a.raw
input=${1:-$default_input}
outdir=${2:-out}

# What building needs, and the recordings when the default input is used.
if [ "$input" = "$default_input" ]; then
  scripts/install_deps.sh build speech
else
  scripts/install_deps.sh build
fi
name=$(basename "${input%.*}")
frames="$outdir/$name.frames"
decoded="$outdir/$name.decoded.raw"

if [ ! -r "$input" ]; then
  echo "cannot read $input" >&2
  exit 1
fi

# Its own build directory, without tests, so the demo needs no test libraries.
cmake -S . -B build-demo -DBRENVO_BUILD_TESTS=OFF -DBRENVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo -j2 --target brenvo_encoder brenvo_decoder >/dev/null

mkdir -p "$outdir"
build-demo/brenvo_encoder "$input" "$frames" | tr '\r' '\n' | grep -v '^$' | tail -n 2
build-demo/brenvo_decoder "$frames" "$decoded" | tr '\r' '\n' | grep -v '^$' | tail -n 2

count=$(($(stat -c %s "$frames") / 10))
echo "encoded $input into $frames: $count frames of 10 bytes ($((count * 10)) ms of speech)"
echo "decoded it into $decoded: $((count * 80)) samples of 16-bit PCM at 8 kHz"
echo "listen: play -t raw -r 8000 -e signed -b 16 -c 1 $decoded"
