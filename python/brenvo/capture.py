"""Packet captures to audio: every stream of the codec in a pcap or pcapng file,
decoded into numpy arrays, with the report that `brenvo rtp extract` writes.
"""
from __future__ import annotations

import copy
import json
import math
import numbers
import operator
import os
from dataclasses import dataclass
from typing import Iterable, List, Optional, Union

from . import _arguments, _brenvo

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


@dataclass(frozen=True)
class Capture:
    """What read_capture found in a capture.

    streams: one dict per stream, in the order they were found: the fields
        of the report's stream (id, ssrc, payload_type, source and
        destination as "address:port", call, side, packets, expected, lost,
        duplicates, reordered, late, malformed, sid_frames, frames,
        max_jitter and mean_jitter in timestamp units, ...) and "audio", a
        one-dimensional int16 array at sample_rate, from the stream's first
        packet's timestamp to the end of its last frame.
    calls: one dict per call (the streams of one SIP Call-ID, or two
        streams between the same two addresses and ports): the report's
        fields (id, sip_call_id, streams, offsets, start_time, ...) and
        "audio", an int16 array of shape (samples, 2) at sample_rate, the
        caller left and the callee right, lined up by capture time.
    report: the whole report as `brenvo rtp extract` writes it to
        report.json ("capture", "playout", "streams", "calls",
        "payload_types_seen"), without the audio; its "file" fields are
        None, nothing being written.
    sample_rate: of the arrays, Hz.
    """

    streams: List[dict]
    calls: List[dict]
    report: dict
    sample_rate: int


def _jitter_buffer(value) -> Optional[int]:
    if value is None:
        return None
    if isinstance(value, bool):
        raise TypeError(f"jitter_buffer must be a delay in whole ms or None, not {value!r}")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"jitter_buffer must be a delay in whole ms or None, not {value!r}") from None


def _payload_types(values: Iterable[int]) -> List[int]:
    out = []
    for value in values:
        if isinstance(value, bool) or not isinstance(value, numbers.Integral):
            raise TypeError(f"payload_types must be whole numbers, not {value!r}")
        value = int(value)
        if not 0 <= value <= 127:
            raise ValueError(f"payload types are 0 to 127, not {value}")
        out.append(value)
    return out


def _seconds(value) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"idle_timeout must be a number of seconds, not {value!r}")
    seconds = float(value)
    if not math.isfinite(seconds):
        raise ValueError(f"the idle timeout must be 1 to 86400 s, not {value!r}")
    return seconds


def read_capture(
    path: PathLike,
    sample_rate: int = 8000,
    *,
    jitter_buffer: Optional[int] = None,
    adaptive: bool = False,
    payload_types: Iterable[int] = (),
    idle_timeout: float = 60.0,
) -> Capture:
    """Reads every stream of the codec in a packet capture into arrays.

    path: a pcap or pcapng file (libpcap reads it): Ethernet (VLAN tags
        too), Linux cooked v1 and v2, raw IP or loopback; IPv4 and IPv6 over
        UDP, IPv4 fragments joined. "-" is a file called "-".
    sample_rate: of the arrays, Hz; the codec's 8 kHz is resampled with the
        brenvo tool's resampler (libsoxr, high quality).
    jitter_buffer: None plays each stream by RTP timestamp (what was sent,
        packets reordered by up to 1 s healed); a delay in ms (0 to 5000)
        plays it through a jitter buffer by arrival time, as a phone would
        have (packets that came too late are lost, and concealed).
    adaptive: the jitter buffer adapts its delay at talkspurt starts, from
        jitter_buffer (then 20 to 500 ms).
    payload_types: RTP payload types (0-127) taken as this codec on any
        port besides 18 and those that SIP/SDP in the capture announce, for
        captures without signalling.
    idle_timeout: seconds of capture time without a packet after which a
        stream has ended (1 to 86400); a source that sends again later is a
        new stream.

    Streams are found as `brenvo rtp extract` finds them, and their audio
    at 8 kHz is the samples of its stream-NNN.wav and call-NNN.wav files:
    lost packets concealed, SID frames and DTX gaps as silence after a fade.
    A capture cut short or damaged is read as far as it is whole (the
    report's "capture" says where it stopped, "complete" is False). A
    capture without any stream of the codec gives no streams; the report's
    "payload_types_seen" names the RTP payload types it did see.

    Returns a Capture. Raises brenvo.Error naming the file and the reason
    when it cannot be read or is not a capture (or of an unknown link
    type), TypeError and ValueError for arguments of the wrong type or out
    of range. The GIL is released while reading; Ctrl-C stops a long call.
    """
    rate = _arguments.sample_rate(sample_rate)
    name = os.fsencode(os.fspath(path))
    text, stream_audio, call_audio = _brenvo._read_capture(
        b"./-" if name == b"-" else name,
        rate,
        _jitter_buffer(jitter_buffer),
        bool(adaptive),
        _payload_types(payload_types),
        _seconds(idle_timeout),
    )
    # Names and Call-IDs come from the capture, in any bytes: kept as they are.
    report = json.loads(text.decode("utf-8", "surrogateescape"))
    streams = [dict(copy.deepcopy(s), audio=a) for s, a in zip(report["streams"], stream_audio)]
    calls = [dict(copy.deepcopy(c), audio=a) for c, a in zip(report["calls"], call_audio)]
    return Capture(streams=streams, calls=calls, report=report, sample_rate=rate)
