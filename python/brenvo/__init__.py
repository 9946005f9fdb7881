"""Brenvo: an 8 kbit/s speech codec for 8 kHz telephone speech, on numpy arrays.

Plain coding, frame by frame (80 samples of 8 kHz int16 speech <-> 10 bytes):

    enc, dec = brenvo.Encoder(), brenvo.Decoder()
    bits = enc.encode(pcm)          # len(pcm) a multiple of 80
    speech = dec.decode(bits)       # 40 samples later than pcm

A telephone channel for any audio, e.g. for training data:

    y = brenvo.roundtrip(x, 16000, loss=5, burst=2, seed=7)
    y = brenvo.roundtrip(x, 16000, loss=5, channels_first=True)   # x of shape (channels, samples)

Batches for training, on threads: roundtrip_batch, and Telephone in the
style of the augmentation libraries:

    telephone = brenvo.Telephone(p=0.5, min_loss=0, max_loss=15, burst=2, seed=1)
    batch = telephone(batch, 16000)     # (batch, channels, time), same shape and dtype

Files (anything libsndfile reads): encode_file, decode_file, roundtrip_file.
Their paths always name files ("-" is a file called "-", not standard
input or output), and their reports pickle, so they run as Dask or
process-pool tasks.
A whole corpus on a Dask cluster: python -m brenvo.augment --help.

RTP (packets, a playout buffer, rendering through a decoder): brenvo.rtp.
Packet captures (pcap, pcapng) to arrays and a report: read_capture.

Errors: TypeError for wrong element types, ValueError for wrong shapes,
lengths, settings or a closed codec object, brenvo.Error for files that
cannot be read or written. The GIL is released while coding.
"""
from __future__ import annotations

import os
from typing import Optional, Union

import numpy as np

from . import _arguments, _brenvo
from ._brenvo import (
    CODEC_DELAY,
    FRAME_BYTES,
    FRAME_SAMPLES,
    SAMPLE_RATE,
    Decoder,
    Encoder,
    Error,
    FileReport,
)

__all__ = [
    "CODEC_DELAY",
    "FRAME_BYTES",
    "FRAME_SAMPLES",
    "SAMPLE_RATE",
    "Decoder",
    "Encoder",
    "Capture",
    "Error",
    "FileReport",
    "Telephone",
    "decode_file",
    "encode_file",
    "file_seed",
    "read_capture",
    "roundtrip",
    "roundtrip_batch",
    "roundtrip_file",
    "rtp",
]

__version__: str = _brenvo.library_version

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


_sample_rate = _arguments.sample_rate
_seed = _arguments.seed


def _path(path: PathLike) -> bytes:
    # Paths name files: "-" is the file called "-" (the library underneath
    # would take it as standard input or output, as the brenvo tool does).
    name = os.fsencode(os.fspath(path))
    return b"./-" if name == b"-" else name


def roundtrip(
    audio: np.ndarray,
    sample_rate: int,
    *,
    loss: float = 0.0,
    burst: Optional[float] = None,
    seed: Optional[int] = None,
    align: bool = True,
    channels_first: bool = False,
) -> np.ndarray:
    """Passes audio through a telephone channel: encoded, frames lost, decoded.

    audio: a numpy array (or anything numpy turns into one) of int16
        samples, or of float32 or float64 samples in [-1, 1] (beyond that
        they clip); shape (samples,) for mono or (samples, channels), channels
        last as soundfile reads them, or with channels_first=True (channels,
        samples) as torchaudio and the augmentation libraries hold them. Each
        channel goes through a channel of its own. A layout that cannot be
        right (more channels than samples, or more than 1024) is refused
        with ValueError: it is an array read the wrong way round.
    sample_rate: of the audio, in Hz: any whole number (16000, or 16000.0 as
        some loaders give it). The audio is resampled to 8 kHz for the codec
        and back, with the brenvo tool's resampler (libsoxr, high quality).
    loss: the long-run share of lost frames, in percent (0 to 100), as
        the brenvo tool's --loss. Lost frames are concealed by the decoder.
    burst: None for independent losses, or the mean length in frames of a
        run of lost frames (1 or more; --burst of the tool). The loss may then
        be at most 100 * burst / (burst + 1) percent.
    seed: makes the losses reproducible: from 0 to 2**64 - 1. The same
        settings and seed lose the same frames in every channel and as
        `brenvo roundtrip --seed` does. None draws a new seed.
    align: True takes the codec's delay (5 ms) out, so the output lines up
        with the input; False leaves the output as late as the decoder makes
        it.

    Returns a new array of the input's dtype, shape and sample rate. Output
    float samples are 16-bit values divided by 32768, so float and int16
    input give the same result.

    Raises TypeError for other dtypes and ValueError for other shapes,
    NaN or infinite samples, a sample rate below 1 Hz or not a whole
    number, or loss settings out of range. Ctrl-C stops a long call.
    """
    x = np.asarray(audio)
    _arguments.sample_type(x)
    y = _brenvo._roundtrip(
        _arguments.samples_last(x, bool(channels_first)),
        _sample_rate(sample_rate),
        float(loss),
        None if burst is None else float(burst),
        _seed(seed),
        bool(align),
    )
    return np.ascontiguousarray(y.T) if channels_first and x.ndim == 2 else y


