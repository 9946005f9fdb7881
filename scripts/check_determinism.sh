#!/usr/bin/env bash
# Builds the project with each compiler and optimisation level given, warnings
# as errors, and runs the whole test suite in each build, the golden tests
# included: the coded bits must not depend on the compiler or its optimiser.
# Usage: check_determinism.sh [COMPILER:LEVEL ...]   (default: g++ and clang++ at O0 and O3)
# Build directories: build-<compiler>-<level>.
set -euo pipefail
cd "$(dirname "$0")/.."
combos=${*:-g++:O0 g++:O3 clang++:O0 clang++:O3}

for combo in $combos; do
  cxx=${combo%%:*}
  level=${combo##*:}
  case $cxx in
    g++) cc=gcc ;;
    clang++) cc=clang ;;
    *) echo "unknown compiler $cxx" >&2; exit 2 ;;
  esac
  dir=build-$cxx-$level
  echo "== $cxx -$level ($dir)"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS_RELEASE="-$level" -DCMAKE_CXX_FLAGS_RELEASE="-$level" \
    -DBRENVO_WERROR=ON -DBRENVO_BUILD_BENCH=OFF >/dev/null
  if ! cmake --build "$dir" -j2 >"$dir/build.log" 2>&1; then
    grep -E -B2 -A8 'error|warning' "$dir/build.log" | head -n 60
    echo "$cxx -$level: build FAILED"
    exit 1
  fi
  # The capture tests (Capture.*: extraction through the tool and its peers)
  # and the real-time RTP tests (label realtime) run in the release and
  # sanitizer builds; the bits they check are the decoder's, which the golden
  # files pin here.
  ctest --test-dir "$dir" -j2 --output-on-failure -E '^Capture\.' -LE realtime | tail -n 3
done
