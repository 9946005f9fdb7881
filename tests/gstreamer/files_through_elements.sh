#!/usr/bin/env bash
# The README's gst-launch-1.0 pipelines on files, against the brenvo tool:
# speech through brenvoenc into a file of frames is the tool's frames byte
# for byte (a last partial frame padded as the tool pads it), and frames
# through brenvodec are the tool's decoded samples, raw or in a WAV file. A
# file that ends in a partial frame is decoded with a warning and the partial
# frame concealed. Every pipeline is bounded by a timeout.
# Usage: files_through_elements.sh BRENVO_TOOL SPEECH_DIR WORK_DIR
set -euo pipefail
tool=$1 speech=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"

for needed in gst-launch-1.0 sox; do
  command -v "$needed" >/dev/null || { echo "FAILED: $needed is not installed"; exit 1; }
done
[ -r "$speech/hts1a.raw" ] || { echo "FAILED: $speech/hts1a.raw missing (Debian: codec2-examples)"; exit 1; }

launch() {  # LOG, then the pipeline: gst-launch-1.0's output goes to LOG
  local log=$1
  shift
  timeout 60 gst-launch-1.0 "$@" >"$log" 2>&1 || { cat "$log"; echo "FAILED: gst-launch-1.0 $*"; exit 1; }
}

same() {  # FILE FILE WHAT
  cmp "$1" "$2" || { echo "FAILED: $3"; exit 1; }
  echo "ok: $3"
}

raw_to_wav() {  # RAW WAV: 8 kHz 16-bit mono
  sox -t raw -r 8000 -e signed -b 16 -c 1 "$1" "$2"
}

# ---- Speech to frames ----
cp "$speech/hts1a.raw" whole.raw
head -c $((2 * (250 * 80 + 37))) whole.raw >partial.raw  # ends 37 samples into a frame
for name in whole partial; do
  launch enc.log filesrc location=$name.raw ! rawaudioparse format=pcm pcm-format=s16le sample-rate=8000 \
    num-channels=1 ! brenvoenc ! filesink location=$name.gst.frames
  "$tool" encode -q --raw $name.raw $name.tool.frames
  same $name.gst.frames $name.tool.frames "raw speech ($name.raw) through brenvoenc equals brenvo encode"
done

# The README's file-to-frames pipeline, on an 8 kHz WAV file: audioconvert
# and audioresample have nothing to do, so the frames are the tool's.
raw_to_wav whole.raw whole.wav
launch wav.log filesrc location=whole.wav ! wavparse ! audioconvert ! audioresample ! brenvoenc ! \
  filesink location=wav.gst.frames
"$tool" encode -q whole.wav wav.tool.frames
same wav.gst.frames wav.tool.frames "an 8 kHz WAV file through the README's pipeline equals brenvo encode"

# The same pipeline takes any WAV: 16 kHz stereo comes out as 10-byte frames
# for its 3 seconds (GStreamer's resampler, not the tool's: not compared).
sox whole.wav -r 16000 -c 2 wide.wav
launch wide.log filesrc location=wide.wav ! wavparse ! audioconvert ! audioresample ! brenvoenc ! \
  filesink location=wide.gst.frames
size=$(stat -c %s wide.gst.frames)
[ "$size" -ge 2990 ] && [ "$size" -le 3010 ] && [ $((size % 10)) -eq 0 ] ||
  { echo "FAILED: 3 s of 16 kHz stereo made $size bytes of frames"; exit 1; }
echo "ok: a 16 kHz stereo WAV file through the README's pipeline gives 3 s of frames"

# ---- Frames to speech ----
"$tool" decode -q whole.tool.frames tool.raw
launch dec.log filesrc location=whole.tool.frames ! audio/G729,rate=8000,channels=1 ! brenvodec ! \
  filesink location=gst.raw
same gst.raw tool.raw "frames through brenvodec equal brenvo decode"

launch decwav.log filesrc location=whole.tool.frames ! audio/G729,rate=8000,channels=1 ! brenvodec ! wavenc ! \
  filesink location=gst.wav
sox gst.wav -t raw gst-wav.raw
same gst-wav.raw tool.raw "frames to WAV through the README's pipeline hold brenvo decode's samples"

# A stream that ends 5 bytes into a frame: warned about, and that partial
# frame comes out as one concealed frame after the others.
cp whole.tool.frames damaged.frames
printf '\x12\x34\x56\x78\x9a' >>damaged.frames
launch damaged.log filesrc location=damaged.frames ! audio/G729,rate=8000,channels=1 ! brenvodec ! \
  filesink location=damaged.raw
grep -q 'WARNING: from element .*brenvodec.*Damaged frames concealed' damaged.log ||
  { cat damaged.log; echo "FAILED: no warning for a stream ending in a partial frame"; exit 1; }
[ "$(stat -c %s damaged.raw)" -eq $(($(stat -c %s tool.raw) + 160)) ] ||
  { echo "FAILED: the partial frame is not one concealed frame"; exit 1; }
head -c "$(stat -c %s tool.raw)" damaged.raw >damaged-head.raw
same damaged-head.raw tool.raw "a stream ending in a partial frame: warned, the whole frames as brenvo decode"
