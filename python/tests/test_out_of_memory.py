"""No memory for a codec object: MemoryError, and nothing written. The
library that makes those allocations fail (tests/support/fail_codec_alloc.cpp
of a build of this tree) is preloaded into a Python of its own."""
import os
import subprocess
import sys
from pathlib import Path

import numpy as np

from conftest import REPOSITORY, missing

CALLS = """
import sys, brenvo
source, target = sys.argv[1:3]
for name, call in [("Encoder", brenvo.Encoder), ("Decoder", brenvo.Decoder),
                   ("encode_file", lambda: brenvo.encode_file(source, target)),
                   ("roundtrip_file", lambda: brenvo.roundtrip_file(source, target))]:
    try:
        call()
        print(name, "made")
    except MemoryError as e:
        print(name, "MemoryError:", e)
"""


def test_out_of_memory_raises_memory_error(speech, tmp_path):
    build = Path(os.environ.get("BRENVO_BUILD_DIR", REPOSITORY / "build"))
    preload = build / "tests" / "libbrenvo_fail_codec_alloc.so"
    if not preload.exists():
        missing(f"{preload} is missing: build the tree's tests first, or set BRENVO_BUILD_DIR")
    source, target = tmp_path / "in.raw", tmp_path / "out.raw"
    speech.astype(np.int16).tofile(source)
    target.write_bytes(b"older output")
    env = dict(os.environ, LD_PRELOAD=str(preload), BRENVO_FAIL_CODEC_ALLOC="encoder")
    run = subprocess.run([sys.executable, "-c", CALLS, str(source), str(target)], env=env, capture_output=True,
                         text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "Encoder MemoryError: std::bad_alloc",
        "Decoder made",
        "encode_file MemoryError: out of memory: cannot create a codec object",
        "roundtrip_file MemoryError: out of memory: cannot create a codec object",
    ]
    assert target.read_bytes() == b"older output"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.raw", "out.raw"]
