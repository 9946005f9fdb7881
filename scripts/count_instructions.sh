#!/usr/bin/env bash
# Instructions per 10 ms frame inside the handle functions, counted by
# valgrind's callgrind: the library is built as released (Release, -O2) and a
# driver codes every recording in the speech directory, whole frames, one
# stream per file. Collection is on only inside Brenvo_encoder (encoding) and
# inside Brenvo_decoder (decoding the frames the encoder made). For each
# kernel level asked for it prints both figures and the top functions,
# inclusive and self, then a summary table.
#
# Usage: scripts/count_instructions.sh [LEVEL...]
#   LEVEL: default (the best the CPU has), reference, scalar, sse2, avx2,
#          neon; sets BRENVO_KERNEL_LEVEL. No level: default.
# Environment: BUILD_DIR (default build-count), SPEECH_DIR (default
#   /usr/share/codec2/raw), TOP (functions listed, default 20), RECORDINGS
#   (names of a few recordings in SPEECH_DIR without .raw, separated by
#   spaces, for quick counts on a subset; default all of them), SIDES
#   ("enc dec" by default; "dec" counts only the decoder and makes its
#   input with the encoder outside valgrind, "enc" only the encoder).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-count}
speech=${SPEECH_DIR:-/usr/share/codec2/raw}
top=${TOP:-20}
levels=${*:-default}

for tool in valgrind callgrind_annotate cmake; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian: valgrind, cmake)" >&2; exit 2; }
done
. scripts/count_inputs.sh

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRENVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target brenvo_handle_driver >/dev/null
driver=$build/bench/brenvo_handle_driver

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the driver under callgrind, collecting inside one entry point.
# Args: entry-point out-file driver-args...; the driver's report goes to out-file.txt.
count() {
  local entry=$1 out=$2
  shift 2
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect="$entry" \
    --callgrind-out-file="$out" "$driver" "$@" >"$out.txt" 2>"$out.log"
}

# Total instructions collected in a callgrind output file.
total() {
  callgrind_annotate "$1" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,
}

# The top functions of a callgrind output file, inclusive or self, without
# the frames that only lead to the entry point.
top_list() {
  callgrind_annotate --inclusive="$2" --threshold=100 "$1" \
    | grep -E '^ *[0-9,]+ \([ 0-9.]+%\) ' | grep -v -E 'PROGRAM TOTALS|below main|libc_start|ld-linux|:main ' \
    | sed -E 's/ \[[^]]*\]$//; s/\?\?\?://; s/brenvo:://g' | cut -c1-160 | awk -v n="$top" 'NR <= n'
}

summary=()
for level in $levels; do
  if [ "$level" = default ]; then unset BRENVO_KERNEL_LEVEL; else export BRENVO_KERNEL_LEVEL=$level; fi
  mkdir -p "$work/$level/bits"
  enc=- dec=-
  if [ $count_enc = 1 ]; then
    count Brenvo_encoder "$work/$level/enc.out" encode "$work/$level/bits" "${inputs[@]}"
    enc=$(( $(total "$work/$level/enc.out") / $(reported "$work/$level/enc.out.txt" frames) ))
  else
    "$driver" encode "$work/$level/bits" "${inputs[@]}" >"$work/$level/enc.out.txt"
  fi
  enc_frames=$(reported "$work/$level/enc.out.txt" frames)
  active=$(reported "$work/$level/enc.out.txt" "kernel level")
  if [ $count_dec = 1 ]; then
    count Brenvo_decoder "$work/$level/dec.out" decode "$work/$level/bits"/*.bit
    dec=$(( $(total "$work/$level/dec.out") / $(reported "$work/$level/dec.out.txt" frames) ))
  fi
  echo "== level $level (kernels: $active): ${#inputs[@]} recordings, $enc_frames frames"
  echo "encoder: $enc instructions per frame"
  echo "decoder: $dec instructions per frame"
  for side in $sides; do
    for inclusive in yes no; do
      [ "$inclusive" = yes ] && kind=inclusive || kind=self
      echo "-- $side, top $top functions, $kind (instructions over all frames)"
      top_list "$work/$level/$side.out" "$inclusive"
    done
  done
  summary+=("$(printf '%-10s %-10s %12s %12s' "$level" "$active" "$enc" "$dec")")
done

echo "== instructions per frame"
printf '%-10s %-10s %12s %12s\n' level kernels encoder decoder
printf '%s\n' "${summary[@]}"
