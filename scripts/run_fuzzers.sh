#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build (-DBRENVO_FUZZ=ON) for a bounded
# time, starting from a scratch copy of the project's seed corpus and past
# findings (fuzz/corpus/, fuzz/regressions/), and prints its execution count.
# The target "dsp" stands for every DSP family's differential target
# (dsp_<family>: every level against the reference, fuzz/fuzz_dsp.cpp).
# A finding stops the run, prints the input in hex and keeps it in
# BUILD_DIR/fuzz-artifacts/. The codec's own diagnostics (standard output)
# are silenced: they would cost more time than the decoding. FUZZ_JOBS targets
# (default 2, one per core of a CI machine) run side by side; each gets its
# own core, so a target's executions do not depend on it.
# Usage: run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
build=${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET] [TARGET...]}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
targets=${*:-decoder encoder handles rtp_depacketizer rtp_playout capture_reader}
if [[ " $targets " == *" dsp "* ]]; then
  dsp=""
  for exe in "$build"/fuzz/fuzz_dsp_*; do dsp="$dsp ${exe##*/fuzz_}"; done
  targets=${targets/dsp/$dsp}
fi
root=$(cd "$(dirname "$0")/.." && pwd)
artifacts=$(cd "$build" && pwd)/fuzz-artifacts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# Longest input per target: about 200 decoder frames, 40 encoder frames, a
# packet of any size up to an Ethernet frame's, a few hundred playout steps,
# a capture of a hundred or so packets.
max_len() {
  case $1 in
    decoder) echo 2200 ;;
    encoder) echo 6400 ;;
    rtp_depacketizer) echo 1500 ;;
    capture_reader) echo 16384 ;;
    dsp_*) echo 4096 ;;
    *) echo 2048 ;;
  esac
}

# The capture reader runs for at most 30 s: its share of CI's time.
seconds_for() {
  case $1 in
    capture_reader) echo $(( seconds < 30 ? seconds : 30 )) ;;
    *) echo "$seconds" ;;
  esac
}

jobs=${FUZZ_JOBS:-2}

# Runs one target; its summary line goes to $work/TARGET.summary, and a
# finding leaves $work/TARGET.failed.
fuzz_one() {
  local target=$1 seeds runs cov
  mkdir -p "$work/$target"
  for seeds in "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target"; do
    if [ -d "$seeds" ]; then cp "$seeds"/* "$work/$target"/; fi
  done
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$(seconds_for "$target")" -max_len="$(max_len "$target")" \
      -timeout=10 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      "$work/$target" >"$work/$target.log" 2>&1; then
    touch "$work/$target.failed"
    return
  fi
  runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$work/$target.log")
  cov=$(grep -o 'cov: [0-9]*' "$work/$target.log" | tail -n 1 || true)
  echo "fuzz_$target: ${runs:-?} executions in $(seconds_for "$target") s (${cov:-cov: ?})" >"$work/$target.summary"
  echo "${runs:-0}" >"$work/$target.runs"
}

running=0
for target in $targets; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
wait

total=0
failed=false
for target in $targets; do
  if [ -f "$work/$target.failed" ]; then
    tail -n 40 "$work/$target.log"
    for f in "$artifacts/$target"-*; do
      [ -f "$f" ] && { echo "input $f:"; od -An -tx1 -v "$f"; }
    done
    echo "fuzz_$target: FAILED"
    failed=true
    continue
  fi
  cat "$work/$target.summary"
  total=$((total + $(cat "$work/$target.runs")))
done
$failed && exit 1
echo "fuzzers: $total executions in total"
