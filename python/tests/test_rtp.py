"""brenvo.rtp: parsing crafted packets, the packetizer, the playout buffer's
decisions and statistics (against RFC 3550's algorithms run here, and
counts made by hand) in both modes, rendering through a decoder, and the
refused calls."""
import pickle
import struct

import numpy as np
import pytest

import brenvo
import rfc3550
from brenvo import rtp
from capture_kit import rtp as rtp_bytes

Status = rtp.Status
SID = b"\x5a\x3c"

KIND_LETTERS = {rtp.Kind.SPEECH: "s", rtp.Kind.LOST: "l", rtp.Kind.SILENCE: "."}


def frame_of(timestamp: int) -> bytes:
    """The frame for the frame time at `timestamp`: the timestamp in 4 bytes,
    then 0xA5 (never ten zero bytes, the codec's lost frame), so that a
    played frame tells which frame time it came from."""
    return struct.pack("!I", timestamp % 2**32) + b"\xa5" * 6


def rtp_packet(seq: int, ts: int, frames: int = 2, *, sid: bool = False, ssrc: int = 0x11223344, **header) -> bytes:
    """An RTP packet of `frames` speech frames made by frame_of (and a SID
    frame), or of header["payload"]; the other header fields as capture_kit.rtp
    takes them."""
    made = b"".join(frame_of(ts + 80 * i) for i in range(frames)) + (SID if sid else b"")
    return rtp_bytes(seq, ts, ssrc, header.pop("payload", made), **header)


def kinds(decisions) -> str:
    return "".join(KIND_LETTERS[d.kind] for d in decisions)


def played_by_timestamp(arrivals, **settings):
    """Every decision of a buffer by timestamp fed (packet, arrival) in order,
    the statuses of the pushes and the buffer."""
    buffer = rtp.PlayoutBuffer("timestamp", **settings)
    decisions, statuses = [], []
    for packet, arrival_us in arrivals:
        statuses.append(buffer.push(packet, arrival_us))
        decisions += buffer.drain()
    buffer.finish()
    decisions += buffer.drain()
    assert buffer.pull() is None
    return decisions, statuses, buffer


def expect_rfc_figures(arrivals, stats):
    """The figures RFC 3550's algorithms give for the packets (bytes, arrival us)."""
    expected = rfc3550.stream_statistics([struct.unpack_from("!HI", p, 2) + (t,) for p, t in arrivals])
    for key in ("expected", "received", "lost", "duplicates", "reordered"):
        assert stats[key] == expected[key], key
    for key in ("max_jitter", "mean_jitter"):
        assert stats[key] == pytest.approx(expected[key], rel=1e-9, abs=1e-9), key


def steady(seq0: int, count: int, ts0: int = 8000, t0: int = 1_000_000):
    """Packets of two frames 20 ms apart, their arrivals varied by a fixed
    pattern of up to 7.5 ms."""
    return [(rtp_packet(seq0 + i, ts0 + 160 * i), t0 + 20_000 * i + (i * 7919 % 13) * 625) for i in range(count)]


def test_parse_reads_the_header_and_the_frames():
    extension = (0xBEDE, b"\x10\x20\x30\x40")
    data = rtp_packet(513, 160_000, 2, sid=True, marker=True, ssrc=0xDEADBEEF, csrcs=(1, 0xFFFFFFFF),
                      extension=extension, padding=3)
    for form in (data, bytearray(data), memoryview(data), np.frombuffer(data, np.uint8)):
        p = rtp.parse(form)
        assert p.status == Status.OK
        assert (p.marker, p.payload_type, p.sequence, p.timestamp, p.ssrc) == (True, 18, 513, 160_000, 0xDEADBEEF)
        assert p.csrc == (1, 0xFFFFFFFF)
        assert (p.extension_profile, p.extension) == extension
        assert p.padding == 3
        assert p.frames == [frame_of(160_000), frame_of(160_080)]
        assert p.sid == SID
        assert p.payload == b"".join(p.frames) + p.sid
        assert p.data == data
    copy = pickle.loads(pickle.dumps(p))
    assert (copy.status, copy.frames, copy.sid, copy.sequence) == (p.status, p.frames, p.sid, p.sequence)

    plain = rtp.parse(rtp_packet(7, 80, 1))
    assert (plain.csrc, plain.extension, plain.extension_profile, plain.padding, plain.sid) == ((), None, None, 0, None)
    # A dynamic payload type, read for itself or as another one.
    dynamic = rtp_packet(1, 0, 3, pt=96)
    assert len(rtp.parse(dynamic, payload_type=96).frames) == 3
    other = rtp.parse(dynamic)
    assert other.status == Status.OTHER_PAYLOAD_TYPE and other.payload_type == 96
    assert other.frames == [] and other.sid is None and len(other.payload) == 30


