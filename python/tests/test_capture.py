"""brenvo.read_capture on captures crafted with scapy (the capture tests'
kit, tests/capture): a SIP call's streams against the frame decoder on the
same frames and losses and their figures against RFC 3550's algorithms, the
stereo call, the report as `brenvo rtp extract` writes it, any output rate,
the jitter buffer, bad input and the argument checks."""
import json
import os
import subprocess

import numpy as np
import pytest
import soundfile

import brenvo
import expected_audio
import rfc3550
from capture_kit import Endpoints, rtp, udp_packets, write_capture
from test_jitter_buffer import by_arrival, spiky
from test_sip import CALLER, one_call
from test_streams import check_against_reference, craft, expected_samples, steady


@pytest.fixture(scope="module")
def frames(speech):
    """Four seconds of real speech as 10-byte frames."""
    x = np.tile(speech, 2)[: 400 * 80]
    bits = brenvo.Encoder().encode(x)
    return [bits[i : i + 10] for i in range(0, len(bits), 10)]


@pytest.fixture(autouse=True)
def frame_decoder(tool, monkeypatch):
    """The expected audio comes from the frame decoder of the build."""
    monkeypatch.setattr(expected_audio, "DECODER_TOOL", tool("brenvo_decoder"))


def test_a_sip_call_gives_its_streams_the_stereo_call_and_the_report(frames, tmp_path, tool):
    timed, up, down = one_call(frames, "call-1@example.invalid", CALLER, 96, 97, "96 G729/8000",
                               "97 g729/8000", callee_sid=10)
    path = tmp_path / "call.pcap"
    write_capture(str(path), timed)
    capture = brenvo.read_capture(path)

    assert capture.sample_rate == 8000 and capture.report["capture"]["sip_calls"] == 1
    caller, callee = capture.streams
    assert (caller["side"], caller["payload_type"], callee["side"], callee["payload_type"]) == \
        ("caller", 97, "callee", 96)
    for stream, packets in ((caller, up), (callee, down)):
        check_against_reference(stream, packets)
        assert stream["audio"].dtype == np.int16 and stream["audio"].ndim == 1
        np.testing.assert_array_equal(stream["audio"], expected_samples(packets, tmp_path))
        assert len(stream["audio"]) == stream["samples"]
    assert callee["sid_frames"] == 1

    (call,) = capture.calls
    assert call["sip_call_id"] == "call-1@example.invalid" and call["streams"] == ["stream-001", "stream-002"]
    stereo = call["audio"]
    assert stereo.shape == (call["samples"], 2)
    for channel, stream in enumerate((caller, callee)):
        at = call["offsets"][stream["id"]]
        placed = np.zeros(call["samples"], np.int16)
        placed[at : at + len(stream["audio"])] = stream["audio"]
        np.testing.assert_array_equal(stereo[:, channel], placed)

    # The report is the one `brenvo rtp extract` writes, but for the files it names.
    out = tmp_path / "out"
    subprocess.run([tool("brenvo"), "rtp", "extract", "-q", str(path), "-o", str(out)], check=True, timeout=120)
    written = json.loads((out / "report.json").read_text())
    for entry in written["streams"] + written["calls"]:
        entry["file"] = None
    assert capture.report == written
    assert "audio" not in capture.report["streams"][0]


def test_any_output_rate_through_the_audio_layers_resampler(frames, tmp_path):
    """A stream without losses is its frames decoded, so at any rate it is
    what decode_file makes of them; a call's channels are resampled each."""
    packets = steady(frames, count=50)
    craft(tmp_path / "c.pcap", packets)
    (tmp_path / "s.frames").write_bytes(b"".join(frames[:100]))
    for rate in (16000, 44100):
        got = brenvo.read_capture(tmp_path / "c.pcap", sample_rate=rate)
        brenvo.decode_file(tmp_path / "s.frames", tmp_path / f"s{rate}.wav", sample_rate=rate)
        want, file_rate = soundfile.read(tmp_path / f"s{rate}.wav", dtype="int16")
        assert got.sample_rate == file_rate == rate
        np.testing.assert_array_equal(got.streams[0]["audio"], want)

    down = [dict(p, arrival=p["arrival"] + 0.0115) for p in steady(frames[100:], count=50, seq0=7)]
    craft(tmp_path / "a.pcap", packets)
    craft(tmp_path / "b.pcap", down, endpoints=Endpoints().mirrored(), ssrc=0xB)
    from scapy.all import rdpcap, wrpcap
    both = sorted(list(rdpcap(str(tmp_path / "a.pcap"))) + list(rdpcap(str(tmp_path / "b.pcap"))),
                  key=lambda f: f.time)
    wrpcap(str(tmp_path / "call.pcap"), both)
    at_8k = brenvo.read_capture(tmp_path / "call.pcap").calls[0]["audio"]
    at_16k = brenvo.read_capture(tmp_path / "call.pcap", 16000).calls[0]["audio"]
    assert at_16k.shape == (2 * len(at_8k), 2)
    assert np.corrcoef(at_16k[::2, 1].astype(float), at_8k[:, 1].astype(float))[0, 1] > 0.9


