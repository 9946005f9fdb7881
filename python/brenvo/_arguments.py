"""Argument checks shared by the package's functions: sample rates, seeds,
loss settings and the layout of an array of samples."""
from __future__ import annotations

import math
import numbers
import operator
import secrets
from typing import Optional

import numpy as np

# The most channels an array may have: as many as an audio file may
# (libsndfile's limit). More is a layout read the wrong way round.
MAX_CHANNELS = 1024


def sample_rate(rate) -> int:
    """A whole number of Hz from any real number that is one (16000, 16000.0,
    numpy's integers and floats); TypeError for other types, ValueError for
    fractions of a Hz. The range is checked where the rate is used."""
    if isinstance(rate, (bool, np.bool_)):
        raise TypeError(f"sample_rate must be a whole number of Hz, not {rate!r}")
    try:
        return operator.index(rate)
    except TypeError:
        pass
    if not isinstance(rate, numbers.Real):
        raise TypeError(f"sample_rate must be a whole number of Hz, not {rate!r}")
    value = float(rate)
    if not (math.isfinite(value) and value == math.floor(value)):
        raise ValueError(f"sample_rate must be a whole number of Hz, not {rate!r}")
    return int(value)


def seed(value: Optional[int]) -> int:
    """From 0 to 2**64 - 1; None draws one."""
    if value is None:
        return secrets.randbits(64)
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"seed must be a whole number, not {value!r}") from None
    if not 0 <= number < 2**64:
        raise ValueError(f"seed must be from 0 to 2**64 - 1, not {number}")
    return number


def probability(p) -> float:
    value = float(p)
    if not 0.0 <= value <= 1.0:
        raise ValueError(f"p must be a probability from 0 to 1, not {p!r}")
    return value


def sample_type(audio: np.ndarray, what: str = "roundtrip") -> None:
    """TypeError unless the samples are int16, float32 or float64."""
    if audio.dtype not in (np.int16, np.float32, np.float64):
        raise TypeError(f"{what} needs int16, float32 or float64 audio, not {audio.dtype}")


def samples_last(audio: np.ndarray, channels_first: bool, what: str = "roundtrip") -> np.ndarray:
    """audio as (samples,) or (samples, channels), a view of the caller's
    array; ValueError for a layout that cannot be right: more channels than
    MAX_CHANNELS, or more channels than samples, which is an array read the
    wrong way round (a (channels, samples) array read as (samples, channels)
    comes back nearly silent, and slowly)."""
    if audio.ndim != 2:
        if audio.ndim != 1:
            layout = "(channels, samples)" if channels_first else "(samples, channels)"
            raise ValueError(f"{what} needs audio of shape (samples,) or {layout}, not {audio.ndim} dimensions")
        return audio
    x = audio.T if channels_first else audio
    samples, channels = x.shape
    if samples > 0 and (channels > samples or channels > MAX_CHANNELS):
        shape = tuple(audio.shape)
        fix = ("for (samples, channels) arrays (soundfile's layout) leave channels_first=False" if channels_first
               else "for (channels, samples) arrays (torchaudio's layout) pass channels_first=True")
        why = f"more than {MAX_CHANNELS}" if channels <= samples else "more channels than samples"
        raise ValueError(f"{what}: audio of shape {shape} would be {channels} channels of {samples} samples "
                         f"({why}): {fix}")
    return x
