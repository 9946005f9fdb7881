"""The same stream through every link type, IPv6, pcapng and IP fragments:
found and decoded alike (the samples of the frame decoder), with the
addresses written as the report writes them."""

import pytest

from capture_kit import Endpoints, extract, fragments_of, rtp, write_capture
from test_streams import SSRC, craft, expected_samples, payload, steady

V4 = Endpoints()
V6 = Endpoints("2001:db8::1", 4000, "2001:db8::2", 5000)


@pytest.mark.parametrize("link", ["ethernet", "vlan", "qinq", "sll", "sll2", "raw", "null", "loop"])
@pytest.mark.parametrize("family", ["ipv4", "ipv6"])
@pytest.mark.parametrize("pcapng", [False, True], ids=["pcap", "pcapng"])
def test_link_types(link, family, pcapng, frames, tmp_path):
    if pcapng and link != "ethernet":
        pytest.skip("scapy writes Ethernet interfaces into pcapng files only")
    packets = steady(frames, count=15)
    endpoints = V4 if family == "ipv4" else V6
    craft(tmp_path / "c.cap", packets, endpoints=endpoints, link=link, pcapng=pcapng)
    result = extract(str(tmp_path / "c.cap"), str(tmp_path / "out"))
    capture = result.report["capture"]
    assert capture["format"] == ("pcapng" if pcapng else "pcap")
    assert capture["complete"] and capture["frames"] == 15
    stream = result.stream()
    if family == "ipv6":
        assert stream["source"] == "[2001:db8::1]:4000" and stream["destination"] == "[2001:db8::2]:5000"
    assert stream["packets"] == 15 and stream["lost"] == 0
    assert result.samples("stream-001.wav") == [expected_samples(packets, tmp_path)]


@pytest.mark.parametrize("family", ["ipv4", "ipv6"])
def test_fragments_are_joined(family, frames, tmp_path):
    """Each packet (5 frames) in three fragments; some come last first, and three
    packets have a fragment twice, the copy after the datagram is whole (a stray
    fragment, dropped in the end)."""
    packets = steady(frames, count=12, per_packet=5)
    endpoints = V4 if family == "ipv4" else V6
    timed = []
    for i, p in enumerate(packets):
        whole = endpoints.ip(rtp(p["seq"], p["ts"], SSRC, payload(p), marker=p["marker"]))
        if family == "ipv4":
            whole.id = 100 + i
        pieces = fragments_of(whole, 24 if family == "ipv4" else 72)
        assert len(pieces) >= 2
        if i % 3 == 1:
            pieces = pieces[::-1]
        if i % 4 == 2:
            pieces = pieces + pieces[:1]
        timed.append((p["arrival"], pieces))
    write_capture(str(tmp_path / "c.pcap"), timed)
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    capture = result.report["capture"]
    assert capture["reassembled"] == 12 and capture["fragments_dropped"] == 3
    assert result.stream()["packets"] == 12
    assert result.samples("stream-001.wav") == [expected_samples(packets, tmp_path)]


def test_incomplete_fragments_are_dropped(frames, tmp_path):
    """A datagram missing its middle fragment is given up; its frames are lost."""
    packets = steady(frames, count=12, per_packet=5)
    timed = []
    for i, p in enumerate(packets):
        whole = V4.ip(rtp(p["seq"], p["ts"], SSRC, payload(p), marker=p["marker"]))
        whole.id = 100 + i
        pieces = fragments_of(whole, 24)
        if i == 5:
            pieces = [pieces[0], pieces[-1]]
        timed.append((p["arrival"], pieces))
    write_capture(str(tmp_path / "c.pcap"), timed)
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    assert result.report["capture"]["reassembled"] == 11
    assert result.report["capture"]["fragments_dropped"] == 1
    assert result.stream()["lost"] == 1
    good = [p for i, p in enumerate(packets) if i != 5]
    assert result.samples("stream-001.wav") == [expected_samples(good, tmp_path)]
