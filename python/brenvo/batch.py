"""Telephone-channel augmentation of batches for training: many items at a
time on threads (the GIL is let go while each is coded), each item with its
own loss drawn from a range and a probability of being touched at all, as
the augmentation libraries do, and every draw derived from one seed.

    brenvo.roundtrip_batch(batch, 16000, p=0.8, min_loss=0, max_loss=15, burst=2, seed=1)
    telephone = brenvo.Telephone(p=0.5, min_loss=0, max_loss=15, burst=2, seed=1)
    y = telephone(x, 16000)       # (time,), (channels, time) or (batch, channels, time)

Arrays are channels first here, as torchaudio and the augmentation
libraries hold them.
"""
from __future__ import annotations

import concurrent.futures
import os
import threading
from typing import List, Optional, Sequence, Union

import numpy as np

from . import _arguments, _brenvo

Batch = Union[np.ndarray, Sequence[np.ndarray]]


def _checked_loss_range(min_loss: float, max_loss: float, burst: Optional[float]):
    low, high = float(min_loss), float(max_loss)
    if burst is not None and not float(burst) >= 1:
        raise ValueError(f"burst must be a mean of at least 1 frame, not {burst!r}")
    if not 0.0 <= low <= high:
        raise ValueError(f"the loss range needs 0 <= min_loss <= max_loss, not {low:g} to {high:g}")
    # The channel's own check, on the range's top: what it allows, every
    # lower loss is allowed too.
    _brenvo._roundtrip(np.zeros(0, np.int16), 8000, high, None if burst is None else float(burst), 0, True)
    return low, high


def _items(batch: Batch) -> List[np.ndarray]:
    if isinstance(batch, (list, tuple)):
        items = [np.asarray(item) for item in batch]
        for n, item in enumerate(items):
            if item.ndim not in (1, 2):
                raise ValueError(f"roundtrip_batch: item {n} has shape {item.shape}; items are (time,) or "
                                 "(channels, time)")
        return items
    x = np.asarray(batch)
    if x.ndim != 3:
        raise ValueError(f"roundtrip_batch needs an array of shape (batch, channels, time) or a list of items, "
                         f"not shape {x.shape}: for mono items of one length x[:, None, :]; for one item "
                         "brenvo.roundtrip(..., channels_first=True)")
    return list(x)


def roundtrip_batch(
    batch: Batch,
    sample_rate: float,
    *,
    p: float = 1.0,
    min_loss: float = 0.0,
    max_loss: float = 0.0,
    burst: Optional[float] = None,
    seed: Optional[int] = None,
    align: bool = True,
    threads: Optional[int] = None,
) -> Batch:
    """Passes the items of a batch through telephone channels, on threads.

    batch: an array of shape (batch, channels, time), or a list (or tuple)
        of arrays of shape (time,) or (channels, time) and any lengths and
        dtypes (int16, float32, float64): channels first. Each item is what
        brenvo.roundtrip(item, sample_rate, channels_first=True) takes.
    sample_rate: of every item, Hz: any whole number (16000.0 too).
    p: the probability that an item goes through the channel at all; the
        others come back unchanged (as copies).
    min_loss, max_loss: each item touched takes a loss in percent drawn
        uniformly from this range (max_loss excluded unless both are equal);
        with burst, max_loss may be at most 100 * burst / (burst + 1).
    burst: None for independent losses, else the mean length of a run of
        lost frames, for every item.
    seed: of the whole batch, 0 to 2**64 - 1 (None draws one). Item n
        (from 0) takes its draws from it alone, so a batch's items do not
        depend on each other: its seed s is SplitMix64's draw number n + 1
        from the state seed; from the state s the first uniform draw u1
        applies the channel when u1 < p, the second u2 gives the loss
        min_loss + u2 * (max_loss - min_loss), and the third draw z is the
        channel's seed (the README's Frame loss gives SplitMix64).
    align: as brenvo.roundtrip's.
    threads: how many items are coded at once (default: one per processor).

    Returns a new array of the batch's shape and dtype, or a list of new
    arrays, one per item, of their shapes and dtypes. Raises as
    brenvo.roundtrip does, before any item is coded.
    """
    rate = _arguments.sample_rate(sample_rate)
    chance = _arguments.probability(p)
    low, high = _checked_loss_range(min_loss, max_loss, burst)
    batch_seed = _arguments.seed(seed)
    items = _items(batch)
    for n, item in enumerate(items):
        _arguments.sample_type(item, f"roundtrip_batch: item {n}")
    layouts = [_arguments.samples_last(item, True, f"roundtrip_batch: item {n}") for n, item in enumerate(items)]
    draws = _brenvo._draw_items(batch_seed, 0, len(items), chance, low, high)
    channel_burst = None if burst is None else float(burst)

    def code(n: int) -> np.ndarray:
        applied, loss, channel_seed = draws[n]
        if not applied:
            return items[n].copy()
        y = _brenvo._roundtrip(layouts[n], rate, loss, channel_burst, channel_seed, bool(align))
        return np.ascontiguousarray(y.T) if items[n].ndim == 2 else y

    workers = threads if threads is not None else (os.cpu_count() or 1)
    if workers < 1:
        raise ValueError(f"threads must be 1 or more, not {threads}")
    if workers == 1 or len(items) < 2:
        coded = [code(n) for n in range(len(items))]
    else:
        pool = concurrent.futures.ThreadPoolExecutor(min(workers, len(items)))
        try:
            coded = list(pool.map(code, range(len(items))))
        finally:
            # After Ctrl-C (or an error) the items not begun are dropped, not
            # coded while the caller waits.
            pool.shutdown(wait=True, cancel_futures=True)
    if isinstance(batch, (list, tuple)):
        return coded
    x = np.asarray(batch)
    out = np.empty(x.shape, dtype=x.dtype)
    for n, y in enumerate(coded):
        out[n] = y
    return out


