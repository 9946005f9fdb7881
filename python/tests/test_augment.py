"""python -m brenvo.augment on small trees: every good output, the failure
report and a second run on a scheduler given by address; seeds that other
files do not change; folders that are one another by other names; what a
walk follows and leaves out; the manifest, resuming and --force; workers
that die or lack the package; Ctrl-C; a local cluster that listens on the
loopback interface only."""
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

import numpy as np
import psutil
import pytest
import soundfile

import brenvo
from brenvo.augment import RECORD_NAME, _client, local_cluster
from conftest import SPEECH_RAW, SPEECH_WAV, missing

# Relative paths of the tree; each file's seed is brenvo.file_seed(SEED,
# path). "float.wav" is written as 32-bit float from hts1a; ".hidden" files
# are taken like the others.
TREE = {
    ".hidden/hts1a.raw": SPEECH_RAW / "hts1a.raw",
    "a/hts1a.wav": SPEECH_WAV / "hts1a.wav",
    "b/c/speech16k.wav": SPEECH_RAW / "speech_orig_16k.wav",
    "bad.wav": None,  # not audio: fails
    "float.wav": SPEECH_WAV / "hts1a.wav",
    "vk5qi.raw": SPEECH_RAW / "vk5qi.raw",
}


def augment(in_dir, out_dir, *extra, timeout=300):
    return subprocess.run([sys.executable, "-m", "brenvo.augment", str(in_dir), str(out_dir), *extra],
                          capture_output=True, text=True, timeout=timeout, cwd=in_dir)


def run(in_dir, out_dir, *extra, workers=True):
    return augment(in_dir, out_dir, "--loss", "10", "--burst", "2", "--seed", "5",
                   *(["--workers", "2"] if workers else []), *extra)


def copy_in(source, target):
    if not source.exists():
        missing(f"{source} is missing (Debian package codec2-examples)")
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(source, target)


@pytest.fixture
def tree(tmp_path):
    in_dir = tmp_path / "in"
    for rel, source in TREE.items():
        (in_dir / rel).parent.mkdir(parents=True, exist_ok=True)
        if source is None:
            (in_dir / rel).write_bytes(os.urandom(2000))
        elif rel == "float.wav":
            copy_in(source, tmp_path / "int16.wav")
            x, rate = soundfile.read(tmp_path / "int16.wav", dtype="float32")
            soundfile.write(in_dir / rel, x, rate, subtype="FLOAT")
        else:
            copy_in(source, in_dir / rel)
    (in_dir / "a" / "notes.txt").write_text("not audio: left alone\n")
    return in_dir, tmp_path / "out"


def test_a_tree_on_a_local_cluster_and_a_second_run(tree, tmp_path):
    in_dir, out_dir = tree
    first = run(in_dir, out_dir)
    assert first.returncode == 1, first.stderr
    assert "6 files (1 of them hidden or in hidden folders): 5 coded, 0 skipped (already done), 1 failed" \
        in first.stderr
    assert f"{in_dir / 'bad.wav'}: not a readable audio file" in first.stderr
    assert "seed 5 (each file takes brenvo.file_seed(5, its path in the output folder)), recorded in " \
        f"{out_dir / RECORD_NAME}" in first.stderr
    assert json.loads((out_dir / RECORD_NAME).read_text()) == {
        "seed": 5, "loss": 10.0, "burst": 2.0, "file_seeds": "fnv1a-relative-path-splitmix64",
        "brenvo": brenvo.__version__}

    for rel in TREE:
        if TREE[rel] is None:
            assert not (out_dir / rel).exists()
            continue
        expected = tmp_path / ("expected" + os.path.splitext(rel)[1])
        brenvo.roundtrip_file(in_dir / rel, expected, loss=10, burst=2, seed=brenvo.file_seed(5, rel))
        assert (out_dir / rel).read_bytes() == expected.read_bytes(), rel
    # The float file holds the channel's 16-bit output / 32768, as the
    # in-memory call gives it.
    x, _ = soundfile.read(in_dir / "float.wav", dtype="float32")
    y, _ = soundfile.read(out_dir / "float.wav", dtype="float32")
    np.testing.assert_array_equal(y, brenvo.roundtrip(x, 8000, loss=10, burst=2, seed=brenvo.file_seed(5, "float.wav")))
    assert 0.05 < np.abs(y).max() <= 1.0
    written = sorted(str(p.relative_to(out_dir)) for p in out_dir.rglob("*") if p.is_file())
    assert written == sorted([RECORD_NAME] + [rel for rel in TREE if TREE[rel] is not None])  # no temporaries

    # Again, with one output gone, on a running scheduler: only that file is
    # coded again, to the same bytes; the others are left alone.
    redo = out_dir / "a" / "hts1a.wav"
    first_bytes = redo.read_bytes()
    redo.unlink()
    stamps = {p: p.stat().st_mtime_ns for p in out_dir.rglob("*") if p.is_file()}
    with local_cluster(2) as cluster:
        second = run(in_dir, out_dir, "-q", "--scheduler", cluster.scheduler_address, workers=False)
    assert second.returncode == 1, second.stderr
    assert "6 files (1 of them hidden or in hidden folders): 1 coded, 4 skipped (already done), 1 failed" \
        in second.stderr
    assert "seed 5 (each file takes" in second.stderr  # with -q too
    assert redo.read_bytes() == first_bytes
    assert {p: p.stat().st_mtime_ns for p in out_dir.rglob("*") if p.is_file() and p != redo} == stamps


