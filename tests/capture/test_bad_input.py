"""Bad input: a clear message and never a crash. Captures cut short or
damaged (what is whole is extracted, and where it stopped is said), files
that are not captures, link types not read, UDP that is not RTP, RTP of
other codecs only, zero-length payloads, absurd timestamp jumps."""

import os
import struct

from capture_kit import T0, Endpoints, extract, rtp, udp_packets, write_capture
from test_streams import SSRC, craft, expected_samples, payload, steady

PCAP_HEADER = 24
RECORD_HEADER = 16


def record_offsets(path):
    """Where each record of a pcap file starts."""
    data = open(path, "rb").read()
    at, offsets = PCAP_HEADER, []
    while at + RECORD_HEADER <= len(data):
        offsets.append(at)
        caplen = struct.unpack("<I", data[at + 8:at + 12])[0]
        at += RECORD_HEADER + caplen
    return offsets


def test_cut_short_capture_is_extracted_as_far_as_it_is_whole(frames, tmp_path):
    packets = steady(frames, count=30)
    craft(tmp_path / "c.pcap", packets)
    offsets = record_offsets(str(tmp_path / "c.pcap"))
    data = open(tmp_path / "c.pcap", "rb").read()
    open(tmp_path / "cut.pcap", "wb").write(data[:offsets[20] + 30])  # inside record 21
    result = extract(str(tmp_path / "cut.pcap"), str(tmp_path / "out"))
    assert "cut short" in result.stderr and "after frame 20" in result.stderr
    capture = result.report["capture"]
    assert capture["complete"] is False and "after frame 20" in capture["stopped"]
    assert "byte %d" % offsets[20] in capture["stopped"]
    assert result.stream()["packets"] == 20
    assert result.samples("stream-001.wav") == [expected_samples(packets[:20], tmp_path)]


def test_corrupt_record_stops_the_reading_there(frames, tmp_path):
    packets = steady(frames, count=30)
    craft(tmp_path / "c.pcap", packets)
    offsets = record_offsets(str(tmp_path / "c.pcap"))
    data = bytearray(open(tmp_path / "c.pcap", "rb").read())
    data[offsets[12] + 8:offsets[12] + 12] = struct.pack("<I", 0x7FFFFFFF)  # an absurd captured length
    open(tmp_path / "bad.pcap", "wb").write(bytes(data))
    result = extract(str(tmp_path / "bad.pcap"), str(tmp_path / "out"))
    assert result.report["capture"]["complete"] is False
    assert "after frame 12" in result.report["capture"]["stopped"]
    assert result.samples("stream-001.wav") == [expected_samples(packets[:12], tmp_path)]


def test_not_a_capture(tmp_path):
    open(tmp_path / "notes.txt", "w").write("not a capture at all\n" * 10)
    result = extract(str(tmp_path / "notes.txt"), str(tmp_path / "out"), check=False)
    assert result.returncode == 1
    assert "notes.txt" in result.stderr and "brenvo" in result.stderr
    assert not os.path.exists(tmp_path / "out")
    result = extract(str(tmp_path / "missing.pcap"), str(tmp_path / "out"), check=False)
    assert result.returncode == 1 and "missing.pcap" in result.stderr


def test_unknown_link_type(tmp_path):
    header = struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 147)  # USER0
    record = struct.pack("<IIII", 1, 0, 4, 4) + b"abcd"
    open(tmp_path / "user.pcap", "wb").write(header + record)
    result = extract(str(tmp_path / "user.pcap"), str(tmp_path / "out"), check=False)
    assert result.returncode == 1
    assert "link type" in result.stderr and "147" in result.stderr


def test_other_udp_and_stray_lookalikes_are_not_streams(frames, tmp_path):
    """DNS-like datagrams, a lone packet that parses as RTP of payload type 18
    and a burst of PCMU around one real stream: only the stream is taken."""
    packets = steady(frames, count=20)
    timed = [(p["arrival"], rtp(p["seq"], p["ts"], SSRC, payload(p), marker=p["marker"])) for p in packets]
    ip = udp_packets(Endpoints(), timed)
    ip += [(T0 + 0.003 * i, Endpoints("10.0.0.9", 53, "10.0.0.1", 33000 + i).ip(bytes([i, 7]) + b"\x01\x00" * 20))
           for i in range(30)]
    ip.append((T0 + 0.1, Endpoints("10.0.0.7", 999, "10.0.0.8", 999).ip(rtp(5, 5, 5, b"\x11" * 20))))
    pcmu = [(T0 + 0.02 * i, rtp(i, 160 * i, 0x0, b"\xff" * 160, pt=0)) for i in range(10)]
    ip += udp_packets(Endpoints("10.0.0.3", 7000, "10.0.0.4", 7002), pcmu)
    write_capture(str(tmp_path / "c.pcap"), sorted(ip, key=lambda x: x[0]))
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    assert len(result.report["streams"]) == 1
    capture = result.report["capture"]
    assert capture["unconfirmed_packets"] == 1
    assert capture["not_rtp"] == 30
    assert result.report["payload_types_seen"] == {"0": 9}
    assert result.samples("stream-001.wav") == [expected_samples(packets, tmp_path)]


