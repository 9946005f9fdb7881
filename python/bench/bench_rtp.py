"""What brenvo.rtp costs from Python, per packet and per frame, on one thread.

    build-venv/bin/python python/bench/bench_rtp.py [--repeat N]

The packets are every 8 kHz recording of Debian's codec2-examples
(/usr/share/codec2/raw), encoded once and cut into 20 ms packets (two
frames each) with rtp.Packetizer. Each figure is the best of REPEAT passes
(default 5) of processor time: parse (rtp.parse per packet), packetize
(Packetizer.packetize over the whole stream, per frame), push and drain
(a PlayoutBuffer by timestamp, per packet), the whole path (push, drain and
render through a Decoder, per frame) and, beside it, Decoder.decode alone
(per frame). Pin it to one core for steady figures (taskset -c 2 ...).
"""
import argparse
import time
from pathlib import Path

import numpy as np

import brenvo
from brenvo import rtp

RAW = Path("/usr/share/codec2/raw")


def best_of(repeat: int, call) -> float:
    """The least processor time of `repeat` calls, in seconds."""
    times = []
    for _ in range(repeat):
        started = time.process_time()
        call()
        times.append(time.process_time() - started)
    return min(times)


def play(packets, decoder=None):
    buffer = rtp.PlayoutBuffer("timestamp")
    pieces = []
    for i, packet in enumerate(packets):
        buffer.push(packet, 20_000 * i)
        decisions = buffer.drain()
        if decoder is not None:
            pieces.append(rtp.render(decoder, decisions))
    buffer.finish()
    decisions = buffer.drain()
    if decoder is not None:
        pieces.append(rtp.render(decoder, decisions))
    return pieces


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=5, help="passes of each measurement (default 5)")
    args = parser.parse_args()

    pcm = [np.fromfile(path, dtype=np.int16) for path in sorted(RAW.glob("*.raw"))]
    bits = b"".join(brenvo.Encoder().encode(x[: len(x) // 80 * 80]) for x in pcm)
    frames = len(bits) // 10
    packets = rtp.Packetizer(20, ssrc=1, first_sequence=0, first_timestamp=0).packetize(bits)
    print(f"{len(pcm)} recordings, {frames} frames ({frames / 100:.0f} s), {len(packets)} packets; "
          f"brenvo {brenvo.__version__}")

    figures = [
        ("parse, per packet", best_of(args.repeat, lambda: [rtp.parse(p) for p in packets]) / len(packets)),
        ("packetize, per frame",
         best_of(args.repeat, lambda: rtp.Packetizer(20, ssrc=1).packetize(bits)) / frames),
        ("push and drain, per packet", best_of(args.repeat, lambda: play(packets)) / len(packets)),
        ("push, drain and render, per frame",
         best_of(args.repeat, lambda: play(packets, brenvo.Decoder())) / frames),
        ("Decoder.decode alone, per frame", best_of(args.repeat, lambda: brenvo.Decoder().decode(bits)) / frames),
    ]
    for name, seconds in figures:
        print(f"{name:36} {seconds * 1e6:8.3f} us")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
