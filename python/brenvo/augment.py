"""Passes a whole tree of recordings through a telephone channel, on Dask.

    python -m brenvo.augment IN_DIR OUT_DIR --loss 5 --burst 2 --seed 1
    python -m brenvo.augment IN_DIR OUT_DIR --loss 5 --scheduler tcp://host:8786

Every audio file under IN_DIR (a regular file, or a symbolic link to one,
by its ending: .wav, .flac, ...) becomes the file of the same relative path
under OUT_DIR, as `brenvo roundtrip` makes it: mono, in the input's format
and rate, as long as the input and aligned with it. Hidden files and folders
are taken like the others; symbolic links to folders are followed, except
one that leads back into a folder above it (a loop) or into OUT_DIR, which
are reported. One Dask task per file, on a local cluster of
worker processes (everything on 127.0.0.1, no dashboard unless --dashboard)
or on the scheduler given (whose workers must see both folders at the same
paths). Neither folder may be the other or inside it, by any name.

A run can be stopped and started again: each output is written under a
temporary name and renamed when complete, and files whose output exists are
skipped. The seed and the loss settings are recorded in the manifest,
OUT_DIR/brenvo-augment.json, before the first file is coded; a run into the
same folder takes the seed from there and refuses other settings, unless
--force codes every file again with the settings given. A file that fails is
reported at the end and the others go on; a folder that cannot be listed is
a failure too. When the cluster has had no workers for --worker-timeout
seconds, the run stops; Ctrl-C stops it with the summary so far. The exit
status is 1 when any file failed or was not coded.

Losses are reproducible: each file takes a seed of its own, made from the
run's seed and its path relative to OUT_DIR (brenvo.file_seed), as `brenvo
roundtrip -d DIR --seed SEED` does for each input; adding or removing files
changes no other file. Without --seed a seed is drawn.
"""
from __future__ import annotations

import argparse
import json
import logging
import os
import re
import secrets
import signal
import stat
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from typing import List, Optional, Sequence, Tuple

import numpy as np

import brenvo
from brenvo import _brenvo

# The run's settings, in the output folder.
RECORD_NAME = "brenvo-augment.json"

# The name the library gives an output while it is written (fileio/output_file.h):
# ".brenvo-", ten letters or digits, ".tmp".
TEMPORARY_NAME = re.compile(r"\.brenvo-[A-Za-z0-9]{10}\.tmp")

# How long a cluster may have no workers before the run gives up, seconds.
DEFAULT_WORKER_TIMEOUT = 60.0

# How the manifest names the way files take their seeds (brenvo.file_seed):
# runs that took them otherwise cannot be continued.
FILE_SEEDS = "fnv1a-relative-path-splitmix64"


class RunError(Exception):
    """A run that cannot start: its record cannot be read or written."""


@dataclass(frozen=True)
class Job:
    source: str
    target: str
    seed: int


@dataclass
class Found:
    """What the walk of the input folder found."""

    jobs: List[Job] = field(default_factory=list)
    hidden: int = 0  # of the jobs, hidden files or files in hidden folders
    not_regular: List[str] = field(default_factory=list)  # "path (a FIFO)", ...
    not_followed: List[str] = field(default_factory=list)  # "path (a loop ...)": symbolic links to folders
    temporaries: int = 0  # the library's unfinished outputs
    unreadable: List[Tuple[str, str]] = field(default_factory=list)  # (path, reason): names that cannot be read
    unlisted: List[Tuple[str, str]] = field(default_factory=list)  # (path, reason): folders that cannot be listed


@dataclass
class Summary:
    """What a run did: counts, audio time and the failures (path, reason)."""

    files: int = 0  # found
    skipped: int = 0  # output already complete
    coded: int = 0
    audio_seconds: float = 0.0  # of the files coded
    wall_seconds: float = 0.0  # from the first task to the last
    seed: int = 0
    record: str = ""  # where the seed is recorded ("" when nothing was to be coded)
    hidden: int = 0
    not_regular: List[str] = field(default_factory=list)
    not_followed: List[str] = field(default_factory=list)
    temporaries: int = 0
    unlisted: int = 0  # folders that could not be listed (among the failures)
    not_coded: int = 0  # left when the cluster had no workers, or at Ctrl-C
    interrupted: bool = False  # by Ctrl-C
    worker_timeout: float = 0.0
    failures: List[Tuple[str, str]] = field(default_factory=list)

    @property
    def speed(self) -> float:
        """Audio time coded per wall time: a multiple of real time."""
        return self.audio_seconds / self.wall_seconds if self.wall_seconds > 0 else 0.0

    @property
    def ok(self) -> bool:
        return not self.failures and not self.not_coded