def test_no_stream_of_this_codec_names_what_it_saw(tmp_path):
    pcmu = [(T0 + 0.02 * i, rtp(i, 160 * i, 0xA, b"\xff" * 160, pt=0)) for i in range(10)]
    pcma = [(T0 + 0.02 * i, rtp(i, 160 * i, 0xB, b"\xd5" * 160, pt=8)) for i in range(5)]
    timed = udp_packets(Endpoints(), pcmu) + udp_packets(Endpoints("10.0.0.5", 1, "10.0.0.6", 2), pcma)
    write_capture(str(tmp_path / "c.pcap"), sorted(timed, key=lambda x: x[0]))
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), check=False)
    assert result.returncode == 1
    assert "no stream of this codec" in result.stderr
    assert "0 (9 packets), 8 (4 packets)" in result.stderr
    assert not os.path.exists(tmp_path / "out")
    empty = tmp_path / "empty.pcap"
    write_capture(str(empty), [])
    result = extract(str(empty), str(tmp_path / "out"), check=False)
    assert result.returncode == 1 and "no other RTP seen either" in result.stderr


def test_zero_length_payloads(frames, tmp_path):
    """Packets without frames are counted as empty; the frame time they leave
    open before the next timestamp is silence (the sender had nothing)."""
    packets = steady(frames, count=20)
    for i in (5, 11):
        packets[i]["frames"] = []
    craft(tmp_path / "c.pcap", packets)
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    stream = result.stream()
    assert stream["empty"] == 2 and stream["lost"] == 0
    assert result.samples("stream-001.wav") == [expected_samples(packets, tmp_path)]


def test_absurd_timestamp_jump_plays_as_silence_not_concealment(frames, tmp_path):
    """A timestamp that jumps hours ahead while the packets keep coming every
    20 ms: a new timeline after a short silence, not hours of audio."""
    packets = steady(frames, count=40)
    for p in packets[20:]:
        p["ts"] = (p["ts"] + 8000 * 3600 * 5) % 2**32
    craft(tmp_path / "c.pcap", packets)
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    stream = result.stream()
    (mono,) = result.samples("stream-001.wav")
    assert 80 * 80 <= len(mono) <= 80 * 80 + 8000  # the 80 frames and at most a second between
    assert stream["played_speech"] == 80 and stream["played_lost"] == 0


def test_output_folder_that_is_a_file(frames, tmp_path):
    craft(tmp_path / "c.pcap", steady(frames, count=5))
    open(tmp_path / "out", "w").write("x")
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), check=False)
    assert result.returncode == 1 and "not a folder" in result.stderr


def test_capture_clock_jumping_a_day_ahead_makes_no_day_of_audio(frames, tmp_path):
    """The capture's times jump a day ahead mid-stream (and one packet is
    stamped a week back): the source is idle beyond the timeout, so what comes
    after is a stream of its own; neither mode writes a day of silence."""
    packets = steady(frames, count=30)
    for p in packets[15:]:
        p["arrival"] += 86400
    packets[5]["arrival"] -= 7 * 86400
    craft(tmp_path / "c.pcap", packets)
    for options in ([], ["--jitter-buffer", "60"]):
        result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), *options)
        streams = result.report["streams"]
        assert len(streams) == 2
        assert sum(s["samples"] for s in streams) <= 30 * 160 + 2 * 8000


def test_a_file_that_cannot_be_written_leaves_the_old_one(frames, tmp_path):
    """Files may grow to 16 kB only (RLIMIT_FSIZE): the stream's WAV cannot be
    written; the old file of that name stays as it was, no temporary is left,
    the report says the file is missing, and the exit status is 1."""
    import resource
    import signal
    import subprocess
    from capture_kit import TOOL
    craft(tmp_path / "c.pcap", steady(frames, count=100))  # 2 s: 32 kB of samples
    out = tmp_path / "out"
    out.mkdir()
    (out / "stream-001.wav").write_bytes(b"an earlier run's file")

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))

    proc = subprocess.run([TOOL, "rtp", "extract", "-q", str(tmp_path / "c.pcap"), "-o", str(out)],
                          capture_output=True, text=True, timeout=60, preexec_fn=limit)
    assert proc.returncode == 1
    assert "stream-001.wav" in proc.stderr and "not written" in proc.stderr
    assert (out / "stream-001.wav").read_bytes() == b"an earlier run's file"
    assert sorted(p.name for p in out.iterdir()) == ["report.json", "stream-001.wav"]
    import json
    assert json.load(open(out / "report.json"))["streams"][0]["file"] is None