def test_usage_errors(tree):
    in_dir, out_dir = tree
    for args, message in [
        (["--loss", "101"], "between 0 and 100 percent"),
        (["--workers", "0"], "--workers needs 1 or more"),
        (["--seed", "-1"], "--seed needs a whole number"),
        (["--scheduler", "tcp://127.0.0.1:1", "--dashboard", "127.0.0.1:0"], "--dashboard is for the local cluster"),
        (["--worker-timeout", "0"], "--worker-timeout needs a number of seconds above 0"),
    ]:
        result = augment(in_dir, out_dir, *args, timeout=60)
        assert result.returncode == 2 and message in result.stderr, (args, result.stderr)
    assert not out_dir.exists()


@pytest.mark.parametrize("case", ["same", "inside", "through a link", "input inside output"])
def test_folders_that_are_one_another_by_other_names(tree, tmp_path, case):
    in_dir, _ = tree
    before = sorted(in_dir.rglob("*"))
    link = tmp_path / "link"
    message = "must not be the input folder or inside it"
    if case == "same":
        link.symlink_to(in_dir)
        out_dir = link
    elif case == "inside":
        link.symlink_to(in_dir / "b")
        out_dir = link / "augmented"
    elif case == "through a link":
        link.symlink_to(in_dir)
        out_dir = link / "a" / "new"
    else:
        out_dir, message = tmp_path, "the input folder must not be inside the output folder"
    result = augment(in_dir, out_dir, "--workers", "1", timeout=60)
    assert result.returncode == 2, result.stderr
    assert message in result.stderr
    assert sorted(in_dir.rglob("*")) == before


# Runs brenvo.augment with one folder that cannot be listed: as root every
# folder can be, so the listing of "locked" fails as it does for other users.
LOCKED_FOLDER = """
import errno, os, sys
real = os.scandir
def scandir(path="."):
    if os.path.basename(os.fspath(path)) == "locked":
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), os.fspath(path))
    return real(path)
os.scandir = scandir
from brenvo.augment import main
sys.exit(main(sys.argv[1:]))
"""


def test_only_regular_files_are_taken_and_the_rest_is_reported(tmp_path):
    in_dir, out_dir, outside = tmp_path / "in", tmp_path / "out", tmp_path / "outside"
    copy_in(SPEECH_WAV / "hts1a.wav", in_dir / "a" / "hts1a.wav")
    copy_in(SPEECH_RAW / "hts1a.raw", in_dir / ".hidden" / "hts1a.raw")
    copy_in(SPEECH_RAW / "vk5qi.raw", outside / "vk5qi.raw")
    copy_in(SPEECH_RAW / "vk5qi.raw", in_dir / "locked" / "vk5qi.raw")
    (in_dir / "a" / "link.raw").symlink_to(outside / "vk5qi.raw")  # followed
    (in_dir / "dangling.wav").symlink_to(tmp_path / "nothing.wav")
    (in_dir / "speakers").symlink_to(outside)  # a folder: followed
    (in_dir / "a" / "up").symlink_to(in_dir)  # a loop: not followed
    out_dir.mkdir()
    (in_dir / "results").symlink_to(out_dir)  # the output folder: not followed
    os.mkfifo(in_dir / "fifo.wav")  # opening it would wait for a writer forever
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(in_dir / "sock.flac"))
    (in_dir / f".brenvo-{'a' * 10}.tmp").write_bytes(b"half an output")
    try:
        result = subprocess.run([sys.executable, "-c", LOCKED_FOLDER, str(in_dir), str(out_dir), "--workers", "1",
                                 "--seed", "3", "--ext", "wav,raw,flac,tmp"],
                                capture_output=True, text=True, timeout=120, cwd=tmp_path)
    finally:
        listener.close()
    assert result.returncode == 1, result.stderr
    lines = result.stderr.splitlines()
    assert "5 files (1 of them hidden or in hidden folders): 4 coded, 0 skipped (already done), 1 failed" in lines
    assert "1 folder could not be listed: its files are not counted" in lines
    assert "not taken, not regular files: fifo.wav (a FIFO), sock.flac (a socket)" in lines
    assert "not followed, symbolic links to folders: a/up (a loop: it leads back to a folder above it), " \
        "results (leads into the output folder)" in lines
    assert "not taken: 1 unfinished outputs of an interrupted run (.tmp)" in lines
    assert f"  {in_dir / 'dangling.wav'}: a symbolic link to nothing: No such file or directory" in lines
    assert f"  {in_dir / 'locked'}: cannot list the folder: Permission denied" in lines
    written = sorted(str(p.relative_to(out_dir)) for p in out_dir.rglob("*") if p.is_file())
    assert written == sorted([".hidden/hts1a.raw", "a/hts1a.wav", "a/link.raw", "speakers/vk5qi.raw", RECORD_NAME])


