#!/usr/bin/env python3
"""Runs every shell and Python example of the README as written, in order,
from the repository's top folder, as a new user would after the two commands
at its top (scripts/demo.sh and scripts/test.sh).

Usage: scripts/readme_examples.py [README]

Blocks tagged sh run with bash (-e -o pipefail, so every command must
succeed), blocks tagged python with the README's venv (venv/bin/python, made
by the Install example before them). A block that needs a server or a
device says so on the line before it,

    <!-- readme-test: skip: REASON -->

and is skipped with that reason; so is the first block, the two commands
themselves. Other tags (c, c++, cmake, js, text) are not run; a block without
a tag is an error, so that no new example escapes. Some examples install to
system prefixes (/usr/local, /usr): for a fresh machine such as CI's, not a
workstation. Exit status 0 when every example ran.
"""
import os
import re
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
NOT_RUN = {"c", "c++", "cmake", "js", "text"}
SKIP = re.compile(r"<!-- readme-test: skip: (.+?) -->")
TIMEOUT = 900


def blocks(text: str):
    """(line, tag, code, reason to skip or None) of each fenced block."""
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        fence = re.match(r"^```(\S*)\s*$", lines[i])
        if not fence:
            i += 1
            continue
        start = i
        end = next(j for j in range(i + 1, len(lines)) if lines[j].startswith("```"))
        marker = SKIP.search(lines[start - 1]) if start > 0 else None
        yield start + 1, fence.group(1), "\n".join(lines[start + 1 : end]) + "\n", marker.group(1) if marker else None
        i = end + 1


def main() -> int:
    readme = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "README.md"
    failures, ran = [], 0
    for n, (line, tag, code, skip) in enumerate(blocks(readme.read_text())):
        where = f"{readme.name}:{line}"
        if n == 0:
            skip = "the two commands themselves, which every other example runs after"
        if not tag:
            failures.append(f"{where}: a block without a tag (sh, python, or {', '.join(sorted(NOT_RUN))})")
            continue
        if tag in NOT_RUN:
            continue
        if tag not in ("sh", "python"):
            failures.append(f"{where}: unknown tag {tag!r}")
            continue
        if skip:
            print(f"skipped: {where} ({tag}): {skip}")
            continue
        command = ["bash", "-e", "-o", "pipefail", "-c", code] if tag == "sh" else [str(ROOT / "venv/bin/python"),
                                                                                  "-c", code]
        started = time.monotonic()
        try:
            result = subprocess.run(command, cwd=ROOT, capture_output=True, text=True, timeout=TIMEOUT,
                                    stdin=subprocess.DEVNULL)
        except (OSError, subprocess.TimeoutExpired) as e:
            failures.append(f"{where} ({tag}): {e}")
            continue
        seconds = time.monotonic() - started
        ran += 1
        if result.returncode != 0:
            failures.append(f"{where} ({tag}) exited with {result.returncode}:\n{code}--- its output:\n"
                            f"{result.stdout}{result.stderr}")
        else:
            print(f"ran: {where} ({tag}) in {seconds:.1f} s")
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    print(f"{ran} examples ran, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
