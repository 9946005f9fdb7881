#!/usr/bin/env bash
# The per-level speed table of the README: for each kernel level, callgrind
# instructions per frame (scripts/count_instructions.sh, the whole corpus) and
# processor time per frame from the Google Benchmark programs
# (bench_encoder BM_EncodeFrame, bench_decoder BM_DecodeSpeech), and the
# full-duplex channels per core that time allows (one encoder and one decoder,
# 100 frames a second each). The times are medians of PASSES runs (default 5)
# that go through the levels in turn, so that a drift of the machine's speed
# hits every level alike. Prints a Markdown table.
#
# Usage: scripts/speed_by_level.sh [LEVEL...]
#   LEVEL: as for count_instructions.sh; default reference scalar sse2
#          avx2 on x86-64. COUNT=0 leaves the instruction counts out (times only).
# Build: build-count/ (Release, -O2), shared with count_instructions.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-count}
passes=${PASSES:-5}
levels=${*:-reference scalar sse2 avx2}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRENVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target bench_encoder bench_decoder brenvo_handle_driver >/dev/null 2>&1 || {
  echo "bench_encoder and bench_decoder cannot be built: they need Google Benchmark (scripts/install_deps.sh bench)" >&2
  exit 2
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Processor time in ns of one benchmark run: program filter.
bench_ns() {
  "$build/bench/$1" --benchmark_filter="^$2\$" --benchmark_format=csv 2>/dev/null \
    | awk -F, -v name="\"$2\"" '$1 == name && $5 == "ns" { print $4 }'
}

# 1234567 -> 1,234,567
commas() {
  sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for pass in $(seq "$passes"); do
  for level in $levels; do
    BRENVO_KERNEL_LEVEL=$level bench_ns bench_encoder BM_EncodeFrame >>"$work/$level.enc"
    BRENVO_KERNEL_LEVEL=$level bench_ns bench_decoder BM_DecodeSpeech >>"$work/$level.dec"
  done
  echo "timing pass $pass of $passes done" >&2
done

if [ "${COUNT:-1}" != 0 ]; then
  BUILD_DIR=$build TOP=0 scripts/count_instructions.sh $levels >"$work/counts.txt"
fi

echo "| level | kernels | encoder instructions | decoder instructions | encode µs | decode µs | channels per core |"
echo "|---|---|--:|--:|--:|--:|--:|"
for level in $levels; do
  enc_us=$(median <"$work/$level.enc" | awk '{ printf "%.2f", $1 / 1000 }')
  dec_us=$(median <"$work/$level.dec" | awk '{ printf "%.2f", $1 / 1000 }')
  channels=$(awk -v e="$enc_us" -v d="$dec_us" 'BEGIN { printf "%d", 10000 / (e + d) }')
  kernels='' enc='' dec=''
  [ -f "$work/counts.txt" ] && read -r kernels enc dec < <(awk -v l="$level" '$1 == l { print $2, $3, $4 }' "$work/counts.txt")
  active=$(BRENVO_KERNEL_LEVEL=$level "$build/bench/brenvo_handle_driver" decode /dev/null | sed -n 's/^kernel level //p')
  printf '| `%s` | %s | %s | %s | %s | %s | %s |\n' "$level" "${kernels:-$active}" "$(commas <<<"${enc:--}")" \
    "$(commas <<<"${dec:--}")" "$enc_us" "$dec_us" "$(commas <<<"$channels")"
done
echo
echo "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), $(nproc --all) cores, $(${CXX:-c++} --version | head -n 1)"
