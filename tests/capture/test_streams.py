"""One stream's edge cases in a capture: the report's loss, duplicate,
reordering and jitter figures against RFC 3550's algorithms run here on the
crafted packets, and the decoded samples against the frame decoder."""

import pytest

import expected_audio
import rfc3550
from capture_kit import T0, Endpoints, extract, rtp, udp_packets, write_capture

SSRC = 0x5EED1234


def steady(frames, count=40, seq0=1000, ts0=160000, per_packet=2):
    """count packets of per_packet frames, 20 ms apart, M=1 on the first."""
    out = []
    for i in range(count):
        out.append({"seq": (seq0 + i) & 0xFFFF, "ts": (ts0 + 80 * per_packet * i) % 2**32,
                    "frames": frames[per_packet * i:per_packet * (i + 1)], "sid": False,
                    "marker": i == 0, "arrival": T0 + 0.02 * i + 0.001, "extra": {}})
    return out


def jitter(packets):
    # Deterministic transit changes of 0 to 14 ms, arrival order kept.
    for i, p in enumerate(packets):
        p["arrival"] += ((i * 7919) % 15) / 1000.0
    packets.sort(key=lambda p: p["arrival"])
    return packets


def lose(packets, *which):
    return [p for i, p in enumerate(packets) if i not in which]


def reorder(packets):
    packets[10]["arrival"], packets[11]["arrival"] = packets[11]["arrival"], packets[10]["arrival"]
    packets[20]["arrival"] += 0.07  # 3.5 packet times late, still within the 1 s window
    packets.sort(key=lambda p: p["arrival"])
    return packets


def duplicate(packets):
    copy = dict(packets[7])
    copy["arrival"] += 0.005
    packets.append(copy)
    packets.sort(key=lambda p: p["arrival"])
    return packets


def sid_then_dtx(packets):
    # Packet 15 ends the talkspurt with a SID frame; 1.2 s of nothing; then speech with M=1.
    packets[15]["sid"] = True
    for p in packets[16:]:
        p["ts"] = (p["ts"] + 9600) % 2**32
        p["arrival"] += 1.2
    packets[16]["marker"] = True
    return packets


def with_extra(packets, **extra):
    for i, p in enumerate(packets):
        if i % 3 == 1:
            p["extra"] = dict(extra)
    return packets


CASES = {
    "steady": lambda f: steady(f),
    "jitter": lambda f: jitter(steady(f)),
    "loss": lambda f: lose(steady(f), 5, 12, 13, 30),
    "reordered": lambda f: reorder(steady(f)),
    "duplicates": lambda f: duplicate(steady(f)),
    "sequence and timestamp wrap": lambda f: steady(f, seq0=65520, ts0=2**32 - 1600),
    "sid and dtx gap with marker": lambda f: sid_then_dtx(steady(f)),
    "padding": lambda f: with_extra(steady(f), padding=5),
    "header extension": lambda f: with_extra(steady(f), extension=(0xBEDE, b"\x10\xaa\0\0")),
    "csrc list": lambda f: with_extra(steady(f), csrcs=(0x1111, 0x2222)),
    "one frame a packet": lambda f: steady(f, count=60, per_packet=1),
    "five frames a packet": lambda f: steady(f, count=30, per_packet=5),
}


def payload(p):
    return b"".join(p["frames"]) + (b"\x7f\x42" if p["sid"] else b"")


def craft(path, packets, endpoints=None, ssrc=SSRC, link="ethernet", pcapng=False):
    endpoints = endpoints or Endpoints()
    timed = [(p["arrival"], rtp(p["seq"], p["ts"], ssrc, payload(p), marker=p["marker"], **p["extra"]))
             for p in packets]
    write_capture(str(path), udp_packets(endpoints, timed), link=link, pcapng=pcapng)


