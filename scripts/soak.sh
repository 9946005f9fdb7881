#!/usr/bin/env bash
# Memory soak (not part of CI): one encoder and one decoder code an hour of
# looped speech; the driver prints resident memory and its peak once per
# minute of speech and fails if the peak grows after the first minute or the
# loop allocates. /usr/bin/time adds the kernel's view of the peak.
# Usage: scripts/soak.sh [BUILD_DIR] [SECONDS_OF_SPEECH]    (default build, 3600)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-3600}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j2 --target brenvo_soak >/dev/null
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "wall %e s, cpu %U s, maximum resident set size %M kB" "$build/bench/brenvo_soak" "$seconds"
else
  "$build/bench/brenvo_soak" "$seconds"
fi
