#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build (-DBRENVO_FUZZ=ON) for a bounded
# time, starting from a scratch copy of the project's seed corpus, and prints
# its execution count. A finding stops the run and prints the input in hex.
set -euo pipefail
build=${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET]}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in decoder encoder handles; do
  mkdir -p "$work/$target" "$work/$target-artifacts"
  if [ -d "$root/fuzz/corpus/$target" ]; then
    cp "$root/fuzz/corpus/$target"/* "$work/$target"/
  fi
  if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/$target-artifacts/" "$work/$target" >"$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log"
    for f in "$work/$target-artifacts"/*; do
      [ -f "$f" ] && { echo "input $(basename "$f"):"; od -An -tx1 -v "$f"; }
    done
    echo "fuzz_$target: FAILED"
    exit 1
  fi
  runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$work/$target.log")
  echo "fuzz_$target: ${runs:-?} executions in ${seconds} s"
done