def file_seed(seed: int, relative_path: PathLike) -> int:
    """The seed a file of a corpus run takes: from the run's seed and the
    file's path relative to the output folder, as `brenvo roundtrip -d DIR`
    and `python -m brenvo.augment` give it (the README defines it). Coding
    the file alone with this seed gives the run's output."""
    if seed is None:
        raise TypeError("file_seed needs the run's seed, not None")
    path = os.fsencode(os.fspath(relative_path))
    if os.sep != "/":
        path = path.replace(os.fsencode(os.sep), b"/")
    return _brenvo._file_seed(_seed(seed), path)


def encode_file(source: PathLike, target: PathLike, *, raw: bool = False) -> FileReport:
    """Encodes an audio file into a file of 10-byte frames.

    source: any file libsndfile reads (WAV, FLAC, AIFF, Ogg/Vorbis, ...) at
        any sample rate and channel count, down-mixed to mono and resampled to
        8 kHz; raw 16-bit 8 kHz PCM in host byte order with raw=True or a
        name ending .raw or .pcm. A last partial frame is padded with silence.
    target: written whole or not at all (an existing file is replaced only
        once the new one is complete).

    Returns a FileReport. Raises brenvo.Error naming the file and the reason
    when the input cannot be read or the output written.
    """
    return _brenvo._encode_file(_path(source), _path(target), bool(raw))


def decode_file(
    source: PathLike, target: PathLike, *, sample_rate: int = 8000, align: bool = False
) -> FileReport:
    """Decodes a file of 10-byte frames into audio.

    target: WAV, FLAC, AIFF, AU or Ogg/Vorbis by its ending, raw 16-bit PCM
        in host byte order for .raw, .pcm or no ending (other endings, such as
        .mp3, are refused); written whole or not at all.
    sample_rate: of the output, Hz (resampled from 8 kHz).
    align: True drops the codec's delay (the first 5 ms).

    Returns a FileReport. Raises brenvo.Error when the input is not a whole
    number of frames, starts as an audio file does (meant for encode_file),
    cannot be read, or the output cannot be written.
    """
    return _brenvo._decode_file(_path(source), _path(target), _sample_rate(sample_rate), bool(align))


def roundtrip_file(
    source: PathLike,
    target: PathLike,
    *,
    loss: float = 0.0,
    burst: Optional[float] = None,
    seed: Optional[int] = None,
    align: bool = True,
    raw: bool = False,
) -> FileReport:
    """Passes an audio file through a telephone channel, as `brenvo roundtrip`.

    The output is mono (the input down-mixed), in the input's format and
    sample rate, exactly as long as the input; loss, burst, seed and align
    are those of roundtrip(), and give the tool's samples for the same seed.
    Written whole or not at all.

    Returns a FileReport (with the count of lost frames). Raises brenvo.Error
    naming the file and the reason, ValueError for loss settings out of range.
    """
    return _brenvo._roundtrip_file(
        _path(source),
        _path(target),
        float(loss),
        None if burst is None else float(burst),
        _seed(seed),
        bool(align),
        bool(raw),
    )


from .batch import Telephone, roundtrip_batch  # noqa: E402  (uses the functions above)
from . import rtp  # noqa: E402,F401
from .capture import Capture, read_capture  # noqa: E402