@pytest.fixture
def no_workers():
    """A scheduler without workers, in this process."""
    from distributed import LocalCluster

    with LocalCluster(n_workers=0, processes=True, host="127.0.0.1", dashboard_address="127.0.0.1:0") as cluster:
        yield cluster


def two_files(tmp_path):
    in_dir = tmp_path / "in"
    copy_in(SPEECH_WAV / "hts1a.wav", in_dir / "a.wav")
    copy_in(SPEECH_RAW / "vk5qi.raw", in_dir / "b.raw")
    return in_dir, tmp_path / "out"


def wait_for(condition, what, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, f"no {what} after {seconds} s"
        time.sleep(0.05)


def test_the_seed_is_recorded_before_the_first_file_and_kept(tmp_path, no_workers):
    in_dir, out_dir = two_files(tmp_path)
    scheduler = ["--scheduler", no_workers.scheduler_address]

    # No workers at all: the run gives up, and nothing but the record is written.
    started = time.monotonic()
    stopped = augment(in_dir, out_dir, "--loss", "20", "--worker-timeout", "2", *scheduler, timeout=120)
    assert stopped.returncode == 1, stopped.stderr
    assert time.monotonic() - started < 60
    assert "stopped: no Dask workers for 2 s; 2 files not coded (run again to go on)" in stopped.stderr
    record = json.loads((out_dir / RECORD_NAME).read_text())
    seed = record["seed"]
    assert record == {"seed": seed, "loss": 20.0, "burst": None, "file_seeds": "fnv1a-relative-path-splitmix64",
                      "brenvo": brenvo.__version__}
    assert f"seed {seed} " in stopped.stderr
    assert sorted(p.name for p in out_dir.iterdir()) == [RECORD_NAME]

    # Interrupted while it waits: the summary gives the recorded seed.
    waiting = subprocess.Popen([sys.executable, "-m", "brenvo.augment", str(in_dir), str(out_dir), "--loss", "20",
                                *scheduler], stderr=subprocess.PIPE, text=True)
    try:
        wait_for(lambda: no_workers.scheduler.tasks, "task on the scheduler")
        waiting.send_signal(signal.SIGINT)
        _, err = waiting.communicate(timeout=60)
    finally:
        waiting.kill()
        waiting.wait()
    assert waiting.returncode == 130, err
    assert "2 files: 0 coded" in err
    assert f"interrupted: 2 files not coded; complete outputs are kept, and the same command goes on with " \
        f"--seed {seed}\n" in err

    # Started again without --seed: the recorded one codes every file.
    done = augment(in_dir, out_dir, "--loss", "20", "--workers", "1")
    assert done.returncode == 0, done.stderr
    assert f"seed {seed} " in done.stderr
    for name in ["a.wav", "b.raw"]:
        expected = tmp_path / f"expected.{name}"
        brenvo.roundtrip_file(in_dir / name, expected, loss=20, seed=brenvo.file_seed(seed, name))
        assert (out_dir / name).read_bytes() == expected.read_bytes(), name

    # Other settings into the same folder would mix two runs' files.
    for args in (["--seed", str((seed + 1) % 2**64), "--loss", "20"], ["--loss", "5"]):
        refused = augment(in_dir, out_dir, *args, "--workers", "1", timeout=60)
        assert refused.returncode == 2, refused.stderr
        assert f"was started with --seed {seed} --loss 20 (recorded in {out_dir / RECORD_NAME})" in refused.stderr


def test_a_run_whose_workers_all_die_stops(tmp_path, no_workers):
    source = SPEECH_RAW / "speech_orig_16k.wav"
    in_dir, out_dir = tmp_path / "in", tmp_path / "out"
    if not source.exists():
        missing(f"{source} is missing (Debian package codec2-examples)")
    in_dir.mkdir()
    for n in range(48):  # enough to be far from done when the worker dies
        (in_dir / f"{n:02}.wav").symlink_to(source)
    worker = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker", no_workers.scheduler_address,
                               "--no-nanny", "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: no_workers.scheduler.workers, "worker on the scheduler")
        run = subprocess.Popen([sys.executable, "-m", "brenvo.augment", str(in_dir), str(out_dir), "-q",
                                "--scheduler", no_workers.scheduler_address, "--worker-timeout", "2"],
                               stderr=subprocess.PIPE, text=True)
        try:
            wait_for(lambda: any(out_dir.glob("*.wav")), "output")
            worker.kill()
            _, err = run.communicate(timeout=120)
        finally:
            run.kill()
            run.wait()
    finally:
        worker.kill()
        worker.wait()
    assert run.returncode == 1, err
    counts = next(line for line in err.splitlines() if line.startswith("48 files"))
    coded = int(counts.split(": ")[1].split(" coded")[0])
    # A file whose result had not come back when its worker died counts as
    # not coded, although its output may be there (complete: it was renamed).
    assert f"stopped: no Dask workers for 2 s; {48 - coded} files not coded (run again to go on)" in err, err
    assert coded <= len(list(out_dir.glob("*.wav"))) < 48


def listening(process):
    return [(p, c.laddr) for p in [process] + process.children(recursive=True)
            for c in p.connections(kind="inet") if c.status == psutil.CONN_LISTEN]


def http_status(port, path):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=1) as response:
            return response.status
    except urllib.error.HTTPError as e:
        return e.code
    except (OSError, http.client.HTTPException):  # a Dask connection, not HTTP
        return None