def _kind(mode: int) -> str:
    for test, name in ((stat.S_ISFIFO, "a FIFO"), (stat.S_ISSOCK, "a socket"), (stat.S_ISCHR, "a character device"),
                       (stat.S_ISBLK, "a block device"), (stat.S_ISDIR, "a folder")):
        if test(mode):
            return name
    return "not a regular file"


def _reason(e: OSError) -> str:
    return e.strerror or str(e)


def _relative(path: str) -> str:
    """A relative path as file seeds take it: folders separated by '/'."""
    return path.replace(os.sep, "/")


def find_jobs(in_dir: str, out_dir: str, seed: int, extensions: Sequence[str]) -> Found:
    """The audio files under in_dir, in the order of their relative paths,
    each with its seed, and what was left out and why. Symbolic links to
    folders are followed unless they lead back into a folder above them or
    into out_dir."""
    endings = tuple(e.lower() for e in extensions)
    found = Found()
    sources = []
    try:
        out_id = _identity(out_dir)
    except OSError:
        out_id = None  # not made yet: nothing can lead into it
    # Each folder with the identities of the folders above it and itself.
    folders = [(in_dir, frozenset([_identity(in_dir)]))]
    while folders:
        folder, above = folders.pop()
        try:
            with os.scandir(folder) as entries:
                entries = list(entries)
        except OSError as e:
            found.unlisted.append((folder, f"cannot list the folder: {_reason(e)}"))
            continue
        for entry in entries:
            rel = os.path.relpath(entry.path, in_dir)
            try:
                if entry.is_dir():  # through a symbolic link too
                    target = _identity(entry.path)
                    if entry.is_symlink() and target in above:
                        found.not_followed.append(f"{rel} (a loop: it leads back to a folder above it)")
                    elif target == out_id:
                        found.not_followed.append(f"{rel} (leads into the output folder)")
                    else:
                        folders.append((entry.path, above | {target}))
                    continue
            except OSError as e:
                found.unreadable.append((entry.path, _reason(e)))
                continue
            if not entry.name.lower().endswith(endings):
                continue
            if TEMPORARY_NAME.fullmatch(entry.name):
                found.temporaries += 1
                continue
            try:
                mode = os.stat(entry.path).st_mode  # through a symbolic link
            except OSError as e:
                what = "a symbolic link to nothing" if entry.is_symlink() else "cannot be read"
                found.unreadable.append((entry.path, f"{what}: {_reason(e)}"))
                continue
            if not stat.S_ISREG(mode):
                found.not_regular.append(f"{rel} ({_kind(mode)})")
                continue
            sources.append(rel)
            if any(part.startswith(".") for part in rel.split(os.sep)):
                found.hidden += 1
    sources.sort()
    found.jobs = [Job(os.path.join(in_dir, rel), os.path.join(out_dir, rel), brenvo.file_seed(seed, _relative(rel)))
                  for rel in sources]
    found.not_regular.sort()
    found.not_followed.sort()
    return found


def _identity(path: str) -> Tuple[int, int]:
    st = os.stat(path)
    return st.st_dev, st.st_ino


def _identities(path: str) -> List[Tuple[int, int]]:
    """The (device, inode) of path and of every folder above it that exists."""
    ids = []
    while True:
        try:
            st = os.stat(path)
            ids.append((st.st_dev, st.st_ino))
        except OSError:
            pass
        parent = os.path.dirname(path)
        if parent == path:
            return ids
        path = parent


def check_folders(in_dir: str, out_dir: str) -> None:
    """Refuses folders of which one is the other or inside it, by whatever
    name: symbolic links are resolved and bind mounts compared by identity."""
    real_in, real_out = os.path.realpath(in_dir), os.path.realpath(out_dir)
    seen_as = f" ({out_dir} is {real_out})" if real_out != out_dir else ""
    out_ids = _identities(real_out)
    if _identities(real_in)[0] in out_ids:
        raise ValueError(f"the output folder must not be the input folder or inside it{seen_as}")
    if os.path.exists(real_out) and out_ids[0] in _identities(real_in):
        raise ValueError(f"the input folder must not be inside the output folder{seen_as}")


