#!/usr/bin/env python3
"""The test command's list of skipped tests, on a JUnit file as ctest writes
it: a GoogleTest skip with its message over two lines, a script's skip (its
last line), and tests that ran, which are not listed."""
import subprocess
import sys
import tempfile

JUNIT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="3" failures="0" disabled="0" skipped="2">
  <testcase name="BrenvoTest.ProgressOnATerminal" status="notrun">
    <skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>
    <system-out>[ RUN      ] BrenvoTest.ProgressOnATerminal
tests/tool/test_brenvo_runs.cpp:425: Skipped
no pseudo-terminal on this system:
forkpty: No such file or directory
[  SKIPPED ] BrenvoTest.ProgressOnATerminal (0 ms)
</system-out>
  </testcase>
  <testcase name="Readme.Examples" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>checking
needs python3-soundfile
</system-out>
  </testcase>
  <testcase name="Handles.Pass" status="run"><system-out>[       OK ] Handles.Pass</system-out></testcase>
</testsuite>
"""

with tempfile.NamedTemporaryFile("w", suffix=".xml") as f:
    f.write(JUNIT)
    f.flush()
    out = subprocess.run([sys.executable, sys.argv[1], f.name], capture_output=True, text=True, check=True).stdout
expected = ("skipped: BrenvoTest.ProgressOnATerminal: no pseudo-terminal on this system: forkpty: No such file or "
            "directory\nskipped: Readme.Examples: needs python3-soundfile\n")
if out != expected:
    sys.exit(f"printed:\n{out}\nexpected:\n{expected}")