@pytest.mark.parametrize(
    "data, status, frames, sid",
    [
        (rtp_packet(1, 0, 20), Status.OK, 20, False),
        (rtp_packet(1, 0, 19, sid=True), Status.OK, 19, True),
        (rtp_packet(1, 0, 0), Status.OK, 0, False),  # a zero-length payload is well-formed
        (rtp_packet(1, 0, 0, sid=True), Status.OK, 0, True),
        (bytes([0x80, 200, 0, 6]) + bytes(24), Status.RTCP, 0, False),
        (rtp_packet(1, 0)[:11], Status.SHORT_HEADER, 0, False),
        (rtp_packet(1, 0, version=1), Status.BAD_VERSION, 0, False),
        (rtp_packet(1, 0, 0, csrcs=(1, 2))[:16], Status.SHORT_CSRC_LIST, 0, False),
        (rtp_packet(1, 0, 0, extension=(0xBEDE, b""))[:14], Status.SHORT_EXTENSION, 0, False),
        (rtp_packet(1, 0, 0, extension=(0xBEDE, bytes(8)))[:20], Status.EXTENSION_OVERRUN, 0, False),
        (rtp_packet(1, 0, 1, padding=4)[:-1] + b"\x00", Status.ZERO_PADDING, 0, False),
        (rtp_packet(1, 0, 0, padding=1)[:-1] + b"\x05", Status.PADDING_OVERRUN, 0, False),
        (rtp_packet(1, 0, payload=bytes(15)), Status.BAD_PAYLOAD_LENGTH, 0, False),
        (rtp_packet(1, 0, 21), Status.TOO_MANY_FRAMES, 0, False),
        (rtp_packet(1, 0, 20, sid=True), Status.TOO_MANY_FRAMES, 0, False),  # a SID frame is a frame time too
    ],
)
def test_parse_gives_every_case_its_status(data, status, frames, sid):
    p = rtp.parse(data)
    assert p.status == status
    assert (len(p.frames), p.sid is not None) == (frames, sid)
    assert p.status.malformed == (20 <= int(status) < 40)
    assert p.status.text and p.status.name in repr(p)


def test_every_status_is_distinct_and_named():
    members = rtp.Status.__members__
    assert len({int(s) for s in members.values()}) == len(members) == 16
    assert len({s.text for s in members.values()}) == len(members)


def test_packetizer_timestamps_sequence_numbers_and_markers():
    t0 = 2**32 - 80  # the timestamp wraps after the first frame, the sequence number after the first packet
    packetizer = rtp.Packetizer(30, ssrc=7, first_sequence=65535, first_timestamp=t0)
    frames = [bytes([i]) * 10 for i in range(1, 7)]
    sent = packetizer.packetize(b"".join(frames[:4]))  # one packet of three, the fourth waits
    sent.append(packetizer.silence())  # the frame waiting goes out
    assert packetizer.silence() is None
    assert packetizer.speech(frames[4]) is None
    sent.append(packetizer.sid(b"\x01\x02"))  # ends the packet
    assert packetizer.speech(frames[5]) is None
    sent.append(packetizer.flush())
    assert packetizer.flush() is None

    packets = [rtp.parse(p) for p in sent]
    assert all(p.status == Status.OK and p.ssrc == 7 and not p.csrc and p.padding == 0 for p in packets)
    assert [p.sequence for p in packets] == [65535, 0, 1, 2]
    # Frame times: 1-4 at t0 + 0, 80, 160, 240; two silent; 5 at +480, the SID at +560, 6 at +640.
    assert [p.timestamp for p in packets] == [t0, (t0 + 240) % 2**32, (t0 + 480) % 2**32, (t0 + 640) % 2**32]
    assert [p.marker for p in packets] == [True, False, True, True]
    assert [p.frames for p in packets] == [frames[:3], frames[3:4], frames[4:5], frames[5:6]]
    assert [p.sid for p in packets] == [None, None, b"\x01\x02", None]
    assert packetizer.info() == {
        "ssrc": 7, "first_sequence": 65535, "first_timestamp": t0, "next_sequence": 3,
        "next_timestamp": (t0 + 720) % 2**32, "packets": 4, "payload_bytes": 30 + 10 + 12 + 10,
    }
    # Random values otherwise (two packetizers drawing the same three: 2**-80).
    a, b = rtp.Packetizer().info(), rtp.Packetizer().info()
    assert (a["ssrc"], a["first_sequence"], a["first_timestamp"]) != (b["ssrc"], b["first_sequence"],
                                                                      b["first_timestamp"])
    assert len(rtp.Packetizer().packetize(bytes(10 * 41))) == 20  # 20 ms by default


