"""How many hours of 16 kHz audio brenvo.roundtrip passes through a telephone
channel per hour of wall time: on one core, on threads of one process, as
training batches through brenvo.Telephone (float32 in memory, one thread and
all of them), and on a local Dask cluster (python -m brenvo.augment's engine).

    build-venv/bin/python python/bench/bench_roundtrip.py [--repeat N] [--workers N] [--batch N]

The input is every 8 kHz recording of Debian's codec2-examples (23 files)
resampled to 16 kHz with sox, REPEAT times over; loss 5 % in bursts of 2
frames. The batches are the same audio cut into items of 4 s, (BATCH, 1,
64000) float32, every item touched, losses 0 to 10 % in bursts of 2. Wall
times depend on what else the machine runs; the one-thread lines also give
the figure per hour of processor time.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import soundfile
from distributed import Client

import brenvo
from brenvo.augment import augment, local_cluster

RATE = 16000
SETTINGS = {"loss": 5, "burst": 2}


def make_corpus(raw_dir: Path, folder: Path, repeat: int) -> list:
    """The recordings at 16 kHz as WAV files under folder; returns their paths."""
    paths = []
    for n, raw in enumerate(sorted(raw_dir.glob("*.raw"))):
        first = folder / "0" / f"{raw.stem}.wav"
        first.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["sox", "-t", "raw", "-r", "8000", "-e", "signed", "-b", "16", "-c", "1", str(raw),
                        "-r", str(RATE), str(first)], check=True, stderr=subprocess.DEVNULL)
        paths.append(first)
        for k in range(1, repeat):
            copy = folder / str(k) / first.name
            copy.parent.mkdir(parents=True, exist_ok=True)
            copy.write_bytes(first.read_bytes())
            paths.append(copy)
    return paths


def hours_per_hour(audio_seconds: float, wall_seconds: float) -> str:
    return f"{audio_seconds / wall_seconds:8.0f} audio hours per hour"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeat", type=int, default=2, help="copies of the recordings (default 2)")
    parser.add_argument("--workers", type=int, default=os.cpu_count(), help="threads and worker processes")
    parser.add_argument("--batch", type=int, default=32, help="items per Telephone batch (default 32)")
    parser.add_argument("--speech", default="/usr/share/codec2/raw", help="folder of 8 kHz raw recordings")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        corpus = make_corpus(Path(args.speech), Path(tmp) / "in", args.repeat)
        audio = [soundfile.read(p, dtype="int16")[0] for p in corpus]
        seconds = sum(len(x) for x in audio) / RATE
        print(f"roundtrip at {RATE} Hz, loss {SETTINGS['loss']} % in bursts of {SETTINGS['burst']} frames: "
              f"{len(audio)} files, {seconds / 3600:.3f} hours of audio")

        started, cpu = time.perf_counter(), time.process_time()
        for n, x in enumerate(audio):
            brenvo.roundtrip(x, RATE, seed=n, **SETTINGS)
        wall, cpu = time.perf_counter() - started, time.process_time() - cpu
        print(f"one core, one thread:               {hours_per_hour(seconds, wall)} "
              f"({seconds / cpu:.0f} per hour of processor time: the figure on an idle core)")

        started = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(args.workers) as pool:
            list(pool.map(lambda job: brenvo.roundtrip(job[1], RATE, seed=job[0], **SETTINGS), enumerate(audio)))
        print(f"{args.workers} threads in one process:        "
              f"{hours_per_hour(seconds, time.perf_counter() - started)}")

        # Training batches: items of 4 s, float32 at full scale, channels first.
        item = 4 * RATE
        joined = np.concatenate(audio)
        items = (joined[: len(joined) // item * item].astype(np.float32) / 32768).reshape(-1, 1, item)
        batch_seconds = items.size / RATE
        for threads in (1, args.workers):
            telephone = brenvo.Telephone(p=1.0, min_loss=0, max_loss=10, burst=2, seed=0, threads=threads)
            started, cpu = time.perf_counter(), time.process_time()
            for start in range(0, len(items), args.batch):
                telephone(items[start : start + args.batch], RATE)
            wall, cpu = time.perf_counter() - started, time.process_time() - cpu
            extra = f" ({batch_seconds / cpu:.0f} per hour of processor time)" if threads == 1 else ""
            label = f"{threads} thread" + ("s" if threads > 1 else "")
            print(f"Telephone, batches of {args.batch}, {label + ':':11} {hours_per_hour(batch_seconds, wall)}{extra}")

        # The cluster augment() would start, made here so that the workers'
        # processor time can be read before and after.
        with local_cluster(args.workers) as cluster, Client(cluster) as client:
            cpu = sum(client.run(time.process_time).values())
            summary = augment(Path(tmp) / "in", Path(tmp) / "out", seed=0, scheduler=cluster.scheduler_address,
                              progress=False, **SETTINGS)
            cpu = sum(client.run(time.process_time).values()) - cpu
        if summary.failures:
            print(f"failures: {summary.failures}", file=sys.stderr)
            return 1
        print(f"local Dask cluster, {args.workers} workers:      "
              f"{hours_per_hour(summary.audio_seconds, summary.wall_seconds)} "
              f"(files read and written; {summary.audio_seconds / cpu:.0f} per hour of the workers' processor time)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