def _settings(seed: int, loss: float, burst: Optional[float]) -> dict:
    """What a run's outputs depend on, as the manifest records it."""
    return {"seed": seed, "loss": float(loss), "burst": None if burst is None else float(burst),
            "file_seeds": FILE_SEEDS}


def _read_record(path: str) -> Optional[dict]:
    """The manifest's settings, with "redoing" when a --force run into the
    folder has not finished; None when there is no manifest."""
    try:
        with open(path, encoding="utf-8") as f:
            record = json.load(f)
    except FileNotFoundError:
        return None
    except (OSError, ValueError) as e:
        raise RunError(f"{path}: cannot read the run's settings: {e}") from None
    seed, loss, burst = (record.get(k) if isinstance(record, dict) else None for k in ("seed", "loss", "burst"))
    if (not isinstance(seed, int) or not 0 <= seed < 2**64 or not isinstance(loss, (int, float))
            or not (burst is None or isinstance(burst, (int, float)))):
        raise RunError(f"{path}: not the settings of a brenvo.augment run")
    settings = _settings(seed, loss, burst)
    # Written before file seeds came from the paths: its files took them by position.
    settings["file_seeds"] = record.get("file_seeds", "by position in path order")
    settings["redoing"] = record.get("redoing") is True
    return settings


def _write_record(path: str, settings: dict, redoing: bool = False) -> None:
    """The manifest: written whole under a temporary name and renamed, data
    and folder synced."""
    folder = os.path.dirname(path)
    manifest = dict(_settings(settings["seed"], settings["loss"], settings["burst"]))
    manifest["brenvo"] = brenvo.__version__
    if redoing:
        manifest["redoing"] = True  # a --force run that has not finished: outputs of two settings
    try:
        os.makedirs(folder, exist_ok=True)
        fd, temporary = tempfile.mkstemp(dir=folder, prefix=".brenvo-augment.", suffix=".tmp")
        try:
            with os.fdopen(fd, "w", encoding="utf-8") as f:
                json.dump(manifest, f, indent=2)
                f.write("\n")
                f.flush()
                os.fsync(f.fileno())
            os.replace(temporary, path)
        except BaseException:
            os.unlink(temporary)
            raise
        dir_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(dir_fd)
        finally:
            os.close(dir_fd)
    except OSError as e:
        raise RunError(f"{path}: cannot record the run's settings: {_reason(e)}") from None


def _settings_text(settings: dict) -> str:
    burst = "" if settings["burst"] is None else f" --burst {settings['burst']:g}"
    return f"--seed {settings['seed']} --loss {settings['loss']:g}{burst}"


def run_settings(out_dir: str, seed: Optional[int], loss: float, burst: Optional[float],
                 force: bool = False) -> Tuple[dict, bool]:
    """The settings of the run into out_dir: those recorded there by an
    earlier run (the seed is taken from it, other settings are refused
    unless force), or new ones. Returns them and whether the manifest holds
    them already (never with force: it is written again)."""
    path = os.path.join(out_dir, RECORD_NAME)
    recorded = _read_record(path)
    if recorded is None:
        return _settings(secrets.randbits(64) if seed is None else seed, loss, burst), False
    asked = _settings(recorded["seed"] if seed is None else seed, loss, burst)
    if force:
        return asked, False
    if recorded["redoing"]:
        raise ValueError(f"{out_dir} was being coded again with --force ({_settings_text(recorded)}, recorded in "
                         f"{path}) and did not finish, so it holds outputs of two settings: run with --force "
                         "again, or use another output folder")
    if recorded["file_seeds"] != FILE_SEEDS:
        raise ValueError(f"{out_dir} was coded by an older brenvo.augment that gave files their seeds "
                         f"{recorded['file_seeds']}: --force codes every file again, or use another output folder")
    del recorded["redoing"]
    if asked != recorded:
        raise ValueError(f"{out_dir} was started with {_settings_text(recorded)} (recorded in {path}): "
                         f"go on with those settings, --force to code every file again with these, "
                         f"or use another output folder")
    return recorded, True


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

    def __init__(self, total: int, stream=sys.stderr, show: bool = True, failed_before: int = 0):
        self.total, self.stream, self.failed_before = total, stream, failed_before
        self.show = show and stream.isatty()
        self.started = time.monotonic()
        self.last = 0.0

    def update(self, summary: Summary, final: bool = False) -> None:
        now = time.monotonic()
        if not self.show or (not final and now - self.last < 0.1):
            return
        self.last = now
        done = summary.coded + len(summary.failures) - self.failed_before
        elapsed = now - self.started
        speed = summary.audio_seconds / elapsed if elapsed > 0 else 0.0
        line = (f"{done}/{self.total} files, {summary.audio_seconds / 3600:.2f} h of audio, "
                f"{speed:.0f}x real time, {len(summary.failures)} failed")
        # Back to the line's start, and the rest of an older, longer line erased.
        self.stream.write("\r" + line + "\x1b[K" + ("\n" if final else ""))
        self.stream.flush()


