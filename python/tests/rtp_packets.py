"""Crafted RTP packets for the tests, every header field settable, the frames
made from their own timestamps so that a played frame tells which frame
time it came from."""
import struct


def frame_of(timestamp: int) -> bytes:
    """The frame for the frame time at `timestamp`: the timestamp in 4 bytes,
    then 0xA5 (never ten zero bytes, the codec's lost frame)."""
    return struct.pack("!I", timestamp % 2**32) + b"\xa5" * 6


def rtp_packet(seq: int, ts: int, frames: int = 2, *, sid: bool = False, marker: bool = False,
               pt: int = 18, ssrc: int = 0x11223344, csrc=(), extension=None, padding: int = 0,
               version: int = 2, payload=None) -> bytes:
    """An RTP packet. extension: (profile, data) with len(data) % 4 == 0;
    padding: bytes of padding, count byte included; payload: instead of
    `frames` speech frames (and a SID frame with sid) made by frame_of."""
    first = version << 6 | (0x20 if padding else 0) | (0x10 if extension else 0) | len(csrc)
    out = struct.pack("!BBHII", first, (0x80 if marker else 0) | pt, seq % 2**16, ts % 2**32, ssrc)
    out += b"".join(struct.pack("!I", c) for c in csrc)
    if extension:
        profile, data = extension
        out += struct.pack("!HH", profile, len(data) // 4) + data
    if payload is None:
        payload = b"".join(frame_of(ts + 80 * i) for i in range(frames)) + (b"\x5a\x3c" if sid else b"")
    out += payload
    if padding:
        out += bytes(padding - 1) + bytes([padding])
    return out