def expected_samples(packets, tmp_path):
    # A talkspurt starts with M=1, after a SID frame, and after a timestamp gap
    # that the sequence numbers do not show (a sender in DTX without M).
    unique = {p["seq"]: p for p in packets}.values()
    marked = []
    previous = None
    for p in sorted(unique, key=lambda p: p["arrival"]):
        start = p["marker"]
        if previous is not None:
            end = previous["ts"] + 80 * (len(previous["frames"]) + previous["sid"])
            gap = (p["ts"] - end + 2**31) % 2**32 - 2**31
            start = start or previous["sid"] or (p["seq"] == (previous["seq"] + 1) & 0xFFFF and gap > 0)
        marked.append(dict(p, talkspurt=start))
        previous = p
    return expected_audio.decode(expected_audio.by_timestamp(marked), str(tmp_path))


def check_against_reference(stream, packets):
    want = rfc3550.stream_statistics([(p["seq"], p["ts"], round(p["arrival"] * 1e6)) for p in packets])
    for key in ("expected", "received", "lost", "duplicates", "reordered"):
        assert stream[key] == want[key], key
    assert stream["max_jitter"] == pytest.approx(want["max_jitter"], abs=1e-3)
    assert stream["mean_jitter"] == pytest.approx(want["mean_jitter"], abs=1e-3)


@pytest.mark.parametrize("case", sorted(CASES))
def test_stream_case(case, frames, tmp_path):
    packets = CASES[case](frames)
    craft(tmp_path / "c.pcap", packets)
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    assert len(result.report["streams"]) == 1
    stream = result.stream()
    check_against_reference(stream, packets)
    assert stream["ssrc"] == SSRC and stream["payload_type"] == 18
    assert stream["source"] == "10.0.0.1:4000" and stream["destination"] == "10.0.0.2:5000"
    assert stream["call"] is None and stream["file"] == "stream-001.wav"
    assert stream["packets"] == len(packets)
    assert stream["frames"] == sum(len(p["frames"]) for p in {p["seq"]: p for p in packets}.values())
    assert stream["sid_frames"] == sum(p["sid"] for p in packets)
    assert stream["late"] == 0 and stream["malformed"] == 0
    (mono,) = result.samples("stream-001.wav")
    assert mono == expected_samples(packets, tmp_path)


def test_ssrc_restart_is_a_second_stream(frames, tmp_path):
    """A source that restarts with a new SSRC, sequence and timestamp on the same
    ports: two streams, each measured and played on its own."""
    first = steady(frames, count=20)
    second = steady(frames[40:], count=20, seq0=7, ts0=99999)
    for p in second:
        p["arrival"] += 0.4 + 0.02 * 20
    craft(tmp_path / "a.pcap", first)
    craft(tmp_path / "b.pcap", second, ssrc=0xABCDEF01)
    from scapy.all import rdpcap, wrpcap
    wrpcap(str(tmp_path / "c.pcap"), list(rdpcap(str(tmp_path / "a.pcap"))) + list(rdpcap(str(tmp_path / "b.pcap"))))
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    streams = result.report["streams"]
    assert [s["ssrc"] for s in streams] == [SSRC, 0xABCDEF01]
    for stream, packets, name in zip(streams, (first, second), ("stream-001.wav", "stream-002.wav")):
        check_against_reference(stream, packets)
        assert result.samples(name) == [expected_samples(packets, tmp_path)]


def test_malformed_packets_are_counted_and_lost(frames, tmp_path):
    """A packet whose payload is 15 bytes and one whose padding count overruns it
    are malformed: counted, and their frames concealed as lost."""
    packets = steady(frames, count=20)
    timed = []
    for i, p in enumerate(packets):
        data = rtp(p["seq"], p["ts"], SSRC, payload(p), marker=p["marker"])
        if i == 6:
            data = data[:12 + 15]
        if i == 9:
            data = rtp(p["seq"], p["ts"], SSRC, payload(p)[:-1] + b"\x7f", marker=False)
            data = bytes([data[0] | 0x20]) + data[1:]
        timed.append((p["arrival"], data))
    write_capture(str(tmp_path / "c.pcap"), udp_packets(Endpoints(), timed))
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    stream = result.stream()
    good = lose(packets, 6, 9)
    assert stream["malformed"] == 2
    assert stream["lost"] == 2 and stream["expected"] == 19
    assert result.samples("stream-001.wav") == [expected_samples(good, tmp_path)]
