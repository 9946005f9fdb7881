"""Encoder and Decoder: the library's bits, streams across calls, lost
frames, closing, wrong inputs and threads."""
import hashlib
import threading
import time

import numpy as np
import pytest

import brenvo
from conftest import golden_line


def whole_frames(x):
    return x[: len(x) // 80 * 80]


def test_bits_and_speech_are_the_librarys(speech):
    bits = brenvo.Encoder().encode(whole_frames(speech))
    assert hashlib.sha256(bits).hexdigest() == golden_line("encoder.sha256", "encoder/hts1a.frames")[0]
    decoded = brenvo.Decoder().decode(bits)
    assert decoded.dtype == np.int16 and len(decoded) == len(bits) // 10 * 80
    expected = golden_line("decoder_roundtrip.txt", "clean/hts1a")[3]
    assert hashlib.sha256(decoded.astype("<i2").tobytes()).hexdigest() == expected


def test_calls_continue_one_stream(speech):
    x = whole_frames(speech)
    whole = brenvo.Encoder().encode(x)
    enc = brenvo.Encoder()
    pieces = b"".join(enc.encode(x[a : a + 800]) for a in range(0, len(x), 800))
    assert pieces == whole
    dec, dec_whole = brenvo.Decoder(), brenvo.Decoder()
    halves = np.concatenate([dec.decode(whole[:1000]), dec.decode(whole[1000:])])
    np.testing.assert_array_equal(halves, dec_whole.decode(whole))


def test_inputs_need_not_be_contiguous_or_arrays(speech):
    """Strided arrays, buffers, lists and tuples of whole numbers."""
    x = whole_frames(speech)
    expected = brenvo.Encoder().encode(x)
    strided = np.repeat(x, 2)[::2]
    assert not strided.flags.c_contiguous
    assert brenvo.Encoder().encode(strided) == expected
    assert brenvo.Encoder().encode(memoryview(x.tobytes()).cast("h")) == expected
    assert brenvo.Encoder().encode(x.tolist()) == expected
    assert brenvo.Encoder().encode(tuple(int(v) for v in x[:160])) == expected[:20]
    assert brenvo.Encoder().encode([]) == b""
    speech_bytes = brenvo.Decoder().decode(expected)
    for data in (bytearray(expected), memoryview(expected), np.frombuffer(expected, np.uint8),
                 np.repeat(np.frombuffer(expected, np.uint8), 2)[::2]):
        np.testing.assert_array_equal(brenvo.Decoder().decode(data), speech_bytes)


def test_lost_frames_are_concealed_like_zero_frames(speech):
    bits = brenvo.Encoder().encode(whole_frames(speech))
    a, b = brenvo.Decoder(), brenvo.Decoder()
    a.decode(bits[:500])
    b.decode(bits[:500])
    concealed = a.decode_lost(3)
    assert concealed.shape == (240,) and concealed.dtype == np.int16
    np.testing.assert_array_equal(concealed, b.decode(bytes(30)))
    np.testing.assert_array_equal(a.decode(bits[530:]), b.decode(bits[530:]))
    assert len(a.decode_lost(0)) == 0 and len(a.decode_lost()) == 80


def test_reset_starts_a_new_stream(speech):
    x = whole_frames(speech)
    enc = brenvo.Encoder()
    first = enc.encode(x)
    enc.encode(x[:800])
    enc.reset()
    assert enc.encode(x) == first
    dec = brenvo.Decoder()
    first_speech = dec.decode(first)
    dec.reset()
    np.testing.assert_array_equal(dec.decode(first), first_speech)


def test_closed_objects_refuse_every_call():
    with brenvo.Encoder() as enc, brenvo.Decoder() as dec:
        assert not enc.closed and not dec.closed
    assert enc.closed and dec.closed and "closed" in repr(enc)
    calls = [lambda: enc.encode(np.zeros(80, np.int16)), enc.reset, lambda: dec.decode(bytes(10)),
             dec.decode_lost, dec.reset]
    for call in calls:
        with pytest.raises(ValueError, match="is closed"):
            call()
    enc.close()  # again: nothing happens


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda e, d: e.encode(np.zeros(80, np.float32)), TypeError, "int16 samples, not float32"),
        (lambda e, d: e.encode(np.zeros(80, ">i2")), TypeError, "int16 samples"),
        (lambda e, d: e.encode([0.5] * 80), TypeError, "whole numbers as samples, not float64"),
        (lambda e, d: e.encode([True] * 80), TypeError, "whole numbers as samples, not bool"),
        (lambda e, d: e.encode([0] * 79 + [40000]), ValueError, "from -32768 to 32767, not 40000"),
        (lambda e, d: e.encode([-32769] + [0] * 79), ValueError, "from -32768 to 32767, not -32769"),
        (lambda e, d: e.encode(np.zeros((2, 80), np.int16)), ValueError, "one-dimensional"),
        (lambda e, d: e.encode(np.zeros(81, np.int16)), ValueError, "whole frames of 80 samples, not 81"),
        (lambda e, d: d.decode(bytes(15)), ValueError, "whole frames of 10 bytes, not 15"),
        (lambda e, d: d.decode("0123456789"), TypeError, "needs bytes, not str"),
        (lambda e, d: d.decode(np.zeros(5, np.int16)), TypeError, "2-byte items"),
        (lambda e, d: d.decode(np.zeros(10, np.int8)), TypeError, "format 'b'"),
        (lambda e, d: d.decode(np.zeros(10, bool)), TypeError, "format '[?]'"),
        (lambda e, d: d.decode(np.zeros((2, 10), np.uint8)), ValueError, "one-dimensional buffer of bytes, not 2"),
        (lambda e, d: d.decode_lost(-1), ValueError, "0 or more"),
        (lambda e, d: d.decode_lost(2**62), ValueError, "more than memory"),
    ],
)
def test_wrong_inputs_raise(call, error, message):
    enc, dec = brenvo.Encoder(), brenvo.Decoder()
    with pytest.raises(error, match=message):
        call(enc, dec)
    # The stream is untouched by a refused call.
    assert enc.encode(np.zeros(80, np.int16)) == brenvo.Encoder().encode(np.zeros(80, np.int16))


