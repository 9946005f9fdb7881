"""RFC 3550's receiver algorithms written out from the RFC, to check the
report against: A.1 sequence tracking (probation, MAX_DROPOUT, MAX_MISORDER,
16-bit cycles, restart after two sequential packets), A.3 expected and lost,
A.8 interarrival jitter in timestamp units (arrival microseconds / 125)."""

RTP_SEQ_MOD = 1 << 16
MAX_DROPOUT = 3000
MAX_MISORDER = 100
MIN_SEQUENTIAL = 2


class Source:
    def __init__(self, seq):
        self.init_seq(seq)
        self.max_seq = (seq - 1) & 0xFFFF
        self.probation = MIN_SEQUENTIAL

    def init_seq(self, seq):
        self.base_seq = seq
        self.max_seq = seq
        self.bad_seq = RTP_SEQ_MOD + 1
        self.cycles = 0
        self.received = 0

    def update_seq(self, seq):
        """A.1's update_seq: True when the packet counts as received."""
        udelta = (seq - self.max_seq) & 0xFFFF
        if self.probation:
            # "In sequence" taken in 16 bits, so probation survives 65535 -> 0.
            if seq == (self.max_seq + 1) & 0xFFFF:
                self.probation -= 1
                self.max_seq = seq
                if self.probation == 0:
                    self.init_seq(seq)
                    self.received += 1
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
            if seq == self.bad_seq:
                self.init_seq(seq)
            else:
                self.bad_seq = (seq + 1) & 0xFFFF
                return False
        self.received += 1
        return True

    @property
    def expected(self):
        return self.cycles + self.max_seq - self.base_seq + 1

    @property
    def lost(self):
        return self.expected - self.received


def stream_statistics(packets):
    """packets: (sequence, timestamp, arrival_us) of one source in arrival
    order. Returns expected, received, lost, duplicates, reordered and the
    largest and mean jitter after each A.8 update."""
    source = None
    seen = set()
    duplicates = reordered = 0
    jitter = 0.0
    updates = []
    previous = None
    for seq, ts, arrival in packets:
        if source is None:
            source = Source(seq)
        highest = source.max_seq
        counted = source.update_seq(seq)
        if not counted:
            continue
        if seq in seen:
            duplicates += 1
        elif ((seq - highest) & 0xFFFF) > RTP_SEQ_MOD - MAX_MISORDER:
            reordered += 1
        seen.add(seq)
        if previous is not None:
            sent = (ts - previous[1] + 2**31) % 2**32 - 2**31
            d = abs((arrival - previous[0]) / 125.0 - sent)
            jitter += (d - jitter) / 16.0
            updates.append(jitter)
        previous = (arrival, ts)
    return {
        "expected": source.expected,
        "received": source.received,
        "lost": source.lost,
        "duplicates": duplicates,
        "reordered": reordered,
        "max_jitter": max(updates) if updates else 0.0,
        "mean_jitter": sum(updates) / len(updates) if updates else 0.0,
    }


def late_packets(packets, delay_ms):
    """A fixed jitter buffer of delay_ms on 10 ms ticks from the first
    arrival, one talkspurt: frame f (counted from the first packet's
    timestamp) plays at first arrival + delay + 10 ms * f; a packet that
    arrives after the play time of its first frame is late.
    packets: (timestamp, arrival_us) in arrival order."""
    first_ts, first_arrival = packets[0]
    late = 0
    for ts, arrival in packets:
        frame = ((ts - first_ts) % 2**32) // 80
        if arrival > first_arrival + delay_ms * 1000 + 10000 * frame:
            late += 1
    return late
