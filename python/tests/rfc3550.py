"""RFC 3550's receiver algorithms as its appendix gives them, for the tests to
compute what the statistics must be without the code under test: A.1
(init_seq, update_seq), A.3 (expected, lost) and A.8 (interarrival jitter).
Jitter is computed exactly, in fractions of a timestamp unit, from arrival
times in microseconds (8000 units a second: a unit is 125 us).

One change from the appendix's C, which the library makes too: probation's
"seq == max_seq + 1" is taken in 16 bits, so that 65535 -> 0 is in sequence.
"""
from fractions import Fraction
import struct

RTP_SEQ_MOD = 1 << 16
MAX_DROPOUT = 3000
MAX_MISORDER = 100
MIN_SEQUENTIAL = 2


class Source:
    """One source (SSRC) as a receiver tracks it."""

    def __init__(self, seq: int):
        self._init_seq(seq)
        self.max_seq = (seq - 1) % RTP_SEQ_MOD
        self.probation = MIN_SEQUENTIAL
        self.valid = False
        self.expected_before = 0
        self.received_before = 0
        self.transit = None
        self.last_timestamp = 0
        self.unwrapped = 0
        self.jitter = Fraction(0)
        self.jitters = []  # J after each update

    def _init_seq(self, seq: int) -> None:
        self.base_seq = seq
        self.max_seq = seq
        self.bad_seq = RTP_SEQ_MOD + 1
        self.cycles = 0
        self.received = 0

    def update_seq(self, seq: int) -> bool:
        """A.1: whether the packet counts."""
        udelta = (seq - self.max_seq) % RTP_SEQ_MOD
        if self.probation:
            if seq == (self.max_seq + 1) % RTP_SEQ_MOD:
                self.probation -= 1
                self.max_seq = seq
                if self.probation == 0:
                    self._init_seq(seq)
                    self.received += 1
                    self.valid = True
                    return True
            else:
                self.probation = MIN_SEQUENTIAL - 1
                self.max_seq = seq
            return False
        if udelta < MAX_DROPOUT:
            if seq < self.max_seq:
                self.cycles += RTP_SEQ_MOD
            self.max_seq = seq
        elif udelta <= RTP_SEQ_MOD - MAX_MISORDER:
            if seq != self.bad_seq:
                self.bad_seq = (seq + 1) % RTP_SEQ_MOD
                return False
            # Two sequential packets: the source restarted.
            self.expected_before = self.expected()
            self.received_before += self.received
            self._init_seq(seq)
            self.transit = None
        self.received += 1
        return True

    def expected(self) -> int:
        """A.3: extended highest sequence number - base + 1 (over restarts)."""
        if not self.valid:
            return 0
        return self.expected_before + self.cycles + self.max_seq - self.base_seq + 1

    def total_received(self) -> int:
        return self.received_before + self.received

    def jitter_update(self, arrival_us: int, timestamp: int) -> None:
        """A.8: J += (|D| - J) / 16 with D the change of the transit time."""
        if self.transit is not None:
            step = (timestamp - self.last_timestamp) % 2**32
            self.unwrapped += step - 2**32 if step >= 2**31 else step
        self.last_timestamp = timestamp
        transit = Fraction(arrival_us, 125) - self.unwrapped
        if self.transit is not None:
            self.jitter += (abs(transit - self.transit) - self.jitter) / 16
            self.jitters.append(self.jitter)
        self.transit = transit


def header(packet: bytes):
    """(payload type, sequence number, timestamp, SSRC) of an RTP packet."""
    first, second, seq, ts, ssrc = struct.unpack_from("!BBHII", packet)
    return second & 0x7F, seq, ts, ssrc


def figures(arrivals, payload_type: int = 18) -> dict:
    """The RFC's figures for one source's packets (packet bytes, arrival us)
    in arrival order: expected, received, lost, jitter, max_jitter and
    mean_jitter. Packets of other payload types count for the sequence
    numbers only."""
    source = None
    for packet, arrival_us in arrivals:
        pt, seq, ts, _ = header(packet)
        if source is None:
            source = Source(seq)
        if source.update_seq(seq) and pt == payload_type:
            source.jitter_update(arrival_us, ts)
    jitters = source.jitters
    return {
        "expected": source.expected(),
        "received": source.total_received(),
        "lost": source.expected() - source.total_received(),
        "jitter": float(source.jitter),
        "max_jitter": float(max(jitters, default=0)),
        "mean_jitter": float(sum(jitters) / len(jitters)) if jitters else 0.0,
    }
