#!/usr/bin/env python3
"""Writes the fuzzers' seed corpus, fuzz/corpus/<target>/, from synthetic
signals only: tones, noise, impulses, silence and hand-built edge frames.
Real frames come from the project's own encoder tool.

    make_fuzz_corpus.py [path/to/brenvo_encoder]    (default build/brenvo_encoder)

Standard library only; the noise is a fixed LCG, so the files are the same
on every run (as long as the encoder's bits are).
"""

import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
FRAME_SAMPLES = 80
FRAME_BYTES = 10
WIDTHS = (8, 10, 8, 1, 13, 4, 7, 5, 13, 4, 7)  # fields of one frame, MSB first


def lcg(seed):
    """Endless 16-bit pseudo-random values, the same on every host."""
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield (state >> 15) - 32768


def clip(v):
    return max(-32768, min(32767, int(round(v))))


# ---- Signals: 16 frames (2 s would only slow the fuzzer down) ----

N = 16 * FRAME_SAMPLES


def tone(freq, amp, n=N):
    return [clip(amp * math.sin(2 * math.pi * freq * i / 8000)) for i in range(n)]


def square(freq, n=N):
    period = 8000 // freq
    return [32767 if (i % period) < period // 2 else -32768 for i in range(n)]


def noise(amp, seed, n=N):
    g = lcg(seed)
    return [clip(next(g) * amp / 32768) for _ in range(n)]


def impulses(period, amp, n=N):
    return [amp if i % period == 0 else 0 for i in range(n)]


def chirp(f0, f1, n=N):
    out, phase = [], 0.0
    for i in range(n):
        phase += 2 * math.pi * (f0 + (f1 - f0) * i / n) / 8000
        out.append(clip(20000 * math.sin(phase)))
    return out


SIGNALS = {
    "silence": [0] * N,
    "tone440": tone(440, 16000),
    "tone3400_clipped": tone(3400, 60000),
    "square200_fullscale": square(200),
    "noise_fullscale": noise(32767, 1),
    "noise_quiet": noise(4, 2),
    "impulses_period20": impulses(20, 30000),
    "impulses_period143": impulses(143, -32768),
    "dc_max": [32767] * N,
    "dc_min": [-32768] * N,
    "nyquist": [32767 if i % 2 else -32768 for i in range(N)],
    "chirp": chirp(100, 3900),
    "tone_then_silence": tone(300, 25000, N // 2) + [0] * (N // 2),
}


def pcm_bytes(samples):
    return struct.pack("<%dh" % len(samples), *samples)


def encode(tool, samples):
    """The encoder tool's frames for samples (host order is little-endian here)."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.raw"), os.path.join(tmp, "out.bit")
        with open(src, "wb") as f:
            f.write(struct.pack("=%dh" % len(samples), *samples))
        subprocess.run([tool, src, dst], check=True, stdout=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            data = f.read()
    return [data[k:k + FRAME_BYTES] for k in range(0, len(data), FRAME_BYTES)]


# ---- Frames built from parameter vectors ----

def parity(p1):
    """The parity bit that makes the first subframe's delay check pass."""
    return (1 + bin((p1 >> 2) & 0x3F).count("1")) & 1


def pack(params, good_parity=True):
    p = list(params)
    if good_parity:
        p[3] = parity(p[2])
    bits = 0
    for value, width in zip(p, WIDTHS):
        bits = (bits << width) | (value & ((1 << width) - 1))
    return bits.to_bytes(FRAME_BYTES, "big")


def field_max(i):
    return (1 << WIDTHS[i]) - 1


EDGE_FRAMES = [
    pack([field_max(i) for i in range(11)]),                      # every field at its maximum
    pack([1] * 11),                                               # every field 1
    pack([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]),                      # all zero but the last gain
    pack([0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]),                   # other MA predictor, zero rest
    pack([0x7F, 0x3FF, 196, 0, 8191, 15, 127, 31, 8191, 15, 127]),  # last valid delay, max gains
    pack([0xFF, 0x3FF, 197, 0, 0, 0, 127, 0, 0, 0, 127]),        # first invalid delay index
    pack([0x00, 0x000, 255, 0, 0, 15, 127, 31, 0, 15, 127]),     # largest delay index
    pack([0x55, 0x2AA, 0, 0, 4096, 5, 64, 16, 4096, 10, 64]),    # shortest delay
    pack([0x2A, 0x155, 100, 0, 1234, 3, 7, 1, 4321, 12, 120], good_parity=False),  # parity error
    bytes([0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x9A, 0xBC, 0xDE, 0xF0]),  # one zero word
    bytes([0xAA, 0x55] * 5),
]


def decoder_stream(frames, lost=()):
    """The decoder target's input: control byte 1 + frame, or control 0 for a lost frame."""
    out = bytearray()
    for k, frame in enumerate(frames):
        if k in lost:
            out.append(0)
        else:
            out.append(1)
            out += frame
    return bytes(out)


# ---- Handle-call sequences: one op byte (slot << 4 | call) + 10 data bytes ----

CREATE_ENC, CREATE_DEC, ENCODE, DECODE, LOST, RELEASE_ENC, RELEASE_DEC, NULL_CALLS, ROUND_TRIP = range(9)


def op(call, slot=0, data=b"\x5a" * 10):
    return bytes([(slot << 4) | call]) + data[:10].ljust(10, b"\0")


def handle_sequences(frames):
    pcm = pcm_bytes(tone(440, 16000, 5 * FRAME_SAMPLES))
    chunks = [pcm[k:k + 10] for k in range(0, len(pcm), 10)]
    seqs = {}
    seqs["pair_round_trip"] = (op(CREATE_ENC) + op(CREATE_DEC) +
                               b"".join(op(ROUND_TRIP, 0, c) for c in chunks[:24]) +
                               op(RELEASE_ENC) + op(RELEASE_DEC))
    seqs["null_handles"] = (op(NULL_CALLS) + op(ENCODE, 1) + op(DECODE, 2) + op(LOST, 3) +
                            op(RELEASE_ENC, 1) + op(RELEASE_DEC, 2))
    seqs["decode_frames"] = (op(CREATE_DEC, 1) + b"".join(op(DECODE, 1, f) for f in frames[:12]) +
                             op(LOST, 1) + op(LOST, 1) + op(DECODE, 1, bytes(10)) +
                             op(DECODE, 1, b"\xff" * 10) + op(RELEASE_DEC, 1))
    all_slots = b""
    for s in range(4):
        all_slots += op(CREATE_ENC, s) + op(CREATE_DEC, s)
    for k, c in enumerate(chunks[:16]):
        all_slots += op(ROUND_TRIP, k % 4, c)
    for s in (2, 0, 3, 1):
        all_slots += op(RELEASE_ENC, s) + op(RELEASE_DEC, s) + op(RELEASE_DEC, s)
    seqs["all_slots"] = all_slots
    seqs["create_release_cycles"] = b"".join(
        op(CREATE_ENC, s) + op(ENCODE, s, c) + op(RELEASE_ENC, s) + op(CREATE_DEC, s) +
        op(LOST, s) + op(RELEASE_DEC, s) for s, c in zip((0, 1, 2, 3, 0, 1), chunks))
    return seqs


# ---- RTP packets (header, CSRCs, extension, payload of frames, padding) ----

def rtp_packet(seq, ts, frames=(), sid=b"", marker=False, pt=18, ssrc=0x11223344, csrc=(), ext=None,
               padding=0, version=2):
    first = (version << 6) | (0x20 if padding else 0) | (0x10 if ext is not None else 0) | len(csrc)
    out = struct.pack(">BBHII", first, (0x80 if marker else 0) | pt, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc)
    for c in csrc:
        out += struct.pack(">I", c)
    if ext is not None:
        out += struct.pack(">HH", 0xBEDE, len(ext) // 4) + ext
    out += b"".join(frames) + sid
    if padding:
        out += bytes(padding - 1) + bytes([padding])
    return out


def rtp_depacketizer_seeds(frames):
    two = frames[:2]
    return {
        "plain_20ms": rtp_packet(1, 160, two, marker=True),
        "sid_only": rtp_packet(2, 320, sid=b"\x3c\x1f"),
        "speech_then_sid": rtp_packet(3, 400, frames[:3], sid=b"\x3c\x1f"),
        "everything": rtp_packet(0xFFFF, 0xFFFFFFB0, two, sid=b"\x01\x02", marker=True, csrc=(1, 2, 3),
                                 ext=b"\x10\x20\x30\x40", padding=5),
        "empty_payload": rtp_packet(4, 480),
        "max_frames": rtp_packet(5, 560, (frames * 20)[:20]),
        "dynamic_type_96": rtp_packet(6, 640, two, pt=96),
        "rtcp_sender_report": struct.pack(">BBH", 0x80, 200, 6) + bytes(24),
        "bad_length": rtp_packet(7, 720, two)[:-3],
    }


# Playout ops (see fuzz/fuzz_rtp_playout.cpp): settings, then pull = 4 * k,
# crafted packet = 1 + 5 bytes, raw packet = 2 + length + bytes, finish = 7.
def pull(k=2):
    return bytes([(k & 7) << 2])


def crafted(seq_step=1, ts_step=2, flags=0, frames=2, arrival_ms=20):
    return bytes([1, seq_step & 0xFF, ts_step & 0xFF, flags, frames, arrival_ms])


def raw(packet):
    return bytes([2, len(packet)]) + packet


def rtp_playout_seeds():
    steady = b"".join(crafted() + pull() + pull() for _ in range(20))
    dtx = (b"".join(crafted() + pull() + pull() for _ in range(5)) + crafted(flags=2, frames=1) +
           pull() * 20 + crafted(ts_step=50, flags=1) + pull() * 10)
    messy = (crafted() + crafted(seq_step=2, ts_step=4) + crafted(seq_step=-1, ts_step=-2) + crafted(seq_step=0, ts_step=0) +
             pull() * 8 + crafted(seq_step=-100 & 0xFF, ts_step=-100 & 0xFF) + crafted(flags=0x80) +
             crafted(flags=4) + crafted(flags=0x70) + crafted(flags=8) + pull() * 30)
    raws = (raw(rtp_packet(9, 0, [bytes(range(10))] * 2)) + raw(struct.pack(">BBH", 0x80, 201, 1) + bytes(4)) +
            raw(b"\x80\x12") + pull() * 5 + bytes([7]) + crafted() + pull() * 5)
    return {
        "arrival_steady": bytes([0x08, 0x03]) + steady,
        "arrival_adaptive_dtx": bytes([0x0A, 0x03]) + dtx,
        "timestamp_messy": bytes([0x15, 0x06]) + messy,
        "arrival_messy_type96": bytes([0x60, 0x0B]) + messy,
        "timestamp_raw": bytes([0x01, 0x02]) + raws,
    }


def write_dir(name, files):
    path = os.path.join(CORPUS, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for fname, data in files.items():
        with open(os.path.join(path, fname), "wb") as f:
            f.write(data)
    print("%s: %d files, %d bytes" % (name, len(files), sum(len(d) for d in files.values())))


def main():
    if sys.byteorder != "little":
        sys.exit("the encoder corpus is little-endian PCM: run this on a little-endian host")
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "brenvo_encoder")

    write_dir("encoder", {name: pcm_bytes(s) for name, s in SIGNALS.items()})

    coded = {name: encode(tool, SIGNALS[name])
             for name in ("tone440", "noise_fullscale", "impulses_period143", "chirp", "square200_fullscale")}
    tone_frames = coded["tone440"]
    flipped = [f[:3] + bytes([f[3] ^ 0x20]) + f[4:] for f in tone_frames]  # bit 26: P0
    loud = [pack([0x33 + k, 0x2A5 ^ k, 20 + 7 * k, 0, 3000 + k, k % 16, 127, k % 32, 5000 - k, 15 - k % 16, 127])
            for k in range(24)]
    write_dir("decoder", {
        "tone440": decoder_stream(tone_frames),
        "noise_every4th_lost": decoder_stream(coded["noise_fullscale"], lost=range(3, 16, 4)),
        "impulses_burst_lost": decoder_stream(coded["impulses_period143"] * 2, lost=range(6, 14)),
        "chirp": decoder_stream(coded["chirp"]),
        "square_parity_errors": decoder_stream(coded["square200_fullscale"] + flipped),
        "zero_frames": decoder_stream([bytes(10)] * 12),
        "ff_frames": decoder_stream([b"\xff" * 10] * 12),
        "edge_frames": decoder_stream(EDGE_FRAMES * 2),
        "loud_gains": decoder_stream(loud),
        "lost_only": bytes(24),
    })

    write_dir("handles", handle_sequences(tone_frames))
    write_dir("rtp_depacketizer", rtp_depacketizer_seeds(tone_frames))
    write_dir("rtp_playout", rtp_playout_seeds())


if __name__ == "__main__":
    main()