def test_the_local_cluster_listens_on_the_loopback_interface_only():
    me = psutil.Process()
    client, cluster = _client(None, 2)
    try:
        sockets = listening(me)
        assert len(sockets) >= 4  # scheduler, two workers and their nannies
        assert {address.ip for _, address in sockets} == {"127.0.0.1"}, sockets
        for _, address in sockets:
            for path in ("/info/main/workers.html", "/json/identity.json", "/health", "/metrics"):
                assert http_status(address.port, path) != 200, (address, path)
    finally:
        client.close()
        cluster.close()

    # Asked for, the dashboard is served where it was asked to be.
    with local_cluster(1, dashboard="127.0.0.1:0") as cluster:
        port = int(cluster.dashboard_link.split(":")[2].split("/")[0])
        assert http_status(port, "/health") == 200
        assert {address.ip for _, address in listening(me)} == {"127.0.0.1"}


def test_a_files_seed_comes_from_its_path_and_no_other_file(tmp_path, tool):
    small, large = tmp_path / "small", tmp_path / "large"
    for root in (small, large):
        copy_in(SPEECH_WAV / "hts1a.wav", root / "hts1a.wav")
        copy_in(SPEECH_RAW / "vk5qi.raw", root / "spk" / "vk5qi.raw")
    copy_in(SPEECH_RAW / "hts1a.raw", large / "aaa.raw")  # first in path order
    for root in (small, large):
        result = augment(root, tmp_path / f"{root.name}-out", "--loss", "20", "--seed", "9", "--workers", "1")
        assert result.returncode == 0, result.stderr
    for rel in ("hts1a.wav", "spk/vk5qi.raw"):
        assert (tmp_path / "small-out" / rel).read_bytes() == (tmp_path / "large-out" / rel).read_bytes(), rel
    # The tool gives a file of a folder its seed the same way.
    subprocess.run([tool("brenvo"), "roundtrip", "-q", "--loss", "20", "--seed", "9", "-d", str(tmp_path / "tool"),
                    str(small / "hts1a.wav")], check=True)
    assert (tmp_path / "tool" / "hts1a.wav").read_bytes() == (tmp_path / "small-out" / "hts1a.wav").read_bytes()


