#!/usr/bin/env bash
# The test command: installs the Debian packages that building and testing
# need when they are missing, builds everything in build/ and runs every test;
# a test that was skipped is named with its reason.
# Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh build tool test speech rtp
cmake -S . -B build
cmake --build build -j2
status=0
ctest --test-dir build -j2 --output-on-failure --output-junit ctest-results.xml || status=$?
[ ! -f build/ctest-results.xml ] || python3 scripts/skipped_tests.py build/ctest-results.xml
exit $status