def test_by_timestamp_reordering_duplicates_loss_and_wrap():
    """Sequence numbers 65530-65545 (wrapping after 5): 65535 lost, 65538
    after 65539, 65542 twice. By hand: 65530 is the probation packet, so
    the base is 65531 and the extended highest 65536 + 9: expected 15;
    received 16 - 1 lost - 1 probation + 1 duplicate = 15; lost 0."""
    arrivals = steady(65530, 16)
    (p8, t8), (p9, t9) = arrivals[8], arrivals[9]
    arrivals[8], arrivals[9] = (p9, t8), (p8, t9)
    arrivals.insert(13, (arrivals[12][0], arrivals[12][1] + 1000))
    del arrivals[5]
    decisions, statuses, buffer = played_by_timestamp(arrivals)

    assert statuses.count(Status.DUPLICATE) == 1 and statuses.count(Status.OK) == 15
    assert kinds(decisions) == "s" * 10 + "ll" + "s" * 20
    for i, d in enumerate(decisions):
        assert d.timestamp == 8000 + 80 * i
        assert d.frame == (frame_of(d.timestamp) if d.kind == rtp.Kind.SPEECH else None)
    stats = buffer.stats()
    expect_rfc_figures(arrivals, stats)
    assert (stats["expected"], stats["received"], stats["lost"]) == (15, 15, 0)
    assert stats["extended_max_sequence"] == 65536 + 9
    assert (stats["duplicates"], stats["reordered"], stats["late"], stats["malformed"]) == (1, 1, 0, 0)
    assert (stats["packets"], stats["speech_frames"], stats["talkspurts"]) == (16, 30, 1)
    assert (stats["frames_per_packet"], stats["max_frames_per_packet"]) == (2, 2)
    assert (stats["played_speech"], stats["played_lost"], stats["played_silence"]) == (30, 2, 0)
    # The longest time between two arrivals: 20 ms plus the pattern's largest step.
    times = [t for _, t in arrivals]
    assert stats["max_delta_ms"] == pytest.approx(max(b - a for a, b in zip(times, times[1:])) / 1000)


def test_a_sid_frame_and_the_dtx_gap_after_it_are_silence_not_loss():
    """Three speech frames, a SID frame, ten frame times sent nothing, then
    the next sequence number with M=1."""
    arrivals = [
        (rtp_packet(1, 0, 2, marker=True), 1_000_000),
        (rtp_packet(2, 160, 1, sid=True), 1_020_000),
        (rtp_packet(3, 1120, 2, marker=True), 1_120_000),
        (rtp_packet(4, 1280, 2), 1_140_000),
    ]
    decisions, statuses, buffer = played_by_timestamp(arrivals)
    assert statuses == [Status.OK] * 4
    assert kinds(decisions) == "sss" + "." * 11 + "ssss"
    sid = decisions[3]
    assert (sid.fade, sid.sid, sid.timestamp) == (True, SID, 240)
    assert not any(d.fade or d.sid for d in decisions[4:])
    stats = buffer.stats()
    expect_rfc_figures(arrivals, stats)
    assert (stats["lost"], stats["sid_frames"], stats["talkspurts"], stats["played_silence"]) == (0, 1, 2, 11)


