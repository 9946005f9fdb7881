"""Batches for training: brenvo.roundtrip_batch and brenvo.Telephone. Each
item's draws follow the documented definition (checked here with an
independent SplitMix64 in Python integers), items do not depend on each
other or on the threads, and shapes and dtypes come back as they went in."""
import pickle

import numpy as np
import pytest

import brenvo

M, GOLDEN = 2**64, 0x9E3779B97F4A7C15


def splitmix64(state):
    """The next draw z and the new state."""
    state = (state + GOLDEN) % M
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) % M
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) % M
    return z ^ (z >> 31), state


def documented_draws(seed, n, p, min_loss, max_loss):
    """Item n's (applied, loss, channel seed), as roundtrip_batch's help defines them."""
    item, _ = splitmix64((seed + n * GOLDEN) % M)
    z1, state = splitmix64(item)
    z2, state = splitmix64(state)
    z3, _ = splitmix64(state)
    u1, u2 = (z1 >> 11) * 2.0**-53, (z2 >> 11) * 2.0**-53
    return u1 < p, min_loss + u2 * (max_loss - min_loss), z3


@pytest.fixture(scope="module")
def batch(speech16k):
    """Four items of two channels, 16 kHz float32, channels first."""
    x = speech16k[:4 * 16000].astype(np.float32) / 32768
    items = x.reshape(4, 1, 16000)
    return np.concatenate([items, items[:, :, ::-1] * 0.5], axis=1).copy()


def test_each_item_takes_its_documented_draws(batch):
    y = brenvo.roundtrip_batch(batch, 16000, p=0.5, min_loss=0, max_loss=20, burst=2, seed=11)
    assert y.shape == batch.shape and y.dtype == batch.dtype
    touched = 0
    for n, item in enumerate(batch):
        applied, loss, seed = documented_draws(11, n, 0.5, 0, 20)
        if applied:
            touched += 1
            expected = brenvo.roundtrip(item, 16000, loss=loss, burst=2, seed=seed, channels_first=True)
        else:
            expected = item
        np.testing.assert_array_equal(y[n], expected, err_msg=f"item {n}")
    assert 0 < touched < len(batch)  # seed 11 touches some and leaves others


def test_items_depend_on_their_place_only(batch):
    settings = dict(p=1.0, min_loss=5, max_loss=15, seed=3)
    whole = brenvo.roundtrip_batch(batch, 16000, **settings, threads=4)
    np.testing.assert_array_equal(brenvo.roundtrip_batch(batch, 16000, **settings, threads=1), whole)
    np.testing.assert_array_equal(brenvo.roundtrip_batch(batch[:2], 16000, **settings), whole[:2])
    assert not np.array_equal(brenvo.roundtrip_batch(batch, 16000, **{**settings, "seed": 4}), whole)
    untouched = brenvo.roundtrip_batch(batch, 16000, p=0.0, max_loss=50, seed=3)
    np.testing.assert_array_equal(untouched, batch)
    assert untouched is not batch


def test_a_list_of_items_of_any_lengths_and_types(batch, speech):
    items = [batch[0], speech[:12345], (batch[1, 0] * 32767).astype(np.int16)[:7000]]
    y = brenvo.roundtrip_batch(items, 16000.0, min_loss=10, max_loss=10, seed=8)
    assert isinstance(y, list)
    assert [(a.shape, a.dtype) for a in y] == [(a.shape, a.dtype) for a in items]
    for n, item in enumerate(items):
        _, loss, seed = documented_draws(8, n, 1.0, 10, 10)
        assert loss == 10
        np.testing.assert_array_equal(y[n], brenvo.roundtrip(item, 16000, loss=10, seed=seed, channels_first=True))


@pytest.mark.parametrize(
    "items, kwargs, error, message",
    [
        (np.zeros((2, 16000), np.float32), {}, ValueError, r"\(batch, channels, time\) .* x\[:, None, :\]"),
        ([np.zeros((1, 2, 3), np.float32)], {}, ValueError, "item 0 has shape"),
        ([np.zeros(100, np.float32), np.zeros(100, np.int32)], {}, TypeError, "item 1 needs int16, float32 or "
                                                                                 "float64 audio, not int32"),
        ([np.zeros((16000, 2), np.float32)], {}, ValueError, "item 0: audio of shape .* leave channels_first"),
        ([np.zeros(100, np.float32)], {"min_loss": 10, "max_loss": 5}, ValueError, "0 <= min_loss <= max_loss"),
        ([np.zeros(100, np.float32)], {"max_loss": 60, "burst": 1}, ValueError, "at most 50 percent"),
        ([np.zeros(100, np.float32)], {"p": 1.5}, ValueError, "probability from 0 to 1"),
        ([np.zeros(100, np.float32)], {"threads": 0}, ValueError, "threads must be 1 or more"),
    ],
)
def test_wrong_batches_raise(items, kwargs, error, message):
    with pytest.raises(error, match=message):
        brenvo.roundtrip_batch(items, 16000, **kwargs)


def test_telephone_keeps_shapes_and_repeats_for_a_seed(batch):
    telephone = brenvo.Telephone(p=1.0, min_loss=5, max_loss=20, burst=2, seed=21)
    assert repr(telephone) == "brenvo.Telephone(p=1, min_loss=5, max_loss=20, burst=2.0, seed=21)"
    calls = [batch, batch[0], batch[0, 1], (batch[1] * 32767).astype(np.int16)]
    outputs = [telephone(x, 16000) for x in calls]
    for x, y in zip(calls, outputs):
        assert y.shape == x.shape and y.dtype == x.dtype
    # Call k is roundtrip_batch with the k-th draw from the seed; a new
    # Telephone with the seed repeats the calls, and so does a pickled copy.
    first, _ = splitmix64(21)
    np.testing.assert_array_equal(
        outputs[0], brenvo.roundtrip_batch(batch, 16000, p=1.0, min_loss=5, max_loss=20, burst=2, seed=first))
    again = brenvo.Telephone(p=1.0, min_loss=5, max_loss=20, burst=2, seed=21)
    for x, y in zip(calls, outputs):
        np.testing.assert_array_equal(again(x, 16000), y)
    copy = pickle.loads(pickle.dumps(telephone))
    np.testing.assert_array_equal(copy(batch, 16000), telephone(batch, 16000))
    assert not np.array_equal(telephone(batch, 16000), outputs[0])
    assert brenvo.Telephone().seed != brenvo.Telephone().seed  # drawn, and kept to be reported
    with pytest.raises(ValueError, match=r"\(time,\), \(channels, time\) or \(batch, channels, time\)"):
        telephone(np.zeros((1, 1, 1, 80), np.float32), 16000)
