"""How fast brenvo.read_capture turns a capture of calls into arrays, beside
`brenvo rtp extract` writing the same streams and calls as WAV files.

    build-venv/bin/python python/bench/bench_capture.py [--calls N] [--seconds S] [--repeat N]

The capture is synthesized by the capture tests' make_call_capture (from a
build of this tree: BRENVO_BUILD_DIR, default build/): N two-way calls of S
seconds (default 20 and 60) of 20 ms RTP packets, the frames of Debian's
codec2-examples recording hts1a looped. Each figure is the least
processor time of REPEAT runs (default 3), as call audio per second of
processor time (a call of S seconds is S seconds of call audio, its two
streams both decoded), with the peak resident memory of this process.
"""
import argparse
import os
import resource
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

import brenvo

REPOSITORY = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("BRENVO_BUILD_DIR", REPOSITORY / "build"))
RECORDING = Path("/usr/share/codec2/raw/hts1a.raw")


def child_seconds() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--calls", type=int, default=20, help="two-way calls (default 20)")
    parser.add_argument("--seconds", type=float, default=60, help="length of each call (default 60)")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each measurement (default 3)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        pcm = np.fromfile(RECORDING, dtype=np.int16)
        (work / "speech.frames").write_bytes(brenvo.Encoder().encode(pcm[: len(pcm) // 80 * 80]))
        capture = work / "calls.pcap"
        subprocess.run([str(BUILD / "tests/capture/make_call_capture"), str(work / "speech.frames"), str(capture),
                        "--calls", str(args.calls), "--seconds", str(args.seconds)], check=True)
        audio = args.calls * args.seconds
        print(f"{args.calls} two-way calls of {args.seconds:g} s ({audio:g} s of call audio), "
              f"{capture.stat().st_size / 1e6:.1f} MB; brenvo {brenvo.__version__}")

        def timed(run) -> float:
            best = float("inf")
            for _ in range(args.repeat):
                started, children = time.process_time(), child_seconds()
                run()
                best = min(best, time.process_time() - started + child_seconds() - children)
            return best

        rows = [(f"read_capture at {rate} Hz", timed(lambda rate=rate: brenvo.read_capture(capture, rate)))
                for rate in (8000, 16000)]
        tool = [str(BUILD / "brenvo"), "rtp", "extract", "-q", str(capture), "-o", str(work / "out")]
        rows.append(("brenvo rtp extract (WAV files)", timed(lambda: subprocess.run(tool, check=True))))
        for name, seconds in rows:
            print(f"{name:32} {seconds:6.2f} s   {audio / seconds:8.0f} x real time")
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
        print(f"peak resident memory of this process: {peak:.0f} MB")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