class Telephone:
    """A telephone channel as an augmentation: call it on samples.

        telephone = brenvo.Telephone(p=0.5, min_loss=0, max_loss=15, burst=2, seed=1)
        y = telephone(samples, sample_rate)

    samples: channels first, as torchaudio and the augmentation libraries
        hold them: (time,) or (channels, time) for one item, (batch,
        channels, time) for a batch; int16, float32 or float64. Returns a new
        array of the same shape and dtype.
    p, min_loss, max_loss, burst, align, threads: as roundtrip_batch's
        (here p is 0.5 and the losses 0 to 10 % by default).
    seed: makes the calls reproducible: call number k (from 0) codes its
        items with batch seed SplitMix64 draw number k + 1 from this seed, as
        roundtrip_batch(samples, ..., seed=that) does; a new Telephone with
        the same seed gives the same sequence of calls. None draws a seed,
        kept in the seed attribute. Copies made for worker processes (a
        DataLoader's) carry on the same sequence: give each its own seed.
    """

    def __init__(self, p: float = 0.5, min_loss: float = 0.0, max_loss: float = 10.0,
                 burst: Optional[float] = None, seed: Optional[int] = None, align: bool = True,
                 threads: Optional[int] = None):
        self.p = _arguments.probability(p)
        self.min_loss, self.max_loss = _checked_loss_range(min_loss, max_loss, burst)
        self.burst = None if burst is None else float(burst)
        self.seed = _arguments.seed(seed)
        self.align = bool(align)
        self.threads = threads
        self._calls = 0
        self._lock = threading.Lock()

    def __getstate__(self):
        state = dict(self.__dict__)
        del state["_lock"]
        return state

    def __setstate__(self, state):
        self.__dict__.update(state)
        self._lock = threading.Lock()

    def __repr__(self) -> str:
        return (f"brenvo.Telephone(p={self.p:g}, min_loss={self.min_loss:g}, max_loss={self.max_loss:g}, "
                f"burst={self.burst!r}, seed={self.seed})")

    def __call__(self, samples: np.ndarray, sample_rate: float) -> np.ndarray:
        x = np.asarray(samples)
        if x.ndim not in (1, 2, 3):
            raise ValueError(f"Telephone takes (time,), (channels, time) or (batch, channels, time), not shape "
                             f"{x.shape}")
        with self._lock:
            call = self._calls
            self._calls += 1
        settings = dict(p=self.p, min_loss=self.min_loss, max_loss=self.max_loss, burst=self.burst,
                        seed=_brenvo._nth_draw(self.seed, call), align=self.align, threads=self.threads)
        if x.ndim == 3:
            return roundtrip_batch(x, sample_rate, **settings)
        return roundtrip_batch([x], sample_rate, **settings)[0]
