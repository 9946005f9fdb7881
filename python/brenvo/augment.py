"""Passes a whole tree of recordings through a telephone channel, on Dask.

    python -m brenvo.augment IN_DIR OUT_DIR --loss 5 --burst 2 --seed 1
    python -m brenvo.augment IN_DIR OUT_DIR --loss 5 --scheduler tcp://host:8786

Every audio file under IN_DIR (by its ending: .wav, .flac, ...) becomes the
file of the same relative path under OUT_DIR, as `brenvo roundtrip` makes it:
mono, in the input's format and rate, as long as the input and aligned with
it. One Dask task per file, on a local cluster of worker processes or on the
scheduler given (whose workers must see both folders at the same paths).

A run can be stopped and started again: each output is written under a
temporary name and renamed when complete, and files whose output exists are
skipped. A file that fails is reported at the end and the others go on; the
exit status is 1 when any failed.

Losses are reproducible: the files are taken in the order of their relative
paths, and the n-th (from 1) uses seed SEED + n - 1, as `brenvo roundtrip -o
DIR --seed SEED` does for its n-th input. Without --seed a seed is drawn and
reported.
"""
from __future__ import annotations

import argparse
import logging
import os
import secrets
import sys
import time
from dataclasses import dataclass, field
from typing import List, Optional, Sequence, Tuple

import numpy as np

import brenvo
from brenvo import _brenvo


@dataclass(frozen=True)
class Job:
    source: str
    target: str
    seed: int


@dataclass
class Summary:
    """What a run did: counts, audio time and the failures (path, reason)."""

    files: int = 0  # found
    skipped: int = 0  # output already complete
    coded: int = 0
    audio_seconds: float = 0.0  # of the files coded
    wall_seconds: float = 0.0  # from the first task to the last
    seed: int = 0
    failures: List[Tuple[str, str]] = field(default_factory=list)

    @property
    def speed(self) -> float:
        """Audio time coded per wall time: a multiple of real time."""
        return self.audio_seconds / self.wall_seconds if self.wall_seconds > 0 else 0.0


def find_jobs(in_dir: str, out_dir: str, seed: int, extensions: Sequence[str]) -> List[Job]:
    """The audio files under in_dir, in the order of their relative paths."""
    endings = tuple(e.lower() for e in extensions)
    found = []
    for folder, dirs, files in os.walk(in_dir):
        dirs[:] = [d for d in dirs if not d.startswith(".")]
        for name in files:
            if not name.startswith(".") and name.lower().endswith(endings):
                found.append(os.path.relpath(os.path.join(folder, name), in_dir))
    found.sort()
    return [
        Job(os.path.join(in_dir, rel), os.path.join(out_dir, rel), (seed + n) % 2**64)
        for n, rel in enumerate(found)
    ]


def code_one(job: Job, loss: float, burst: Optional[float]) -> dict:
    """One task: the job's file through the channel. Never raises for a bad file."""
    try:
        os.makedirs(os.path.dirname(job.target), exist_ok=True)
        report = brenvo.roundtrip_file(job.source, job.target, loss=loss, burst=burst, seed=job.seed)
        return {"ok": True, "seconds": report.duration or 0.0}
    except (brenvo.Error, OSError) as e:
        return {"ok": False, "reason": str(e)}


class Progress:
    """One line on a terminal, redrawn at most ten times a second."""

    def __init__(self, total: int, stream=sys.stderr, show: bool = True):
        self.total, self.stream = total, stream
        self.show = show and stream.isatty()
        self.started = time.monotonic()
        self.last = 0.0

    def update(self, summary: Summary, final: bool = False) -> None:
        now = time.monotonic()
        if not self.show or (not final and now - self.last < 0.1):
            return
        self.last = now
        done = summary.coded + len(summary.failures)
        elapsed = now - self.started
        speed = summary.audio_seconds / elapsed if elapsed > 0 else 0.0
        line = (f"{done}/{self.total} files, {summary.audio_seconds / 3600:.2f} h of audio, "
                f"{speed:.0f}x real time, {len(summary.failures)} failed")
        # Back to the line's start, and the rest of an older, longer line erased.
        self.stream.write("\r" + line + "\x1b[K" + ("\n" if final else ""))
        self.stream.flush()


def _client(scheduler: Optional[str], workers: Optional[int]):
    from distributed import Client, LocalCluster

    if scheduler:
        return Client(scheduler), None
    cluster = LocalCluster(
        n_workers=workers or os.cpu_count() or 1,
        threads_per_worker=1,
        processes=True,
        dashboard_address=None,
        silence_logs=logging.ERROR,
    )
    return Client(cluster), cluster


