#!/usr/bin/env bash
# Regenerates the encoder's golden files from the speech recordings with the
# encoder tool: tests/golden/encoder/<name>.frames and tests/golden/encoder.sha256.
# Only run this for a deliberate, reviewed change of the coded bits.
# Usage: scripts/make_encoder_golden.sh [path/to/brenvo_encoder]
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:-build/brenvo_encoder}
speech_dir=${BRENVO_SPEECH_DIR:-/usr/share/codec2/raw}
names="big_dog cq_ref cross f2400 forig g3plx hts hts1 hts1a hts2 hts2a kristoff m2400 mmt1 morig ve9qrp ve9qrp_10s vk5qi"

mkdir -p tests/golden/encoder
for name in $names; do
  "$tool" "$speech_dir/$name.raw" "tests/golden/encoder/$name.frames" >/dev/null
done
(cd tests/golden && for name in $names; do sha256sum "encoder/$name.frames"; done) > tests/golden/encoder.sha256
echo "wrote tests/golden/encoder.sha256 and $(echo $names | wc -w) bitstreams"
