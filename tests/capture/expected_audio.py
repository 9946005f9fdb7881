"""What a stream must sound like, made independently of the capture layer:
the decisions of a playout by timestamp worked out from the packets, then
the frame decoder (brenvo_decoder) on the same frames and losses, with the
fade into silence applied as the README defines it."""

import os
import struct
import subprocess

from capture_kit import DECODER_TOOL

LOST_FRAME = b"\0" * 10  # the frame decoder conceals a frame of ten zero bytes


def by_timestamp(packets, max_conceal_frames=300):
    """packets: dicts with ts, frames (list of 10-byte frames), sid (bool),
    talkspurt (bool: M=1, or the first after a SID) of one source, any
    order, no duplicates needed. Frame times from the earliest to the end of
    the last: the frame where one came, silence for a SID frame and for the
    gap before a talkspurt start, lost (concealed, up to max_conceal_frames
    in a row) elsewhere. Returns a list of ('s', frame), ('l', None), ('.', None)."""
    # Frame numbers from the first packet's timestamp, in 32-bit wrapping arithmetic.
    ref = packets[0]["ts"]
    offsets = [((p["ts"] - ref + 2**31) % 2**32 - 2**31) // 80 for p in packets]
    base = min(offsets)
    slots = {}
    silent_before = set()
    for p, offset in zip(packets, offsets):
        f = offset - base
        for i, frame in enumerate(p["frames"]):
            slots.setdefault(f + i, ("s", frame))
        if p["sid"]:
            slots.setdefault(f + len(p["frames"]), (".", None))
        if p["talkspurt"]:
            silent_before.add(f)
    end = max(slots) + 1
    out, lost_run = [], 0
    for f in range(end):
        if f in slots:
            out.append(slots[f])
            lost_run = 0
            continue
        # A gap that ends at a talkspurt start is silence.
        nxt = min(k for k in slots if k > f)
        if nxt in silent_before:
            out.append((".", None))
        elif lost_run < max_conceal_frames:
            out.append(("l", None))
            lost_run += 1
        else:
            out.append((".", None))
    return out


def decode(decisions, work_dir):
    """The samples of the decisions: speech decoded, lost concealed, the first
    silent frame after speech or a lost frame one concealed frame faded
    linearly to zero, other silence zeros."""
    frames, kinds, previous = [], [], "."
    for kind, frame in decisions:
        if kind == "s":
            frames.append(frame)
            kinds.append("s")
        elif kind == "l":
            frames.append(LOST_FRAME)
            kinds.append("l")
        elif previous in "sl":
            frames.append(LOST_FRAME)
            kinds.append("f")
        else:
            kinds.append(".")
        previous = kind
    bits = os.path.join(work_dir, "expected.frames")
    pcm = os.path.join(work_dir, "expected.raw")
    open(bits, "wb").write(b"".join(frames))
    decoded = []
    if frames:
        subprocess.run([DECODER_TOOL, bits, pcm], check=True, capture_output=True, timeout=120)
        data = open(pcm, "rb").read()
        decoded = list(struct.unpack("<%dh" % (len(data) // 2), data))
    out, at = [], 0
    for k in kinds:
        if k == ".":
            out.extend([0] * 80)
            continue
        block = decoded[at:at + 80]
        at += 80
        if k == "f":
            # samples[i] * (80 - i) / 80 in C: the quotient truncated toward zero
            block = [x * (80 - i) // 80 if x >= 0 else -(-x * (80 - i) // 80) for i, x in enumerate(block)]
        out.extend(block)
    return out
