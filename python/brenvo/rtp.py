"""RTP for the codec's frames: packets in and out, and a playout (jitter) buffer.

For pipelines of your own (a capture read with your own tools, a socket, a
media server): the library's RTP layer, as RFC 3551 carries this codec
(static payload type 18, or the dynamic one that SDP announces; an 8000 Hz
clock, the timestamp advancing by 80 per 10 ms frame).

Reading packets:

    p = brenvo.rtp.parse(datagram)            # a Packet; p.status says what it is
    if p.status == brenvo.rtp.Status.OK:
        p.sequence, p.timestamp, p.ssrc, p.marker, p.frames, p.sid

Playing a stream as it was sent (a capture), through a decoder:

    buffer = brenvo.rtp.PlayoutBuffer("timestamp")
    decoder = brenvo.Decoder()
    pieces = []
    for arrival_us, datagram in packets:
        buffer.push(datagram, arrival_us)
        pieces.append(brenvo.rtp.render(decoder, buffer.drain()))
    buffer.finish()
    pieces.append(brenvo.rtp.render(decoder, buffer.drain()))
    speech = np.concatenate(pieces)            # int16, 8 kHz
    buffer.stats()                             # loss, jitter, ... as a dict

As a phone would have played it: PlayoutBuffer("arrival", delay_ms=60) (or
adaptive=True), push each packet when it arrives, pull(now_us) every 10 ms.

Sending: Packetizer(ptime_ms=20).packetize(encoder.encode(pcm)) gives the
packets; speech(), sid() and silence() take one frame time each.

What becomes of a packet (malformed, late, a duplicate, RTCP, another
payload type) is a Status, never an exception. Exceptions are for refused
calls: TypeError for wrong types, ValueError for settings out of range,
frames of the wrong size, a push after finish() or a closed object.

A SID (comfort-noise) frame and the DTX gap after it play as silence,
reached by a short fade from the last speech: the comfort noise's content
is not implemented.
"""
from __future__ import annotations

from typing import Iterable, Union

import numpy as np

from . import _brenvo
from ._brenvo import Decision, Kind, Packet, Packetizer, PlayoutBuffer, Status

__all__ = [
    "CLOCK_RATE",
    "FRAME_TICKS",
    "MAX_FRAMES",
    "MAX_PACKET_BYTES",
    "PAYLOAD_TYPE",
    "SID_BYTES",
    "Decision",
    "Kind",
    "Packet",
    "Packetizer",
    "PlayoutBuffer",
    "Status",
    "parse",
    "render",
]

PAYLOAD_TYPE = 18  # the codec's static payload type
CLOCK_RATE = 8000  # timestamp units per second
FRAME_TICKS = 80  # timestamp units per 10 ms frame
SID_BYTES = 2  # a comfort-noise frame
MAX_FRAMES = 20  # frame times in one packet at most: 200 ms
MAX_PACKET_BYTES = 12 + MAX_FRAMES * 10  # the fixed header and 20 speech frames

_BytesLike = Union[bytes, bytearray, memoryview, np.ndarray]


def parse(data: _BytesLike, payload_type: int = PAYLOAD_TYPE) -> Packet:
    """Reads one RTP packet: its header fields and its frames.

    data: the packet (a UDP datagram's payload), bytes-like. Nothing outside
        it is ever read.
    payload_type: the payload type whose payload holds this codec's frames
        (0-127): 18, or the dynamic one that SDP announced. A packet of
        another payload type is read (header and payload) with status
        OTHER_PAYLOAD_TYPE and no frames.

    Returns a Packet whose status is OK, OTHER_PAYLOAD_TYPE, RTCP (RTCP on
    the same port: nothing else read) or one of the malformed cases (the
    fields read before the fault are filled in). CSRCs and the header
    extension are skipped and the padding removed; a payload is zero or
    more 10-byte speech frames and at most one 2-byte SID frame at its end.

    Raises TypeError when data is not bytes-like, ValueError for a payload
    type out of range.
    """
    return _brenvo._rtp_parse(data, payload_type)


def render(decoder: "_brenvo.Decoder", decisions: Union[Decision, Iterable[Decision]]) -> np.ndarray:
    """Plays playout decisions through a decoder: 80 samples of 8 kHz each.

    decoder: a brenvo.Decoder, continued by every call (one per stream).
    decisions: one Decision or an iterable of them (as drain() returns).
        SPEECH decodes the frame, LOST conceals one frame, SILENCE with
        fade conceals one frame faded linearly to zero over its 10 ms (no
        click), other SILENCE is zeros and leaves the decoder as it was.

    Returns a numpy int16 array of 80 samples per decision, as the
    decoder's own output (40 samples later than the sender's input).
    Raises TypeError for a decoder that is not a brenvo.Decoder or items
    that are not Decisions, ValueError for a closed decoder. The GIL is
    released while decoding; Ctrl-C stops a long call.
    """
    return _brenvo._rtp_render(decoder, decisions)
