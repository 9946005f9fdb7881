#!/usr/bin/env bash
# Branch coverage of the codec library (encoder/, decoder/, common/,
# interface/) by the whole test suite, the rare-path net included: builds
# with gcc's --coverage at -O0 in a build directory of its own, runs the
# suite and prints gcovr's branch table, sorted by coverage, with the
# total. No threshold: it shows what the suite reaches and what it does not.
# Usage: scripts/coverage.sh [BUILD_DIR]   (default build-coverage; needs gcovr)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-coverage}

# Atomic counter updates: the thread tests run the codec on eight threads.
flags="--coverage -fprofile-update=atomic"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS=--coverage \
  -DCMAKE_SHARED_LINKER_FLAGS=--coverage -DBRENVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
find "$build" -name '*.gcda' -delete  # counts of this run only
# ToolCases is left out: its full-disk cases stop the tools' own coverage
# counts from being written, and the messages about it fail the console check.
if ! ctest --test-dir "$build" -j2 -E '^ToolCases\.' >"$build/coverage-ctest.log" 2>&1; then
  tail -n 20 "$build/coverage-ctest.log"
  echo "the test suite failed: no coverage report"
  exit 1
fi
grep -E 'tests passed' "$build/coverage-ctest.log"
find "$build/CMakeFiles" -path '*CompilerId*' -name '*.gcno' -delete  # CMake's probes, never run

gcovr --root . --object-directory "$build" \
  --filter 'encoder/' --filter 'decoder/' --filter 'common/' --filter 'interface/' \
  --branches --exclude-throw-branches --exclude-unreachable-branches --sort-percentage
