#!/usr/bin/env bash
# Builds the encoder tool and encodes one real speech file (default: hts1a from
# Debian's codec2-examples), then says what it produced.
# Usage: scripts/demo.sh [input.raw [output]]
set -euo pipefail
cd "$(dirname "$0")/.."

input=${1:-/usr/share/codec2/raw/hts1a.raw}
output=${2:-out/$(basename "${input%.*}").frames}

if [ ! -r "$input" ]; then
  echo "cannot read $input (the default comes with: apt-get install codec2-examples)" >&2
  exit 1
fi

# Its own build directory, without tests, so the demo needs no test libraries.
cmake -S . -B build-demo -DBRENVO_BUILD_TESTS=OFF -DBRENVO_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo -j2 --target brenvo_encoder >/dev/null

mkdir -p "$(dirname "$output")"
build-demo/brenvo_encoder "$input" "$output" | tr '\r' '\n' | grep -v '^$' | tail -n 2
bytes=$(stat -c %s "$output")
echo "wrote $output: $((bytes / 10)) frames of 10 bytes ($((bytes / 10 * 10)) ms of speech) from $input"