def test_through_a_jitter_buffer_late_packets_are_lost(frames, tmp_path):
    packets = spiky(frames, {8: 0.065, 9: 0.07, 20: 0.09})  # too late for 60 ms
    craft(tmp_path / "c.pcap", packets)
    capture = brenvo.read_capture(tmp_path / "c.pcap", jitter_buffer=60)
    (stream,) = capture.streams
    assert stream["late"] == rfc3550.late_packets([(p["ts"], round(p["arrival"] * 1e6)) for p in packets], 60) == 3
    assert capture.report["playout"] == {"mode": "jitter-buffer", "delay_ms": 60, "adaptive": False,
                                         "idle_timeout": 60.0}
    np.testing.assert_array_equal(stream["audio"], expected_audio.decode(by_arrival(packets, 60), str(tmp_path)))
    assert brenvo.read_capture(tmp_path / "c.pcap", jitter_buffer=100).streams[0]["late"] == 0


def test_bad_captures_and_captures_without_the_codec(frames, tmp_path, monkeypatch):
    with pytest.raises(brenvo.Error, match="missing.pcap"):
        brenvo.read_capture(tmp_path / "missing.pcap")
    (tmp_path / "text.pcap").write_text("not a capture\n" * 10)
    with pytest.raises(brenvo.Error, match="text.pcap"):
        brenvo.read_capture(tmp_path / "text.pcap")

    # Cut short inside a record: read as far as it is whole, and said so.
    packets = steady(frames, count=40)
    craft(tmp_path / "c.pcap", packets)
    whole = (tmp_path / "c.pcap").read_bytes()
    (tmp_path / "cut.pcap").write_bytes(whole[: len(whole) - 30])
    cut = brenvo.read_capture(tmp_path / "cut.pcap")
    assert cut.report["capture"]["complete"] is False and cut.report["capture"]["stopped"]
    np.testing.assert_array_equal(cut.streams[0]["audio"], expected_samples(packets[:-1], tmp_path))

    # Other RTP only: no streams, the payload types seen named; taken when asked for.
    timed = [(p["arrival"], rtp(p["seq"], p["ts"], 0x99, b"".join(p["frames"]), pt=0)) for p in packets]
    write_capture(str(tmp_path / "pcmu.pcap"), udp_packets(Endpoints(), timed))
    none = brenvo.read_capture(tmp_path / "pcmu.pcap")
    assert none.streams == [] and none.calls == [] and list(none.report["payload_types_seen"]) == ["0"]
    assert len(brenvo.read_capture(tmp_path / "pcmu.pcap", payload_types=[0]).streams) == 1

    # "-" is a file of that name.
    os.replace(tmp_path / "c.pcap", tmp_path / "-")
    monkeypatch.chdir(tmp_path)
    assert len(brenvo.read_capture("-").streams) == 1


@pytest.mark.parametrize("arguments, error, message", [
    (dict(sample_rate=0), ValueError, "sample_rate"),
    (dict(sample_rate=8000.5), ValueError, "sample_rate"),
    (dict(jitter_buffer=5001), ValueError, "0 to 5000 ms"),
    (dict(jitter_buffer=-1), ValueError, "0 to 5000 ms"),
    (dict(jitter_buffer=60.0), TypeError, "jitter_buffer"),
    (dict(jitter_buffer=10, adaptive=True), ValueError, "20 to 500 ms"),
    (dict(payload_types=[128]), ValueError, "0 to 127"),
    (dict(payload_types=["96"]), TypeError, "payload_types"),
    (dict(idle_timeout=0.5), ValueError, "1 to 86400 s"),
    (dict(idle_timeout=float("nan")), ValueError, "1 to 86400 s"),
    (dict(idle_timeout="60"), TypeError, "idle_timeout"),
])
def test_arguments_are_checked_before_reading(arguments, error, message, tmp_path):
    with pytest.raises(error, match=message):
        brenvo.read_capture(tmp_path / "never-read.pcap", **arguments)
