#!/usr/bin/env bash
# Instructions per 10 ms of audio for our codec and the peers of
# bench/bench_peers (libgsm, libopus at complexity 0 and at its default),
# counted by callgrind inside brenvo_peer_pass only: the whole corpus coded
# once per side, one stream per recording, stream creation and release
# included. The library is built as released (Release, -O2, in build-count/);
# the peers are Debian's builds of them.
#
# Usage: scripts/count_instructions_peers.sh [SIDE...]
#   SIDE: brenvo-enc, gsm-enc, opus-c0-enc, opus-cN-enc (N the default
#         complexity), and the same with -dec; default all of them.
#   RECORDINGS: names of a few recordings in SPEECH_DIR (default
#         /usr/share/codec2/raw) without .raw; default the benchmarks' speech.
# The default complexity of libopus takes a few minutes under callgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-count}
speech=${SPEECH_DIR:-/usr/share/codec2/raw}
command -v valgrind >/dev/null || { echo "valgrind is missing (Debian: valgrind)" >&2; exit 2; }

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRENVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_peers >/dev/null 2>&1 || {
  echo "bench_peers cannot be built: it needs libgsm and libopus (scripts/install_deps.sh bench)" >&2
  exit 2
}
driver=$build/bench/bench_peers
files=()
for name in ${RECORDINGS:-}; do files+=("$speech/$name.raw"); done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -gt 0 ]; then
  sides=("$@")
else
  mapfile -t sides < <("$driver" --list)
fi

printf '%-14s %14s\n' side "per 10 ms"
for side in "${sides[@]}"; do
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect=brenvo_peer_pass \
    --callgrind-out-file="$work/$side.out" "$driver" --only "$side" --reps 0 "${files[@]}" \
    >"$work/$side.txt" 2>"$work/$side.log" || { cat "$work/$side.log" "$work/$side.txt" >&2; exit 1; }
  total=$(sed -n 's/^summary: *//p' "$work/$side.out")
  passes=$(sed -n 's/^passes //p' "$work/$side.txt")
  units=$(sed -n 's/^units //p' "$work/$side.txt")
  printf '%-14s %14s\n' "$side" $((total / (passes * units)))
done
