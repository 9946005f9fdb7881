#!/usr/bin/env python3
"""Each tool's manual page: the sections a reader looks for, and every option
its --help lists; read by man without a warning where man is installed.

Usage: check_man_pages.py MAN_DIR PROGRAM...   (the page of PROGRAM is MAN_DIR/NAME.1)
"""
import os
import re
import shutil
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXAMPLES", "EXIT STATUS", "FILES", "SEE ALSO"]


def page_text(roff: str) -> str:
    """The words of a page's source: fonts and escaped hyphens undone."""
    text = re.sub(r"\\f[BIRP]|\\f\(..|\\,|\\/", "", roff)
    return text.replace("\\-", "-")


def main() -> int:
    man_dir, programs = sys.argv[1], sys.argv[2:]
    failures = []
    for program in programs:
        name = os.path.basename(program)
        path = os.path.join(man_dir, name + ".1")
        with open(path, encoding="utf-8") as f:
            roff = f.read()
        headings = [h.strip('"') for h in re.findall(r"^\.SH (.+)$", roff, re.M)]
        failures += [f"{name}.1: no {s} section" for s in SECTIONS if s not in headings]
        text = page_text(roff)
        usage = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
        options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-zA-Z])(?=[ ,=\n])", usage))
        failures += [f"{name}.1: {o} (in --help) not in the page" for o in sorted(options) if o not in text]
        if shutil.which("man"):
            shown = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True,
                                   env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
            if shown.returncode != 0 or shown.stderr.strip():
                failures.append(f"{name}.1: man -l says: {shown.stderr.strip()}")
        print(f"{name}.1: {len(headings)} sections, {len(options)} options")
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
