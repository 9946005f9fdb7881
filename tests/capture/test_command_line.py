"""brenvo rtp extract's command line: wrong usage exits 2 with a message
that says what is wrong; standard input is a capture too."""

import subprocess

import pytest

from capture_kit import TOOL, extract
from test_streams import craft, expected_samples, steady


@pytest.mark.parametrize("args, message", [
    (["rtp"], "no command given"),
    (["rtp", "bogus"], "unknown command 'bogus'"),
    (["rtp", "extract"], "needs a capture file"),
    (["rtp", "extract", "c.pcap"], "needs -o DIR"),
    (["rtp", "extract", "a.pcap", "b.pcap", "-o", "d"], "one capture at a time"),
    (["rtp", "extract", "c.pcap", "-o", "d", "--jitter-buffer", "9999"], "--jitter-buffer needs a delay"),
    (["rtp", "extract", "c.pcap", "-o", "d", "--payload-type", "128"], "--payload-type needs a payload type"),
    (["rtp", "extract", "c.pcap", "-o", "d", "--idle-timeout", "0"], "--idle-timeout needs"),
    (["rtp", "extract", "c.pcap", "-o", "d", "--jitter-buffer", "600", "--adaptive"], "starts at 20 to 500 ms"),
    (["rtp", "extract", "c.pcap", "-o"], "needs a value"),
    (["rtp", "extract", "c.pcap", "-o", "d", "--loud"], "unknown option '--loud'"),
])
def test_usage_errors(args, message, tmp_path):
    proc = subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=30, cwd=tmp_path)
    assert proc.returncode == 2 and message in proc.stderr
    assert list(tmp_path.iterdir()) == []


def test_help_and_standard_input(frames, tmp_path):
    helped = subprocess.run([TOOL, "rtp", "extract", "--help"], capture_output=True, text=True, timeout=30)
    assert helped.returncode == 0 and "--jitter-buffer=MS" in helped.stdout
    packets = steady(frames, count=10)
    craft(tmp_path / "c.pcap", packets)
    with open(tmp_path / "c.pcap", "rb") as capture:
        proc = subprocess.run([TOOL, "rtp", "extract", "-q", "-", "-o", str(tmp_path / "out")], stdin=capture,
                              capture_output=True, timeout=30)
    assert proc.returncode == 0
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "again"))
    assert result.samples("stream-001.wav") == [expected_samples(packets, tmp_path)]
    assert open(tmp_path / "out" / "stream-001.wav", "rb").read() == open(tmp_path / "again" / "stream-001.wav",
                                                                          "rb").read()