def _nanny_class():
    from distributed import Nanny

    class LoopbackNanny(Nanny):
        """A worker process without a dashboard (LocalCluster turns one on
        for any worker dashboard address)."""

        def __init__(self, *args, **kwargs):
            kwargs["dashboard"] = False
            super().__init__(*args, **kwargs)

    return LoopbackNanny


def local_cluster(workers: Optional[int] = None, dashboard: Optional[str] = None):
    """The local cluster of a run: worker processes of one thread each, the
    scheduler, the workers and their HTTP servers all on 127.0.0.1. This
    Dask starts an HTTP server in every scheduler and worker, whose pages
    show worker addresses and local paths: they serve nothing, unless
    dashboard (an address such as "127.0.0.1:8787") asks for the scheduler's
    dashboard there."""
    import dask
    import distributed  # noqa: F401  (its settings join dask's before they are changed below)

    no_pages = {"distributed.worker.http.routes": []}
    settings = dict(no_pages)
    if dashboard is None:
        settings["distributed.scheduler.http.routes"] = []
    # The worker processes start with Ctrl-C ignored: a terminal sends it to
    # every process of the run, and this one stops the run and the cluster
    # (workers that took it would print tracebacks while they are stopped).
    previous = signal.signal(signal.SIGINT, signal.SIG_IGN) if _on_main_thread() else None
    try:
        with dask.config.set(settings):
            return _new_local_cluster(workers, dashboard, no_pages)
    finally:
        if previous is not None:
            signal.signal(signal.SIGINT, previous)


def _new_local_cluster(workers: Optional[int], dashboard: Optional[str], no_pages: dict):
    from distributed import LocalCluster

    return LocalCluster(
        n_workers=workers or os.cpu_count() or 1,
        threads_per_worker=1,
        processes=True,
        worker_class=_nanny_class(),
        host="127.0.0.1",
        dashboard_address=dashboard or "127.0.0.1:0",
        worker_dashboard_address="127.0.0.1:0",
        scheduler_kwargs={"dashboard": dashboard is not None},
        # A worker process started again later takes its settings from
        # here, not from the block above.
        config=no_pages,
        silence_logs=logging.ERROR,
    )


def _client(scheduler: Optional[str], workers: Optional[int], dashboard: Optional[str] = None):
    from distributed import Client

    if scheduler:
        return Client(scheduler), None
    cluster = local_cluster(workers, dashboard)
    return Client(cluster), cluster


# Evaluated on every worker of a scheduler given: the version of brenvo it
# imports, or None. An expression for the built-in eval, so that asking needs
# nothing on the worker that may be missing there.
WORKER_BRENVO = ("(lambda found: found and __import__('brenvo').__version__)"
                 "(__import__('importlib.util').util.find_spec('brenvo'))")


def check_workers(client) -> None:
    """Refuses a cluster whose workers cannot run the tasks: without brenvo
    (every task would fail alike), or with another version of it."""
    answers = client.run(eval, WORKER_BRENVO, on_error="return")
    wrong = {}
    for worker, answer in sorted(answers.items()):
        if isinstance(answer, BaseException):
            answer = f"cannot import brenvo ({type(answer).__name__}: {answer})"
        elif answer is None:
            answer = "no brenvo"
        elif answer != brenvo.__version__:
            answer = f"brenvo {answer}"
        else:
            continue
        wrong.setdefault(answer, []).append(worker)
    if wrong:
        said = "; ".join(f"{what}: {', '.join(workers)}" for what, workers in wrong.items())
        count = sum(len(w) for w in wrong.values())
        raise RunError(f"{count} of {len(answers)} Dask workers cannot code the files ({said}); this is brenvo "
                       f"{brenvo.__version__}. Start each worker with the Python that has it, such as "
                       f"venv/bin/python -m distributed.cli.dask_worker {client.scheduler.address}")


