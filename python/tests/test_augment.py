"""python -m brenvo.augment on a small tree with a local Dask cluster of two
worker processes: every good output, the failure report, and a second run
(on a scheduler given by address) that skips what the first completed."""
import os
import shutil
import subprocess
import sys

import pytest

import brenvo
from conftest import SPEECH_RAW, SPEECH_WAV, missing

# Relative paths in the order that gives each its seed (SEED + n - 1).
TREE = {
    "a/hts1a.wav": SPEECH_WAV / "hts1a.wav",
    "b/c/speech16k.wav": SPEECH_RAW / "speech_orig_16k.wav",
    "bad.wav": None,  # not audio: fails
    "vk5qi.raw": SPEECH_RAW / "vk5qi.raw",
}


def run(in_dir, out_dir, *extra, workers=True):
    return subprocess.run(
        [sys.executable, "-m", "brenvo.augment", str(in_dir), str(out_dir), "--loss", "10", "--burst", "2",
         "--seed", "5", *(["--workers", "2"] if workers else []), *extra],
        capture_output=True, text=True, timeout=300, cwd=in_dir)


@pytest.fixture
def tree(tmp_path):
    in_dir = tmp_path / "in"
    for rel, source in TREE.items():
        (in_dir / rel).parent.mkdir(parents=True, exist_ok=True)
        if source is None:
            (in_dir / rel).write_bytes(os.urandom(2000))
        elif not source.exists():
            missing(f"{source} is missing (Debian package codec2-examples)")
        else:
            shutil.copyfile(source, in_dir / rel)
    (in_dir / "a" / "notes.txt").write_text("not audio: left alone\n")
    return in_dir, tmp_path / "out"


def test_a_tree_on_a_local_cluster_and_a_second_run(tree, tmp_path):
    in_dir, out_dir = tree
    first = run(in_dir, out_dir)
    assert first.returncode == 1, first.stderr
    assert "4 files: 3 coded, 0 skipped (already done), 1 failed" in first.stderr
    assert f"{in_dir / 'bad.wav'}: not a readable audio file" in first.stderr
    assert "seed 5 " in first.stderr and "hours of audio" in first.stderr

    for n, rel in enumerate(TREE):
        if TREE[rel] is None:
            assert not (out_dir / rel).exists()
            continue
        expected = tmp_path / ("expected" + os.path.splitext(rel)[1])
        brenvo.roundtrip_file(in_dir / rel, expected, loss=10, burst=2, seed=5 + n)
        assert (out_dir / rel).read_bytes() == expected.read_bytes(), rel
    written = sorted(str(p.relative_to(out_dir)) for p in out_dir.rglob("*") if p.is_file())
    assert written == sorted(rel for rel in TREE if TREE[rel] is not None)  # no temporaries left

    # Again, with one output gone, on a running scheduler: only that file is
    # coded again, to the same bytes; the others are left alone.
    redo = out_dir / "a" / "hts1a.wav"
    first_bytes = redo.read_bytes()
    redo.unlink()
    stamps = {p: p.stat().st_mtime_ns for p in out_dir.rglob("*") if p.is_file()}
    from distributed import LocalCluster

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        second = run(in_dir, out_dir, "-q", "--scheduler", cluster.scheduler_address, workers=False)
    assert second.returncode == 1, second.stderr
    assert "4 files: 1 coded, 2 skipped (already done), 1 failed" in second.stderr
    assert redo.read_bytes() == first_bytes
    assert {p: p.stat().st_mtime_ns for p in out_dir.rglob("*") if p.is_file() and p != redo} == stamps


def test_usage_errors(tree):
    in_dir, out_dir = tree
    for args, message in [
        (["--loss", "101"], "between 0 and 100 percent"),
        (["--workers", "0"], "--workers needs 1 or more"),
        (["--seed", "-1"], "--seed needs a whole number"),
    ]:
        result = subprocess.run([sys.executable, "-m", "brenvo.augment", str(in_dir), str(out_dir), *args],
                                capture_output=True, text=True, timeout=60, cwd=in_dir)
        assert result.returncode == 2 and message in result.stderr, (args, result.stderr)
    inside = subprocess.run([sys.executable, "-m", "brenvo.augment", str(in_dir), str(in_dir / "out")],
                            capture_output=True, text=True, timeout=60, cwd=in_dir)
    assert inside.returncode == 2 and "must not be the input folder or inside it" in inside.stderr
    assert not out_dir.exists()
