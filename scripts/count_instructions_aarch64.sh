#!/usr/bin/env bash
# Instructions per 10 ms frame on 64-bit ARM: the library is cross-built as
# released (Release, -O2, cmake/aarch64-linux-gnu.cmake) and the handle
# driver runs under qemu-aarch64 with the project's instruction-counting
# plugin (bench/qemu/count_insns.c), which counts every guest instruction of
# the whole process. Each count is taken twice, on the recordings and on as
# many empty files of the same names, and the difference is divided by the
# frames coded: so process start, library loading, codec creation and release
# drop out, and what is left is the frames' coding (with the driver's few
# instructions per frame around each call). The encoder codes every recording
# in the speech directory, whole frames, one stream per file; the decoder
# decodes what the encoder made. For each level it prints both figures and
# the top functions by self count per frame (as callgrind's self figures:
# inlined code counts as its caller's), then a summary table. Before
# counting, the plugin is checked on a guest loop of known length.
#
# Usage: scripts/count_instructions_aarch64.sh [LEVEL...]
#   LEVEL: default (the best the emulated CPU has: neon), neon, scalar,
#          reference; sets BRENVO_KERNEL_LEVEL. No level: neon scalar reference.
# Environment: BUILD_DIR (default build-count-aarch64), SPEECH_DIR (default
#   /usr/share/codec2/raw), TOP (functions listed, default 20; 0 none),
#   RECORDINGS (names of a few recordings in
#   SPEECH_DIR without .raw, separated by spaces; default all of them), SIDES
#   ("enc dec" by default; "enc" or "dec" for one side; the decoder's input is
#   always made by the encoder at the same level).
set -euo pipefail
shopt -s inherit_errexit  # a failed count inside $(...) stops the script
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-count-aarch64}
speech=${SPEECH_DIR:-/usr/share/codec2/raw}
levels=${*:-neon scalar reference}
top=${TOP:-20}

for tool in aarch64-linux-gnu-g++ qemu-aarch64 cc cmake c++filt; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing (scripts/install_deps.sh build cross; c++filt: binutils)" >&2
    exit 2
  }
done
. scripts/count_inputs.sh

cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBRENVO_BUILD_TESTS=OFF -DBRENVO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j2 --target brenvo_handle_driver >/dev/null
driver=$build/bench/brenvo_handle_driver

# The plugin runs inside qemu, so it is built for this host.
plugin=$build/count_insns.so
cc -std=c99 -O2 -Wall -Wextra -Wpedantic -Werror -shared -fPIC -o "$plugin" bench/qemu/count_insns.c

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of one emulated process: out-file program args...; the
# program's own output goes to out-file.txt, the counts per function stay in
# out-file.
count() {
  local out=$1 functions=off
  shift
  [ "$top" -gt 0 ] && functions=on
  qemu-aarch64 -L /usr/aarch64-linux-gnu -plugin "$plugin,out=$out,functions=$functions" "$@" >"$out.txt"
  sed -n 's/^instructions //p' "$out"
}

# The top functions by self instructions per frame, the empty-input run's
# taken off: counts-file empty-counts-file frames.
top_functions() {
  awk -v frames="$3" '
    FNR == NR && $1 == "function" { base[$3] = $2; next }
    $1 == "function" { printf "%12.1f  %s\n", ($2 - base[$3]) / frames, $3 }' "$2" "$1" |
    sort -g -r | head -n "$top" | c++filt | cut -c1-160
}

# A loop of known length must count exactly: 2 * LOOPS + 5.
for loops in 1 1000000; do
  aarch64-linux-gnu-gcc -nostdlib -static -DLOOPS=$loops -o "$work/loop" bench/qemu/known_loop.S
  got=$(count "$work/loop.count" "$work/loop")
  if [ "$got" != $((2 * loops + 5)) ]; then
    echo "the instruction counter is wrong: $got instructions for a loop of $((2 * loops + 5))" >&2
    exit 1
  fi
done
echo "instruction counter checked: a guest loop of 2,000,005 instructions counts exactly"

# Empty files of the recordings' names: the baseline process.
mkdir -p "$work/empty"
empty=()
for input in "${inputs[@]}"; do
  : >"$work/empty/$(basename "$input")"
  empty+=("$work/empty/$(basename "$input")")
done

summary=()
for level in $levels; do
  if [ "$level" = default ]; then unset BRENVO_KERNEL_LEVEL; else export BRENVO_KERNEL_LEVEL=$level; fi
  dir=$work/$level
  mkdir -p "$dir/bits" "$dir/empty-bits"
  full=$(count "$dir/enc.count" "$driver" encode "$dir/bits" "${inputs[@]}")
  base=$(count "$dir/enc-empty.count" "$driver" encode "$dir/empty-bits" "${empty[@]}")
  frames=$(reported "$dir/enc.count.txt" frames)
  active=$(reported "$dir/enc.count.txt" "kernel level")
  [ "$frames" -gt 0 ] || { echo "no whole frame in the recordings" >&2; exit 1; }
  enc=- dec=-
  [ $count_enc = 1 ] && enc=$(((full - base) / frames))
  if [ $count_dec = 1 ]; then
    full=$(count "$dir/dec.count" "$driver" decode "$dir/bits"/*.bit)
    base=$(count "$dir/dec-empty.count" "$driver" decode "$dir/empty-bits"/*.bit)
    dec=$(((full - base) / $(reported "$dir/dec.count.txt" frames)))
  fi
  echo "== level $level (kernels: $active): ${#inputs[@]} recordings, $frames frames"
  echo "encoder: $enc instructions per frame"
  echo "decoder: $dec instructions per frame"
  if [ "$top" -gt 0 ]; then
    for side in $sides; do
      echo "-- $side, top $top functions, self (instructions per frame)"
      top_functions "$dir/$side.count" "$dir/$side-empty.count" "$frames"
    done
  fi
  summary+=("$(printf '%-10s %-10s %12s %12s' "$level" "$active" "$enc" "$dec")")
done

echo "== aarch64 instructions per frame (whole process less an empty-input run)"
printf '%-10s %-10s %12s %12s\n' level kernels encoder decoder
printf '%s\n' "${summary[@]}"
