"""Crafting captures with scapy and running `brenvo rtp extract` on them."""

import json
import os
import struct
import subprocess
import wave

from scapy.all import (IP, UDP, CookedLinux, CookedLinuxV2, Dot1AD, Dot1Q, Ether, IPv6, IPv6ExtHdrFragment,
                       Loopback, PcapWriter, Raw, fragment, fragment6, wrpcapng)

TOOL = os.environ.get("BRENVO_TOOL", "")
DECODER_TOOL = os.environ.get("BRENVO_DECODER_TOOL", "")
ENCODER_TOOL = os.environ.get("BRENVO_ENCODER_TOOL", "")
MAKE_CALL_CAPTURE = os.environ.get("BRENVO_MAKE_CALL_CAPTURE", "")
SPEECH_DIR = os.environ.get("BRENVO_SPEECH_DIR", "/usr/share/codec2/raw")

T0 = 1_700_000_000.0  # capture time of the first packet, seconds


def rtp(seq, ts, ssrc, payload=b"", pt=18, marker=False, padding=0, csrcs=(), extension=None, version=2):
    """An RTP packet's bytes. extension: (profile, data) with len(data) % 4 == 0;
    padding: bytes of padding, the count byte included."""
    first = version << 6 | (0x20 if padding else 0) | (0x10 if extension else 0) | len(csrcs)
    out = struct.pack("!BBHII", first, (0x80 if marker else 0) | pt, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc)
    for c in csrcs:
        out += struct.pack("!I", c)
    if extension:
        profile, data = extension
        out += struct.pack("!HH", profile, len(data) // 4) + data
    out += payload
    if padding:
        out += b"\0" * (padding - 1) + bytes([padding])
    return out


class Endpoints:
    def __init__(self, src="10.0.0.1", sport=4000, dst="10.0.0.2", dport=5000):
        self.src, self.sport, self.dst, self.dport = src, sport, dst, dport

    def mirrored(self):
        return Endpoints(self.dst, self.dport, self.src, self.sport)

    def ip(self, payload):
        layer = IPv6 if ":" in self.src else IP
        return layer(src=self.src, dst=self.dst) / UDP(sport=self.sport, dport=self.dport) / Raw(payload)


LINKTYPES = {"ethernet": 1, "vlan": 1, "qinq": 1, "sll": 113, "sll2": 276, "raw": 101, "null": 0, "loop": 108}


def on_link(link, ip_packet):
    """The IP packet in a frame of the link type."""
    v6 = ip_packet.haslayer(IPv6)
    ethertype = 0x86DD if v6 else 0x0800
    if link == "ethernet":
        return Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02") / ip_packet
    if link == "vlan":
        return Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02") / Dot1Q(vlan=42) / ip_packet
    if link == "qinq":
        return Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02") / Dot1AD(vlan=7) / Dot1Q(vlan=42) / ip_packet
    if link == "sll":
        return CookedLinux(pkttype=0, lladdrtype=1, lladdrlen=6, src=b"\x02\0\0\0\0\x01\0\0", proto=ethertype) / ip_packet
    if link == "sll2":
        return CookedLinuxV2(proto=ethertype, ifindex=2, lladdrtype=1, pkttype=0, lladdrlen=6,
                             src=b"\x02\0\0\0\0\x01\0\0") / ip_packet
    if link == "raw":
        return ip_packet
    if link == "null":
        # BSD loopback: the address family in the capturing host's byte order (little-endian here).
        return Raw(struct.pack("<I", 28 if v6 else 2)) / ip_packet
    if link == "loop":
        return Raw(struct.pack("!I", 24 if v6 else 2)) / ip_packet
    raise ValueError(link)


def write_capture(path, timed, link="ethernet", pcapng=False):
    """timed: (time in seconds, IP packet or a list of them: fragments)."""
    frames = []
    for t, ip_packet in timed:
        for p in ip_packet if isinstance(ip_packet, list) else [ip_packet]:
            f = on_link(link, p)
            f.time = t
            frames.append(f)
    if pcapng:
        wrpcapng(path, frames)
    else:
        with PcapWriter(path, linktype=LINKTYPES[link], sync=True) as w:
            for f in frames:
                w.write(f)


def udp_packets(endpoints, timed_payloads):
    """(time, payload bytes) -> (time, IP packet)."""
    return [(t, endpoints.ip(p)) for t, p in timed_payloads]


def fragments_of(ip_packet, size):
    """The packet in fragments of at most size bytes (IPv4, or IPv6 with a fragment header)."""
    if ip_packet.haslayer(IPv6):
        v6 = ip_packet[IPv6]
        return fragment6(IPv6(src=v6.src, dst=v6.dst) / IPv6ExtHdrFragment() / v6.payload, size)
    return fragment(ip_packet, fragsize=size)


class Extraction:
    def __init__(self, proc, out_dir):
        self.returncode = proc.returncode
        self.stderr = proc.stderr
        self.dir = out_dir
        path = os.path.join(out_dir, "report.json")
        self.report = json.load(open(path)) if os.path.exists(path) else None

    def stream(self, i=0):
        return self.report["streams"][i]

    def samples(self, name):
        return read_wav(os.path.join(self.dir, name))


def extract(capture, out_dir, *options, check=True):
    proc = subprocess.run([TOOL, "rtp", "extract", "-q", capture, "-o", out_dir, *options],
                          capture_output=True, text=True, timeout=120)
    if check:
        assert proc.returncode == 0, proc.stderr
    return Extraction(proc, out_dir)


def read_wav(path):
    """(channels, list of samples per channel)"""
    with wave.open(path, "rb") as w:
        assert w.getframerate() == 8000 and w.getsampwidth() == 2
        n, ch = w.getnframes(), w.getnchannels()
        data = struct.unpack("<%dh" % (n * ch), w.readframes(n))
    return [list(data[c::ch]) for c in range(ch)]


_frames_cache = {}


def speech_frames(tmp_path_factory, count, recording="hts1a"):
    """count 10-byte frames of a real recording, encoded by the frame tool."""
    key = (recording, count)
    if key not in _frames_cache:
        d = tmp_path_factory.mktemp("speech")
        raw = os.path.join(SPEECH_DIR, recording + ".raw")
        pcm = open(raw, "rb").read()
        need = count * 160
        pcm = (pcm * (need // len(pcm) + 1))[:need]
        open(d / "in.raw", "wb").write(pcm)
        subprocess.run([ENCODER_TOOL, str(d / "in.raw"), str(d / "out.frames")], check=True, capture_output=True,
                       timeout=120)
        bits = open(d / "out.frames", "rb").read()
        _frames_cache[key] = [bits[i:i + 10] for i in range(0, len(bits), 10)]
    return _frames_cache[key]
