"""brenvo.roundtrip: the codec's own output at 8 kHz, length and time line
at other rates, dtypes, channels, the tool's losses, wrong inputs, Ctrl-C."""
import os
import signal
import subprocess
import threading

import numpy as np
import pytest
import soundfile

import brenvo
from conftest import cross_correlation_peak


def coded_then_decoded(x):
    """Encode (a last partial frame padded with silence) and decode."""
    padded = np.concatenate([x, np.zeros(-len(x) % 80, np.int16)])
    return brenvo.Decoder().decode(brenvo.Encoder().encode(padded))


def test_eight_khz_without_loss_is_encode_and_decode_shifted_by_the_delay(speech):
    x = speech[:-25]
    d = coded_then_decoded(x)
    aligned = brenvo.roundtrip(x, 8000)
    assert aligned.shape == x.shape and aligned.dtype == np.int16
    np.testing.assert_array_equal(aligned[: len(d) - 40], d[40:])
    np.testing.assert_array_equal(brenvo.roundtrip(x, 8000, align=False), d[: len(x)])


def resampled(x, rate_in, rate_out):
    """Plain linear interpolation: input for a test, not a reference."""
    t = np.arange(int(len(x) * rate_out / rate_in)) * (rate_in / rate_out)
    return np.round(np.interp(t, np.arange(len(x)), x)).astype(np.int16)