def test_by_arrival_a_fixed_delay_and_a_late_packet():
    """Packets 100-109 every 20 ms; the first frame plays 60 ms after it
    came. Packet 105's frames play at 160 and 170 ms; it arrives at 175 ms,
    late: both play as lost."""
    t0 = 5_000_000
    arrivals = [(rtp_packet(100 + i, 16_000 + 160 * i), t0 + 20_000 * i) for i in range(10)]
    arrivals[5] = (arrivals[5][0], t0 + 175_000)
    arrivals.sort(key=lambda a: a[1])
    buffer = rtp.PlayoutBuffer("arrival", delay_ms=60)
    decisions, statuses, waiting = [], [], list(arrivals)
    for k in range(30):
        now = t0 + 10_000 * k
        while waiting and waiting[0][1] <= now:
            statuses.append(buffer.push(*waiting.pop(0)))
        decisions.append(buffer.pull(now))
    assert statuses.count(Status.LATE) == 1 and statuses.count(Status.OK) == 9
    assert kinds(decisions[:26]) == "......" + "s" * 10 + "ll" + "s" * 8
    assert decisions[6].timestamp == 16_000 and decisions[16].timestamp == 16_800
    stats = buffer.stats()
    expect_rfc_figures(arrivals, stats)
    assert (stats["late"], stats["delay_ms"], stats["played_lost"] >= 2) == (1, 60, True)
    # After finish no clock is needed: what is left plays at once, then None.
    buffer.finish()
    rest = buffer.drain()
    assert all(d.kind != rtp.Kind.SPEECH for d in rest)
    assert buffer.pull() is None


def packets_of(bits: bytes):
    packetizer = rtp.Packetizer(20, ssrc=1, first_sequence=60_000, first_timestamp=5)
    packets = packetizer.packetize(bits)
    last = packetizer.flush()
    return packets + ([last] if last else [])


