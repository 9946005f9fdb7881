"""The file functions: the tool's outputs, the report, and failures that
name the file and leave an existing output alone."""
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest
import soundfile

import brenvo
from conftest import SPEECH_WAV, missing


@pytest.fixture(scope="module")
def wav() -> Path:
    path = SPEECH_WAV / "hts1a.wav"
    if not path.exists():
        missing(f"{path} is missing (Debian package codec2-examples)")
    return path


def test_outputs_are_the_tools(wav, tool, tmp_path):
    cases = [
        (brenvo.encode_file, {}, ["encode"], wav, "x.frames"),
        (brenvo.roundtrip_file, {"loss": 10, "burst": 2, "seed": 8}, ["roundtrip", "--loss", "10", "--burst", "2",
                                                                       "--seed", "8"], wav, "x.wav"),
    ]
    frames = tmp_path / "tool.frames"
    subprocess.run([tool("brenvo"), "encode", "-q", str(wav), str(frames)], check=True)
    cases.append((brenvo.decode_file, {"sample_rate": 16000, "align": True},
                  ["decode", "--rate", "16000", "--align"], frames, "x.flac"))
    for function, kwargs, args, source, name in cases:
        ours, theirs = tmp_path / f"ours.{name}", tmp_path / f"tool.{name}"
        function(source, ours, **kwargs)
        subprocess.run([tool("brenvo"), *args, "-q", str(source), str(theirs)], check=True)
        assert ours.read_bytes() == theirs.read_bytes(), function.__name__


def test_reports_say_what_was_coded(wav, tmp_path):
    report = brenvo.roundtrip_file(str(wav), str(tmp_path / "out.wav"), loss=50, seed=1)
    assert report.name == str(wav)
    assert (report.sample_rate, report.channels) == (8000, 1)
    assert report.duration == pytest.approx(3.0)
    assert report.frames == 301 and 100 < report.lost < 200
    assert brenvo.encode_file(wav, tmp_path / "x.frames").frames == 300
    decoded = brenvo.decode_file(tmp_path / "x.frames", tmp_path / "x.raw")
    assert (decoded.frames, decoded.lost, decoded.sample_rate, decoded.duration) == (300, 0, 8000, 3.0)


def test_paths_of_every_kind(wav, tmp_path):
    for target in (tmp_path / "a.frames", str(tmp_path / "b.frames"), bytes(tmp_path / "c.frames")):
        brenvo.encode_file(wav, target)
    assert (tmp_path / "a.frames").read_bytes() == (tmp_path / "c.frames").read_bytes()


def test_multichannel_files_are_mixed_down(tmp_path):
    x = (np.random.default_rng(2).standard_normal((8000, 2)) * 3000).astype(np.int16)
    soundfile.write(tmp_path / "stereo.wav", x, 8000, subtype="PCM_16")
    report = brenvo.roundtrip_file(tmp_path / "stereo.wav", tmp_path / "out.wav", seed=0)
    y, rate = soundfile.read(tmp_path / "out.wav", dtype="int16")
    assert report.channels == 2 and y.shape == (8000,) and rate == 8000


@pytest.mark.parametrize(
    "name, content, call, message",
    [
        ("missing.wav", None, brenvo.encode_file, "missing.wav: .*No such file"),
        ("in.wav", b"RIFF not really a wave file", brenvo.encode_file, "in.wav: not a readable audio file"),
        ("in.raw", b"", brenvo.roundtrip_file, "in.raw: no audio in it"),
        ("in.frames", bytes(25), brenvo.decode_file, "in.frames: ends in a partial frame of 5 bytes"),
    ],
)
def test_failures_name_the_file_and_keep_the_old_output(tmp_path, name, content, call, message):
    source = tmp_path / name
    if content is not None:
        source.write_bytes(content)
    target = tmp_path / "out.raw"
    target.write_bytes(b"older output")
    with pytest.raises(brenvo.Error, match=message):
        call(source, target)
    assert target.read_bytes() == b"older output"
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted({name, "out.raw"} - {"missing.wav"})


def test_unwritable_output_and_bad_settings(wav, tmp_path):
    with pytest.raises(brenvo.Error, match="no-such-folder"):
        brenvo.encode_file(wav, tmp_path / "no-such-folder" / "x.frames")
    with pytest.raises(ValueError, match="between 0 and 100 percent"):
        brenvo.roundtrip_file(wav, tmp_path / "x.wav", loss=-1)
    assert not (tmp_path / "x.wav").exists()


@pytest.mark.parametrize("container, subtype", [("WAV", "PCM_16"), ("WAV", "FLOAT"), ("WAV", "DOUBLE"),
                                                ("AU", "FLOAT"), ("AIFF", "FLOAT"), ("FLAC", "PCM_24")])
def test_every_format_keeps_the_level(wav, tmp_path, container, subtype):
    """The output is in the input's format: a float file holds each 16-bit
    sample / 32768, the samples the in-memory channel gives."""
    x, rate = soundfile.read(wav, dtype="int16")
    source, target = tmp_path / f"in.{container.lower()}", tmp_path / f"out.{container.lower()}"
    # Float files get the samples / 32768 (libsndfile would store int16 values as they are).
    soundfile.write(source, x / 32768 if subtype in ("FLOAT", "DOUBLE") else x, rate, format=container,
                    subtype=subtype)
    brenvo.roundtrip_file(source, target, loss=5, seed=4)
    y, _ = soundfile.read(target, dtype="float64")
    assert soundfile.info(target).subtype == subtype
    np.testing.assert_array_equal(y, brenvo.roundtrip(x, rate, loss=5, seed=4) / 32768)


def test_reports_pickle_and_come_back_from_a_process_pool(wav, tmp_path):
    import pickle
    from concurrent.futures import ProcessPoolExecutor

    odd_name = tmp_path / os.fsdecode(b"in-\xff.wav")  # a name that is not valid text
    odd_name.write_bytes(wav.read_bytes())
    report = brenvo.roundtrip_file(odd_name, tmp_path / "out.wav", loss=50, seed=1)
    copy = pickle.loads(pickle.dumps(report))
    public = [a for a in dir(report) if not a.startswith("_")]
    assert {a: getattr(copy, a) for a in public} == {a: getattr(report, a) for a in public}
    assert repr(copy) == repr(report)
    with ProcessPoolExecutor(1) as pool:
        remote = pool.submit(brenvo.encode_file, wav, tmp_path / "pool.frames").result(timeout=120)
    assert (remote.frames, remote.name) == (300, str(wav))


def test_a_dash_is_a_file_name(wav, tmp_path, monkeypatch, capfd):
    monkeypatch.chdir(tmp_path)
    Path("-").write_bytes(wav.read_bytes())
    assert brenvo.encode_file("-", "a.frames").name == "./-"
    brenvo.encode_file(wav, "b.frames")
    assert Path("a.frames").read_bytes() == Path("b.frames").read_bytes()
    brenvo.decode_file("a.frames", b"-")
    brenvo.decode_file("a.frames", "c.raw")
    assert Path("-").read_bytes() == Path("c.raw").read_bytes()
    assert capfd.readouterr().out == ""