def test_four_objects_on_threads_give_what_one_at_a_time_gives(speech):
    inputs = [whole_frames(np.roll(speech, 997 * k)) for k in range(4)]
    alone = [brenvo.Encoder().encode(x) for x in inputs]
    decoded_alone = [brenvo.Decoder().decode(bits) for bits in alone]
    results = [None] * 4
    start = threading.Barrier(4)

    def work(k):
        enc, dec = brenvo.Encoder(), brenvo.Decoder()
        start.wait()
        bits = b"".join(enc.encode(inputs[k][a : a + 1600]) for a in range(0, len(inputs[k]), 1600))
        results[k] = (bits, dec.decode(bits))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k in range(4):
        assert results[k][0] == alone[k]
        np.testing.assert_array_equal(results[k][1], decoded_alone[k])


def test_one_object_shared_by_threads_codes_each_call_whole(speech):
    # Calls are serialised: every call's frames come out as one piece of the
    # stream, whatever the order the threads got the lock in.
    frame = whole_frames(speech)[:800]
    enc = brenvo.Encoder()
    outputs = []

    def work():
        for _ in range(10):
            outputs.append(enc.encode(frame))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    reference = brenvo.Encoder()
    assert sorted(outputs) == sorted(reference.encode(frame) for _ in range(40))


@pytest.mark.parametrize(
    "name, call",
    [
        ("encode", lambda x: brenvo.Encoder().encode(x)),
        ("decode", lambda x: brenvo.Decoder().decode(bytes(len(x) // 8))),
        ("roundtrip", lambda x: brenvo.roundtrip(x, 16000)),
    ],
)
def test_python_threads_run_while_coding(speech, name, call):
    # With the GIL held through the call, this thread would stand still for
    # all of it: one gap as long as the call.
    x = np.tile(whole_frames(speech), 20)
    done = threading.Event()

    def work():
        call(x)
        done.set()

    ticks = []
    worker = threading.Thread(target=work)
    started = time.monotonic()
    worker.start()
    while not done.is_set():
        ticks.append(time.monotonic())
    worker.join()
    duration = time.monotonic() - started
    gaps = np.diff([started, *ticks, started + duration])
    assert gaps.max() < duration / 2, f"{name}: this thread stood still {gaps.max():.3f} s of {duration:.3f} s"