def test_force_codes_every_file_again_with_new_settings(tmp_path):
    in_dir, out_dir = two_files(tmp_path)
    record = out_dir / RECORD_NAME
    assert augment(in_dir, out_dir, "--loss", "10", "--seed", "2", "--workers", "1").returncode == 0
    refused = augment(in_dir, out_dir, "--loss", "5", "--workers", "1", timeout=60)
    assert refused.returncode == 2 and "--force to code every file again" in refused.stderr, refused.stderr

    # Marked while it runs: a forced run cut short leaves outputs of two
    # settings, which a plain run must not take for a finished folder.
    manifest = json.loads(record.read_text())
    record.write_text(json.dumps({**manifest, "loss": 5.0, "redoing": True}))
    unfinished = augment(in_dir, out_dir, "--loss", "5", "--workers", "1", timeout=60)
    assert unfinished.returncode == 2 and "did not finish" in unfinished.stderr, unfinished.stderr

    forced = augment(in_dir, out_dir, "--loss", "5", "--force", "--workers", "1")
    assert forced.returncode == 0, forced.stderr
    assert "2 files: 2 coded, 0 skipped" in forced.stderr
    assert json.loads(record.read_text()) == {**manifest, "loss": 5.0}
    for name in ("a.wav", "b.raw"):
        expected = tmp_path / f"expected.{name}"
        brenvo.roundtrip_file(in_dir / name, expected, loss=5, seed=brenvo.file_seed(2, name))
        assert (out_dir / name).read_bytes() == expected.read_bytes(), name

    # A folder whose files took their seeds by position cannot be continued.
    record.write_text(json.dumps({"seed": 2, "loss": 5.0, "burst": None}))
    old = augment(in_dir, out_dir, "--loss", "5", "--workers", "1", timeout=60)
    assert old.returncode == 2 and "by position in path order: --force codes every file again" in old.stderr


def test_workers_without_the_package_are_one_clear_error(tmp_path, no_workers):
    in_dir, out_dir = two_files(tmp_path)
    # The system's Python, as a worker started with Debian's dask-worker is.
    python = sys._base_executable
    if subprocess.run([python, "-c", "import brenvo"], capture_output=True).returncode == 0:
        pytest.skip(f"{python} imports brenvo: no worker without it to start")
    worker = subprocess.Popen([python, "-m", "distributed.cli.dask_worker", no_workers.scheduler_address,
                               "--no-nanny", "--nthreads", "1", "--host", "127.0.0.1", "--no-dashboard"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: no_workers.scheduler.workers, "worker on the scheduler")
        result = augment(in_dir, out_dir, "--scheduler", no_workers.scheduler_address, timeout=120)
    finally:
        worker.kill()
        worker.wait()
    assert result.returncode == 1, result.stderr
    lines = result.stderr.splitlines()
    assert len(lines) == 1, result.stderr
    assert lines[0].startswith("brenvo.augment: 1 of 1 Dask workers cannot code the files (no brenvo: tcp://127.0.0.1:")
    assert lines[0].endswith(f"venv/bin/python -m distributed.cli.dask_worker {no_workers.scheduler_address}")
    assert not any(out_dir.glob("*.wav")) and not any(out_dir.glob("*.raw"))


def test_ctrl_c_ends_with_the_summary_and_no_traceback(tmp_path):
    source = SPEECH_RAW / "speech_orig_16k.wav"
    if not source.exists():
        missing(f"{source} is missing (Debian package codec2-examples)")
    in_dir, out_dir = tmp_path / "in", tmp_path / "out"
    in_dir.mkdir()
    for n in range(300):
        (in_dir / f"{n:03}.wav").symlink_to(source)
    # As a terminal sends it: to every process of the run, the cluster's too.
    run = subprocess.Popen([sys.executable, "-m", "brenvo.augment", str(in_dir), str(out_dir), "--workers", "2",
                            "--loss", "5", "--seed", "77"], stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        wait_for(lambda: len(list(out_dir.glob("*.wav"))) >= 20, "outputs")
        os.killpg(run.pid, signal.SIGINT)
        _, err = run.communicate(timeout=120)
    finally:
        run.kill()
        run.wait()
    assert run.returncode == 130, err
    assert "Traceback" not in err and "KeyboardInterrupt" not in err, err
    assert "\n300 files: " in "\n" + err, err
    assert "seed 77 (each file takes brenvo.file_seed(77, its path in the output folder))" in err
    assert "files not coded; complete outputs are kept, and the same command goes on with --seed 77\n" in err
