#!/usr/bin/env python3
"""Lists the tests a ctest run skipped, each with the reason it gave.

Usage: scripts/skipped_tests.py JUNIT_XML   (from ctest --output-junit)

ctest itself names a skipped test but not why; GoogleTest prints the reason
after "Skipped" in the test's output, which the JUnit file keeps.
"""
import sys
import xml.etree.ElementTree as ElementTree


def reason(output: str) -> str:
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped"):
            said = []
            for following in lines[i + 1:]:
                if following.startswith("[  SKIPPED ]"):
                    break
                said.append(following.strip())
            return " ".join(s for s in said if s) or "no reason given"
    # A test that is not a GoogleTest one: its last line of output.
    return next((line.strip() for line in reversed(lines) if line.strip()), "no reason given")


def main() -> int:
    cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
    skipped = [(c.get("name"), reason(c.findtext("system-out") or "")) for c in cases if c.get("status") == "notrun"]
    for name, why in skipped:
        print(f"skipped: {name}: {why}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