def augment(
    in_dir: str,
    out_dir: str,
    *,
    loss: float = 0.0,
    burst: Optional[float] = None,
    seed: Optional[int] = None,
    scheduler: Optional[str] = None,
    workers: Optional[int] = None,
    extensions: Optional[Sequence[str]] = None,
    progress: bool = True,
) -> Summary:
    """Runs the whole tree; see the module's help. Returns the Summary."""
    from distributed import as_completed

    in_dir, out_dir = os.path.abspath(in_dir), os.path.abspath(out_dir)
    if not os.path.isdir(in_dir):
        raise ValueError(f"{in_dir}: not a folder")
    if os.path.commonpath([in_dir, out_dir]) == in_dir:
        raise ValueError("the output folder must not be the input folder or inside it")
    # The loss settings are checked once here rather than in every task.
    brenvo.roundtrip(np.zeros(0, np.int16), brenvo.SAMPLE_RATE, loss=loss, burst=burst, seed=0)
    summary = Summary(seed=secrets.randbits(64) if seed is None else seed)
    jobs = find_jobs(in_dir, out_dir, summary.seed, extensions or _brenvo._audio_extensions())
    summary.files = len(jobs)
    pending = [j for j in jobs if not os.path.exists(j.target)]
    summary.skipped = len(jobs) - len(pending)
    if not pending:
        return summary

    client, cluster = _client(scheduler, workers)
    try:
        display = Progress(len(pending), show=progress)
        started = time.monotonic()
        futures = {client.submit(code_one, job, loss, burst, pure=False): job for job in pending}
        for future in as_completed(futures):
            job = futures[future]
            try:
                result = future.result()
            except Exception as e:  # a worker that died, a lost connection
                result = {"ok": False, "reason": f"{type(e).__name__}: {e}"}
            if result["ok"]:
                summary.coded += 1
                summary.audio_seconds += result["seconds"]
            else:
                summary.failures.append((job.source, result["reason"]))
            summary.wall_seconds = time.monotonic() - started
            display.update(summary)
        display.update(summary, final=True)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    summary.failures.sort()
    return summary


def report(summary: Summary, stream=sys.stderr) -> None:
    """The summary as text: counts, audio hours, speed, seed, failures."""
    lines = [
        f"{summary.files} files: {summary.coded} coded, {summary.skipped} skipped (already done), "
        f"{len(summary.failures)} failed",
        f"{summary.audio_seconds / 3600:.3f} hours of audio in {summary.wall_seconds:.1f} s: "
        f"{summary.speed:.1f}x real time",
        f"seed {summary.seed} (the n-th file in path order takes seed {summary.seed} + n - 1)",
    ]
    if summary.failures:
        lines.append("failed:")
        lines += [f"  {reason}" if reason.startswith(path) else f"  {path}: {reason}"
                  for path, reason in summary.failures]
    stream.write("".join(line + "\n" for line in lines))


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog="python -m brenvo.augment",
        description="Pass every audio file under IN_DIR through a telephone channel (encode, lose frames, "
        "decode) into the same relative path under OUT_DIR, one Dask task per file.",
        epilog="Outputs already there are skipped, so an interrupted run can be started again. "
        "Exit status: 0 when every file was coded, 1 when any failed, 2 for wrong usage.",
    )
    p.add_argument("in_dir", metavar="IN_DIR")
    p.add_argument("out_dir", metavar="OUT_DIR")
    p.add_argument("--loss", type=float, default=0.0, metavar="PERCENT",
                   help="long-run share of lost frames, 0 to 100 (default 0)")
    p.add_argument("--burst", type=float, metavar="MEAN",
                   help="lose frames in bursts of MEAN frames on average (default: independently)")
    p.add_argument("--seed", type=int, metavar="N",
                   help="seed of the losses; the n-th file takes N + n - 1 (default: drawn and reported)")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="use the Dask scheduler at ADDRESS instead of a local cluster")
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of the local cluster (default: one per processor)")
    p.add_argument("--ext", metavar="LIST",
                   help="comma-separated file endings to take (default: "
                   + ",".join(_brenvo._audio_extensions()) + ")")
    p.add_argument("-q", "--quiet", action="store_true", help="no progress line")
    return p


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers needs 1 or more")
    if args.seed is not None and not 0 <= args.seed < 2**64:
        parser.error("--seed needs a whole number from 0 to 2**64 - 1")
    extensions = None
    if args.ext:
        extensions = ["." + e.strip().lstrip(".") for e in args.ext.split(",") if e.strip()]
    try:
        summary = augment(args.in_dir, args.out_dir, loss=args.loss, burst=args.burst, seed=args.seed,
                          scheduler=args.scheduler, workers=args.workers, extensions=extensions,
                          progress=not args.quiet)
    except ValueError as e:
        parser.error(str(e))
    except OSError as e:  # the scheduler cannot be reached, a folder cannot be read
        sys.stderr.write(f"brenvo.augment: {e}\n")
        return 1
    except KeyboardInterrupt:
        sys.stderr.write("\ninterrupted: complete outputs are kept; run again to go on\n")
        return 130
    report(summary)
    return 1 if summary.failures else 0


if __name__ == "__main__":
    # Through the package's module, so that the tasks name brenvo.augment
    # (importable on every worker), not __main__.
    from brenvo.augment import main as package_main

    sys.exit(package_main())
