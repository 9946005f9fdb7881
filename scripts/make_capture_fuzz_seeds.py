#!/usr/bin/python3
"""Writes the capture reader's fuzz seeds into fuzz/corpus/capture_reader/:
small captures crafted with the capture tests' kit (python3-scapy), each
after one byte that picks the fuzz target's options. Run from anywhere; the
frames are synthetic (no recording is needed)."""

import os
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "capture"))

from capture_kit import T0, Endpoints, fragments_of, rtp, write_capture  # noqa: E402
from sip_kit import bye, call_messages, sdp  # noqa: E402

OUT = os.path.join(ROOT, "fuzz", "corpus", "capture_reader")
FRAMES = [bytes((i * 37 + k * 11 + 1) & 0xFF for k in range(10)) for i in range(40)]


def stream(endpoints, ssrc, pt=18, count=8, t0=T0, sid_at=None):
    out = []
    for i in range(count):
        body = FRAMES[2 * i] + FRAMES[2 * i + 1] + (b"\x12\x34" if i == sid_at else b"")
        out.append((t0 + 0.02 * i + (0.013 if i == 3 else 0), endpoints.ip(rtp(1000 + i, 160 * i, ssrc, body, pt=pt,
                                                                              marker=i == 0))))
    return out


def seed(name, mode, timed, link="ethernet", pcapng=False, cut=None):
    with tempfile.NamedTemporaryFile(suffix=".cap") as f:
        write_capture(f.name, timed, link=link, pcapng=pcapng)
        data = open(f.name, "rb").read()
    if cut:
        data = data[:cut]
    open(os.path.join(OUT, name), "wb").write(bytes([mode]) + data)


def main():
    os.makedirs(OUT, exist_ok=True)
    caller = Endpoints()
    offer = sdp("10.0.0.1", 4000, [96, 101], ["96 G729/8000", "101 telephone-event/8000"], ["96 annexb=no"])
    answer = sdp("10.0.0.2", 5000, [18], [], ["18 annexb=yes"])
    sip = Endpoints("10.0.0.1", 5060, "10.0.0.2", 5060)
    invite, ok, ack = call_messages("seed@x", offer, answer)
    call = [(T0 - 0.3, sip.ip(invite)), (T0 - 0.2, sip.mirrored().ip(ok)), (T0 - 0.1, sip.ip(ack))]
    call += stream(caller, 1, pt=18) + stream(caller.mirrored(), 2, pt=96, sid_at=5)
    call.append((T0 + 1, sip.ip(bye("seed@x"))))
    seed("sip_call_by_timestamp", 0, sorted(call, key=lambda x: x[0]))
    seed("sip_call_jitter_buffer", 1, sorted(call, key=lambda x: x[0]))
    v6 = Endpoints("2001:db8::1", 4000, "2001:db8::2", 5000)
    frags = [(t, fragments_of(p, 24 if i % 2 else 72)) for i, (t, p) in enumerate(stream(v6, 3, count=6))]
    seed("ipv6_fragments_sll2", 0, frags, link="sll2")
    v4frags = [(t, fragments_of(p, 16)) for t, p in stream(caller, 4, count=6)]
    seed("ipv4_fragments_vlan", 5, v4frags, link="qinq")
    seed("pcapng_type96_option", 2, stream(caller, 5, pt=96), pcapng=True)
    seed("loopback_null", 0, stream(caller, 6, count=5), link="null")
    seed("cut_short", 1, stream(caller, 7), cut=300)
    print("seeds in", OUT)


if __name__ == "__main__":
    main()