def test_speech_through_packets_plays_as_the_frame_decoder_decodes(speech):
    bits = brenvo.Encoder().encode(speech[: len(speech) // 80 * 80])
    dropped = 10  # frames 20 and 21
    arrivals = [(p, 1_000_000 + 20_000 * i) for i, p in enumerate(packets_of(bits)) if i != dropped]
    buffer = rtp.PlayoutBuffer("timestamp")
    with brenvo.Decoder() as decoder:
        pieces = []
        for packet, arrival_us in arrivals:
            assert buffer.push(rtp.parse(packet) if arrival_us % 3 else packet, arrival_us) == Status.OK
            pieces.append(rtp.render(decoder, buffer.drain()))
        buffer.finish()
        pieces.append(rtp.render(decoder, buffer.drain()))
    reference = brenvo.Decoder()
    expected = np.concatenate([reference.decode(bits[:200]), reference.decode_lost(2), reference.decode(bits[220:])])
    np.testing.assert_array_equal(np.concatenate(pieces), expected)
    assert (buffer.stats()["lost"], buffer.stats()["played_lost"]) == (1, 2)


def test_silence_fades_out_once_then_leaves_the_decoder_alone(speech):
    bits = brenvo.Encoder().encode(speech[:1600])
    packetizer = rtp.Packetizer(20, ssrc=1, first_sequence=0, first_timestamp=0)
    sent = packetizer.packetize(bits[:100]) + [packetizer.sid(b"\x12\x34")]
    sent += [packetizer.silence() for _ in range(5)] + packetizer.packetize(bits[100:200])
    decisions, _, _ = played_by_timestamp([(p, 20_000 * i) for i, p in enumerate(sent) if p])
    assert kinds(decisions) == "s" * 10 + "." * 6 + "s" * 10

    played = rtp.render(brenvo.Decoder(), decisions)
    reference = brenvo.Decoder()
    before = reference.decode(bits[:100])
    concealed = reference.decode_lost(1).astype(np.int32) * (80 - np.arange(80))
    faded = (np.sign(concealed) * (np.abs(concealed) // 80)).astype(np.int16)  # linear to zero, no click
    expected = np.concatenate([before, faded, np.zeros(400, np.int16), reference.decode(bits[100:200])])
    np.testing.assert_array_equal(played, expected)
    # One decision or none at all.
    assert len(rtp.render(brenvo.Decoder(), decisions[0])) == 80
    assert rtp.render(brenvo.Decoder(), []).dtype == np.int16


def test_settings_at_their_bounds_are_taken():
    for settings in (
        dict(delay_ms=0, max_gap_ms=100, max_conceal_ms=0),
        dict(delay_ms=5000, max_gap_ms=600_000, max_conceal_ms=600_000, payload_type=127),
        dict(adaptive=True, min_delay_ms=0, delay_ms=0, max_delay_ms=0),
        dict(adaptive=True, min_delay_ms=5000, delay_ms=5000, max_delay_ms=5000),
    ):
        assert rtp.PlayoutBuffer("arrival", **settings).stats()["packets"] == 0
    assert rtp.PlayoutBuffer("timestamp", delay_ms=5000).mode == "timestamp"
    for ptime in (10, 200):
        assert len(rtp.Packetizer(ptime, payload_type=0).packetize(bytes(ptime))) == 1


def test_refused_calls_raise():
    by_arrival = rtp.PlayoutBuffer("arrival")
    finished = rtp.PlayoutBuffer("timestamp")
    finished.finish()
    decoder = brenvo.Decoder()
    packetizer = rtp.Packetizer()
    cases = [
        (lambda: rtp.PlayoutBuffer("jitter"), ValueError, "mode must be 'arrival' or 'timestamp'"),
        (lambda: rtp.PlayoutBuffer(delay_ms=5001), ValueError, "delay_ms must be from 0 to 5000, not 5001"),
        (lambda: rtp.PlayoutBuffer(delay_ms=60.0), TypeError, "delay_ms must be a whole number"),
        (lambda: rtp.PlayoutBuffer(max_gap_ms=99), ValueError, "max_gap_ms must be from 100"),
        (lambda: rtp.PlayoutBuffer(max_conceal_ms=600_001), ValueError, "max_conceal_ms"),
        (lambda: rtp.PlayoutBuffer(payload_type=128), ValueError, "payload_type"),
        (lambda: rtp.PlayoutBuffer("timestamp", adaptive=True), ValueError, "adaptive is for mode='arrival'"),
        (lambda: rtp.PlayoutBuffer(adaptive=True, min_delay_ms=100), ValueError, "min_delay_ms <= delay_ms"),
        (lambda: rtp.PlayoutBuffer(max_delay_ms=100), ValueError, "for adaptive=True only"),
        (lambda: by_arrival.pull(), TypeError, "now_us"),
        (lambda: by_arrival.drain(), ValueError, "pull(now_us) every 10 ms"),
        (lambda: by_arrival.push("text", 0), TypeError, "push needs bytes, not str"),
        (lambda: by_arrival.push(b"", 1.5), TypeError, "arrival_us must be a whole number"),
        (lambda: by_arrival.push(b"", True), TypeError, "arrival_us must be a whole number"),
        (lambda: by_arrival.push(b"", 2**63), ValueError, "arrival_us must be from"),
        (lambda: finished.push(rtp_packet(1, 0), 0), ValueError, "push after finish()"),
        (lambda: rtp.parse("text"), TypeError, "parse needs bytes"),
        (lambda: rtp.parse(np.zeros(12, np.int8)), TypeError, "parse needs bytes"),
        (lambda: rtp.parse(b"", 128), ValueError, "payload_type must be from 0 to 127"),
        (lambda: rtp.render(object(), []), TypeError, "render needs a brenvo.Decoder"),
        (lambda: rtp.render(decoder, [None]), TypeError, "render needs Decisions"),
        (lambda: rtp.render(decoder, 5), TypeError, "render needs a Decision or an iterable"),
        (lambda: rtp.Packetizer(15), ValueError, "ptime_ms must be a multiple of 10"),
        (lambda: rtp.Packetizer(210), ValueError, "ptime_ms must be from 10 to 200"),
        (lambda: rtp.Packetizer(ssrc=2**32), ValueError, "ssrc must be from 0 to 4294967295"),
        (lambda: rtp.Packetizer(first_sequence=-1), ValueError, "first_sequence"),
        (lambda: packetizer.speech(bytes(9)), ValueError, "speech needs a frame of 10 bytes, not 9"),
        (lambda: packetizer.sid(bytes(10)), ValueError, "sid needs a frame of 2 bytes, not 10"),
        (lambda: packetizer.packetize(bytes(15)), ValueError, "whole frames of 10 bytes"),
    ]
    for call, error, message in cases:
        with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
            call()


def test_closed_objects_refuse_every_call():
    with rtp.PlayoutBuffer("timestamp") as buffer, rtp.Packetizer() as packetizer:
        pass
    assert buffer.closed and packetizer.closed and "closed" in repr(buffer)
    for call in (lambda: buffer.push(b"", 0), buffer.pull, buffer.drain, buffer.finish, buffer.stats,
                 lambda: packetizer.speech(bytes(10)), packetizer.silence, packetizer.flush, packetizer.info):
        with pytest.raises(ValueError, match="is closed"):
            call()
    buffer.close()  # again: nothing
    decoder = brenvo.Decoder()
    decoder.close()
    with pytest.raises(ValueError, match="closed"):
        rtp.render(decoder, [])