@pytest.mark.parametrize("rate", [16000, 44100])
def test_other_rates_keep_length_and_time_line(speech16k, rate):
    x = speech16k if rate == 16000 else resampled(speech16k, 16000, rate)
    y = brenvo.roundtrip(x, rate)
    assert y.shape == x.shape and y.dtype == x.dtype
    # Lined up within one 8 kHz sample: the codec's filters lead by a
    # fraction of one (about 0.3 of a sample), which shows at finer rates.
    lag = cross_correlation_peak(x, y, rate // 200)
    assert abs(lag) * 8000 < rate, lag
    # The output is speech at the input's rate, not a stretched copy.
    assert np.corrcoef(x.astype(float), y.astype(float))[0, 1] > 0.7


def test_float_and_int16_paths_agree(speech16k):
    x = speech16k[:48000]
    expected = brenvo.roundtrip(x, 16000, loss=10, seed=3)
    for dtype in (np.float32, np.float64):
        y = brenvo.roundtrip(x.astype(dtype) / 32768, 16000, loss=10, seed=3)
        assert y.dtype == dtype
        np.testing.assert_array_equal(y, expected.astype(dtype) / 32768)


def test_each_channel_goes_through_its_own_channel(speech16k):
    x = speech16k[:32000]
    stereo = np.stack([x, x // 3], axis=1)
    y = brenvo.roundtrip(stereo, 16000, loss=20, burst=2, seed=9)
    assert y.shape == stereo.shape
    np.testing.assert_array_equal(y[:, 0], brenvo.roundtrip(x, 16000, loss=20, burst=2, seed=9))
    np.testing.assert_array_equal(y[:, 1], brenvo.roundtrip(x // 3, 16000, loss=20, burst=2, seed=9))
    # Any memory layout: channels first in memory, reversed, strided.
    np.testing.assert_array_equal(brenvo.roundtrip(np.asfortranarray(stereo), 16000, loss=20, burst=2, seed=9), y)
    flipped = brenvo.roundtrip(stereo[::-1, ::-1], 16000, loss=20, burst=2, seed=9)
    np.testing.assert_array_equal(flipped[:, 1], brenvo.roundtrip(x[::-1], 16000, loss=20, burst=2, seed=9))


def test_losses_are_the_documented_frames():
    # --loss 20 --seed 42 loses frames 2, 5, 17, 19, 22 and 25 of the first
    # 30 (from 1): exactly those go through the decoder's lost-frame entry.
    rng = np.random.default_rng(1)
    x = (rng.standard_normal(30 * 80) * 3000).astype(np.int16)
    bits = brenvo.Encoder().encode(x)
    dec = brenvo.Decoder()
    expected = np.concatenate([
        dec.decode_lost() if k in (2, 5, 17, 19, 22, 25) else dec.decode(bits[(k - 1) * 10 : k * 10])
        for k in range(1, 31)
    ])
    np.testing.assert_array_equal(brenvo.roundtrip(x, 8000, loss=20, seed=42, align=False), expected)


def test_seeded_loss_is_reproducible_and_the_tools(speech16k, tool, tmp_path):
    x = speech16k
    y = brenvo.roundtrip(x, 16000, loss=15, burst=3, seed=42)
    np.testing.assert_array_equal(brenvo.roundtrip(x, 16000, loss=15, burst=3, seed=42), y)
    assert not np.array_equal(brenvo.roundtrip(x, 16000, loss=15, burst=3, seed=43), y)
    assert not np.array_equal(brenvo.roundtrip(x, 16000), y)

    source, target = tmp_path / "in.wav", tmp_path / "out.wav"
    soundfile.write(source, x, 16000, subtype="PCM_16")
    subprocess.run([tool("brenvo"), "roundtrip", "-q", "--loss", "15", "--burst", "3", "--seed", "42",
                    str(source), str(target)], check=True)
    from_tool, rate = soundfile.read(target, dtype="int16")
    assert rate == 16000
    np.testing.assert_array_equal(y, from_tool)


def test_empty_audio_comes_back_empty():
    for shape in [(0,), (0, 2), (100, 0)]:
        y = brenvo.roundtrip(np.zeros(shape, np.float32), 16000)
        assert y.shape == shape and y.dtype == np.float32


@pytest.mark.parametrize(
    "audio, kwargs, error, message",
    [
        (np.zeros(80, np.int32), {}, TypeError, "int16, float32 or float64 audio, not int32"),
        (np.zeros(80, np.float16), {}, TypeError, "not float16"),
        ("speech", {}, TypeError, "not <U6"),
        (np.zeros((80, 1, 1), np.int16), {}, ValueError, r"shape \(samples,\) or \(samples, channels\)"),
        (np.int16(0), {}, ValueError, "not 0 dimensions"),
        (np.array([0.0, np.nan]), {}, ValueError, "sample 1 of channel 0 is nan"),
        (np.array([[0.0, 0.0], [0.0, np.inf]]), {}, ValueError, "sample 1 of channel 1 is inf"),
        (np.zeros(80, np.int16), {"sample_rate": 0}, ValueError, "from 1 to"),
        (np.zeros(80, np.int16), {"sample_rate": 2**40}, ValueError, "from 1 to"),
        (np.zeros(80, np.int16), {"sample_rate": 16000.5}, ValueError, "whole number of Hz, not 16000.5"),
        (np.zeros(80, np.int16), {"sample_rate": float("nan")}, ValueError, "whole number of Hz"),
        (np.zeros(80, np.int16), {"sample_rate": "16000"}, TypeError, "whole number of Hz"),
        (np.zeros(80, np.int16), {"sample_rate": True}, TypeError, "whole number of Hz"),
        (np.zeros(80, np.int16), {"loss": 101}, ValueError, "between 0 and 100 percent"),
        (np.zeros(80, np.int16), {"loss": float("nan")}, ValueError, "between 0 and 100 percent"),
        (np.zeros(80, np.int16), {"loss": 10, "burst": 0.5}, ValueError, "at least 1 frame"),
        (np.zeros(80, np.int16), {"loss": 60, "burst": 1}, ValueError, "at most 50 percent"),
        (np.zeros(80, np.int16), {"seed": -1}, ValueError, r"from 0 to 2\*\*64 - 1"),
        (np.zeros(80, np.int16), {"seed": 2**64}, ValueError, r"from 0 to 2\*\*64 - 1"),
        (np.zeros(80, np.int16), {"seed": 1.5}, TypeError, "whole number"),
    ],
)
def test_wrong_inputs_raise(audio, kwargs, error, message):
    kwargs = {"sample_rate": 8000, **kwargs}
    with pytest.raises(error, match=message):
        brenvo.roundtrip(audio, kwargs.pop("sample_rate"), **kwargs)


def test_ctrl_c_stops_a_long_call():
    class Interrupted(Exception):
        pass

    def interrupt(*_):
        raise Interrupted

    hour = np.zeros(3600 * 8000, np.int16)  # about 20 s of work
    previous = signal.signal(signal.SIGINT, interrupt)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    try:
        timer.start()
        with pytest.raises(Interrupted):
            brenvo.roundtrip(hour, 8000)
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)


def test_channels_first_arrays_and_the_layouts_that_cannot_be_right(speech16k):
    x = speech16k[:32000]
    stereo = np.stack([x, x // 3], axis=1)  # (samples, channels)
    expected = brenvo.roundtrip(stereo, 16000, loss=10, seed=4)
    y = brenvo.roundtrip(stereo.T, 16000, loss=10, seed=4, channels_first=True)
    assert y.shape == (2, 32000) and y.flags["C_CONTIGUOUS"]
    np.testing.assert_array_equal(y, expected.T)
    # Read the wrong way round, the channels' samples would be thousands of
    # channels of two samples each: refused, naming the fix.
    with pytest.raises(ValueError, match=r"shape \(2, 32000\) would be 32000 channels of 2 samples .*"
                                         r"pass channels_first=True"):
        brenvo.roundtrip(stereo.T, 16000)
    with pytest.raises(ValueError, match=r"would be 32000 channels of 2 samples .* leave channels_first=False"):
        brenvo.roundtrip(stereo, 16000, channels_first=True)
    with pytest.raises(ValueError, match="1025 channels of 2000 samples \\(more than 1024\\)"):
        brenvo.roundtrip(np.zeros((2000, 1025), np.float32), 16000)
    # Mono needs no flag either way, and empty audio stays empty.
    np.testing.assert_array_equal(brenvo.roundtrip(x, 16000, channels_first=True), brenvo.roundtrip(x, 16000))
    assert brenvo.roundtrip(np.zeros((2, 0), np.float32), 16000, channels_first=True).shape == (2, 0)


def test_a_sample_rate_is_any_number_of_whole_hz(speech):
    x = speech[:8000]
    expected = brenvo.roundtrip(x, 16000)
    for rate in (16000.0, np.float64(16000), np.float32(16000), np.int32(16000), np.uint16(16000)):
        np.testing.assert_array_equal(brenvo.roundtrip(x, rate), expected, err_msg=repr(rate))