def _worker_count(client) -> int:
    # A scheduler that cannot be reached has no workers for us either.
    if client.status not in ("running", "connecting"):
        return 0
    try:
        return len(client.scheduler_info().get("workers", {}))
    except (OSError, RuntimeError):
        return 0


def _run_tasks(client, pending: List[Job], loss: float, burst: Optional[float], summary: Summary,
               display: Progress, worker_timeout: float) -> None:
    from distributed import as_completed

    started = time.monotonic()
    futures = {client.submit(code_one, job, loss, burst, pure=False): job for job in pending}
    # With the results: fetching one from its worker later would wait
    # forever when that worker has died since.
    completed = as_completed(futures, with_results=True)
    try:
        _take_results(client, futures, completed, summary, display, worker_timeout, started)
    except KeyboardInterrupt:
        # The summary so far. Tasks under way still write their file whole,
        # or, stopped with a local cluster, leave at most a temporary.
        summary.interrupted = True
        summary.not_coded = len(futures) - summary.coded - (len(summary.failures) - display.failed_before)
        client.cancel(list(futures))
    display.update(summary, final=True)


def _take_results(client, futures, completed, summary: Summary, display: Progress, worker_timeout: float,
                  started: float) -> None:
    workers_seen, next_look = started, started
    while not completed.is_empty():
        batch = completed.next_batch(block=False)
        for future, result in batch:
            job = futures[future]
            if future.status == "error":  # a worker that died with the task, each time it ran
                error = result[1]
                result = {"ok": False, "reason": f"{type(error).__name__}: {error}"}
            elif future.status == "cancelled":  # the scheduler went away
                result = {"ok": False, "reason": "cancelled: the connection to the scheduler was lost"}
            if result["ok"]:
                summary.coded += 1
                summary.audio_seconds += result["seconds"]
            else:
                summary.failures.append((job.source, result["reason"]))
            summary.wall_seconds = time.monotonic() - started
            display.update(summary)
        now = time.monotonic()
        if now >= next_look:
            next_look = now + 1.0
            if _worker_count(client) > 0:
                workers_seen = now
            elif now - workers_seen >= worker_timeout:
                # Tasks wait for workers forever: the files left are not coded.
                summary.not_coded = completed.count()
                break
        if not batch:
            time.sleep(0.05)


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
    dashboard: Optional[str] = None,
    worker_timeout: float = DEFAULT_WORKER_TIMEOUT,
    force: bool = False,
) -> Summary:
    """Runs the whole tree; see the module's help. Returns the Summary, also
    after Ctrl-C (then with interrupted set). Raises ValueError for settings
    or folders that cannot be used and RunError when the manifest cannot be
    read or written or the workers of a scheduler given cannot code."""
    in_dir, out_dir = os.path.abspath(in_dir), os.path.abspath(out_dir)
    if not os.path.isdir(in_dir):
        raise ValueError(f"{in_dir}: not a folder")
    check_folders(in_dir, out_dir)
    # The loss settings are checked once here rather than in every task.
    brenvo.roundtrip(np.zeros(0, np.int16), brenvo.SAMPLE_RATE, loss=loss, burst=burst, seed=0)
    settings, recorded = run_settings(out_dir, seed, loss, burst, force)
    record = os.path.join(out_dir, RECORD_NAME)
    summary = Summary(seed=settings["seed"], record=record if recorded else "", worker_timeout=worker_timeout)
    found = find_jobs(in_dir, out_dir, summary.seed, extensions or _brenvo._audio_extensions())
    summary.files = len(found.jobs) + len(found.unreadable)
    summary.hidden, summary.temporaries = found.hidden, found.temporaries
    summary.not_regular, summary.not_followed = found.not_regular, found.not_followed
    summary.failures = found.unreadable + found.unlisted
    summary.unlisted = len(found.unlisted)
    pending = []
    for job in found.jobs:
        try:
            mode = os.stat(job.target).st_mode
        except FileNotFoundError:
            pending.append(job)
            continue
        except OSError as e:
            summary.failures.append((job.target, _reason(e)))
            continue
        if not stat.S_ISREG(mode):
            summary.failures.append((job.target, f"is {_kind(mode)}, not an output"))
        elif force:
            pending.append(job)  # replaced once its new output is complete
        else:
            summary.skipped += 1
    if pending or force:
        if not recorded:
            # Before the first file, so that an interrupted run can go on
            # with the same seed; a forced run is marked until it is through.
            _write_record(record, settings, redoing=force)
            summary.record = record
        _code(pending, scheduler, workers, dashboard, progress, loss, burst, summary, worker_timeout)
        if force and summary.not_coded == 0:
            _write_record(record, settings)
    summary.failures.sort()
    return summary


