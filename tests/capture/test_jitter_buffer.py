"""--jitter-buffer: each stream played by arrival, on a 10 ms clock from its
first packet, through a fixed buffer. Packets that come after their frames'
turn are late (counted as RFC-style arithmetic on the crafted arrivals says)
and their frames concealed; the samples are the frame decoder's."""

import pytest

import expected_audio
import rfc3550
from test_streams import craft, steady
from capture_kit import extract


def spiky(frames, spikes):
    packets = steady(frames, count=40)
    for i, extra in spikes.items():
        packets[i]["arrival"] += extra
    packets.sort(key=lambda p: p["arrival"])
    return packets


def by_arrival(packets, delay_ms):
    """Silence until the first frame's turn (first arrival + delay), then one
    frame per 10 ms: speech when its packet came by then, else lost."""
    first = min(packets, key=lambda p: p["arrival"])
    t0 = first["arrival"]
    decisions = [(".", None)] * (delay_ms // 10)
    slots = {}
    for p in packets:
        f = ((p["ts"] - first["ts"]) % 2**32) // 80
        for i, frame in enumerate(p["frames"]):
            turn = t0 + (delay_ms + 10 * (f + i)) / 1000
            if round(p["arrival"] * 1e6) <= round(turn * 1e6):
                slots.setdefault(f + i, frame)
    end = max(((p["ts"] - first["ts"]) % 2**32) // 80 + len(p["frames"]) for p in packets)
    decisions += [("s", slots[f]) if f in slots else ("l", None) for f in range(end)]
    return decisions


@pytest.mark.parametrize("delay_ms, spikes", [
    (60, {}),
    (60, {8: 0.065, 9: 0.07, 20: 0.09}),   # 8, 9 and 20 come too late for 60 ms
    (100, {8: 0.065, 9: 0.07, 20: 0.09}),  # all in time for 100 ms
    (40, {3: 0.03, 4: 0.031, 30: 0.2}),
])
def test_late_packets(delay_ms, spikes, frames, tmp_path):
    packets = spiky(frames, spikes)
    craft(tmp_path / "c.pcap", packets)
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), "--jitter-buffer", str(delay_ms))
    stream = result.stream()
    want = rfc3550.late_packets([(p["ts"], round(p["arrival"] * 1e6)) for p in packets], delay_ms)
    assert stream["late"] == want
    assert result.report["playout"] == {"mode": "jitter-buffer", "delay_ms": delay_ms, "adaptive": False,
                                        "idle_timeout": 60.0}
    expected = expected_audio.decode(by_arrival(packets, delay_ms), str(tmp_path))
    assert result.samples("stream-001.wav") == [expected]
    # The stream starts at its first packet's arrival, not at its first frame's turn.
    assert stream["start_time"] == pytest.approx(packets[0]["arrival"], abs=1e-6)


def test_adaptive_needs_a_jitter_buffer(frames, tmp_path):
    craft(tmp_path / "c.pcap", steady(frames, count=5))
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), "--adaptive", check=False)
    assert result.returncode == 2 and "--adaptive needs --jitter-buffer" in result.stderr
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), "--jitter-buffer", "80", "--adaptive")
    assert result.report["playout"]["adaptive"] is True