def _code(pending: List[Job], scheduler, workers, dashboard, progress: bool, loss: float, burst, summary: Summary,
          worker_timeout: float) -> None:
    """Codes the pending jobs on a cluster into summary; Ctrl-C stops it."""
    if not pending:
        return
    client = cluster = None
    try:
        client, cluster = _client(scheduler, workers, dashboard)
        if cluster is None:
            check_workers(client)
        if cluster is not None and dashboard is not None and progress:
            import importlib.util

            needs = "" if importlib.util.find_spec("bokeh") else " (a page saying that it needs bokeh, not installed)"
            sys.stderr.write(f"dashboard: {cluster.dashboard_link}{needs}\n")
        display = Progress(len(pending), show=progress, failed_before=len(summary.failures))
        _run_tasks(client, pending, loss, burst, summary, display, worker_timeout)
    except KeyboardInterrupt:  # before the tasks ran
        summary.interrupted = True
        summary.not_coded = len(pending)
    finally:
        # A second Ctrl-C must not leave the cluster's processes behind.
        previous = signal.signal(signal.SIGINT, signal.SIG_IGN) if _on_main_thread() else None
        try:
            if client is not None:
                client.close()
            if cluster is not None:
                cluster.close()
        finally:
            if previous is not None:
                signal.signal(signal.SIGINT, previous)


def _on_main_thread() -> bool:
    return threading.current_thread() is threading.main_thread()


def report(summary: Summary, stream=sys.stderr) -> None:
    """The summary as text: counts, what was left out, audio hours, speed,
    seed, failures."""
    hidden = f" ({summary.hidden} of them hidden or in hidden folders)" if summary.hidden else ""
    lines = [
        f"{summary.files} files{hidden}: {summary.coded} coded, {summary.skipped} skipped (already done), "
        f"{len(summary.failures) - summary.unlisted} failed",
    ]
    if summary.unlisted == 1:
        lines.append("1 folder could not be listed: its files are not counted")
    elif summary.unlisted:
        lines.append(f"{summary.unlisted} folders could not be listed: their files are not counted")
    if summary.not_coded and not summary.interrupted:
        lines.append(f"stopped: no Dask workers for {summary.worker_timeout:g} s; {summary.not_coded} files "
                     f"not coded (run again to go on)")
    if summary.not_regular:
        lines.append(f"not taken, not regular files: {', '.join(summary.not_regular)}")
    if summary.not_followed:
        lines.append(f"not followed, symbolic links to folders: {', '.join(summary.not_followed)}")
    if summary.temporaries:
        lines.append(f"not taken: {summary.temporaries} unfinished outputs of an interrupted run (.tmp)")
    lines += [
        f"{summary.audio_seconds / 3600:.3f} hours of audio in {summary.wall_seconds:.1f} s: "
        f"{summary.speed:.1f}x real time",
        f"seed {summary.seed} (each file takes brenvo.file_seed({summary.seed}, its path in the output folder))"
        + (f", recorded in {summary.record}" if summary.record else ""),
    ]
    if summary.failures:
        lines.append("failed:")
        lines += [f"  {reason}" if reason.startswith(path) else f"  {path}: {reason}"
                  for path, reason in summary.failures]
    if summary.interrupted:
        lines.append(f"interrupted: {summary.not_coded} files not coded; complete outputs are kept, and the same "
                     f"command goes on with --seed {summary.seed}")
    stream.write("".join(line + "\n" for line in lines))


def _parser() -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(
        prog="python -m brenvo.augment",
        description="Pass every audio file under IN_DIR through a telephone channel (encode, lose frames, "
        "decode) into the same relative path under OUT_DIR, one Dask task per file.",
        epilog="Outputs already there are skipped, so an interrupted run can be started again; the seed and "
        f"the settings are recorded in the manifest OUT_DIR/{RECORD_NAME}, and other settings are refused "
        "unless --force. Each file's seed comes from the run's seed and its relative path (brenvo.file_seed), "
        "so adding or removing files changes no other. Workers of a --scheduler must run this package's "
        "version: start them with the Python that has it (venv/bin/python -m distributed.cli.dask_worker "
        "ADDRESS). Exit status: 0 when every file was coded, 1 when any failed or was not coded, 2 for wrong "
        "usage, 130 after Ctrl-C (with the summary so far).",
    )
    p.add_argument("in_dir", metavar="IN_DIR")
    p.add_argument("out_dir", metavar="OUT_DIR")
    p.add_argument("--loss", type=float, default=0.0, metavar="PERCENT",
                   help="long-run share of lost frames, 0 to 100 (default 0)")
    p.add_argument("--burst", type=float, metavar="MEAN",
                   help="lose frames in bursts of MEAN frames on average (default: independently)")
    p.add_argument("--seed", type=int, metavar="N",
                   help="seed of the run; each file's seed is made from it and the file's relative path "
                   "(default: the one recorded in OUT_DIR, else drawn)")
    p.add_argument("--force", action="store_true",
                   help="code every file again, replacing outputs, even with settings other than those recorded "
                   "in OUT_DIR")
    where = p.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="use the Dask scheduler at ADDRESS instead of a local cluster")
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of the local cluster (default: one per processor)")
    p.add_argument("--dashboard", metavar="ADDRESS",
                   help="serve the local cluster's dashboard at ADDRESS, such as 127.0.0.1:8787 (needs bokeh; "
                   "default: none)")
    p.add_argument("--worker-timeout", type=float, default=DEFAULT_WORKER_TIMEOUT, metavar="SECONDS",
                   help="stop when the cluster has had no workers for SECONDS (default %(default)g)")
    p.add_argument("--ext", metavar="LIST",
                   help="comma-separated file endings to take (default: "
                   + ",".join(_brenvo._audio_extensions()) + ")")
    p.add_argument("-q", "--quiet", action="store_true", help="no progress line")
    return p


def _interrupted(out_dir: str) -> str:
    path = os.path.join(os.path.abspath(out_dir), RECORD_NAME)
    try:
        recorded = _read_record(path)
    except RunError:
        recorded = None
    where = f" with {_settings_text(recorded)} (recorded in {path})" if recorded else ""
    return f"\ninterrupted before any file was coded; the same command goes on{where}\n"


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = _parser()
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error("--workers needs 1 or more")
    if args.seed is not None and not 0 <= args.seed < 2**64:
        parser.error("--seed needs a whole number from 0 to 2**64 - 1")
    if args.dashboard is not None and args.scheduler:
        parser.error("--dashboard is for the local cluster; a running scheduler serves its own")
    if not args.worker_timeout > 0:
        parser.error("--worker-timeout needs a number of seconds above 0")
    extensions = None
    if args.ext:
        extensions = ["." + e.strip().lstrip(".") for e in args.ext.split(",") if e.strip()]
    try:
        summary = augment(args.in_dir, args.out_dir, loss=args.loss, burst=args.burst, seed=args.seed,
                          scheduler=args.scheduler, workers=args.workers, extensions=extensions,
                          progress=not args.quiet, dashboard=args.dashboard, worker_timeout=args.worker_timeout,
                          force=args.force)
    except ValueError as e:
        parser.error(str(e))
    except (RunError, OSError) as e:  # the record, the scheduler cannot be reached
        sys.stderr.write(f"brenvo.augment: {e}\n")
        return 1
    except KeyboardInterrupt:
        sys.stderr.write(_interrupted(args.out_dir))
        return 130
    report(summary)
    if summary.interrupted:
        return 130
    return 0 if summary.ok else 1


if __name__ == "__main__":
    # Through the package's module, so that the tasks name brenvo.augment
    # (importable on every worker), not __main__.
    from brenvo.augment import main as package_main

    sys.exit(package_main())
