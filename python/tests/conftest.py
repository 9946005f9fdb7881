"""Shared fixtures: the speech recordings (Debian's codec2-examples), the
repository's golden files and the brenvo tool of a build of this tree.

Without the recordings or the tool a test is skipped with a message; when CI
is set, such a skip is a failure, so the comparisons can never silently stop.
"""
import os
import signal
import sys
from pathlib import Path

import numpy as np
import pytest

# Started from a shell without job control in the background (as a CI runner
# may start it), this process inherits Ctrl-C ignored, and so would every
# program a test starts: the tests that interrupt a run would then see it run
# to its end. A handler of our own is reset to the default when a child
# starts, so children can be interrupted again.
if signal.getsignal(signal.SIGINT) is signal.SIG_IGN:
    signal.signal(signal.SIGINT, signal.default_int_handler)

REPOSITORY = Path(__file__).resolve().parents[2]

# The capture tests' kit (tests/capture): RTP packets and captures crafted
# with scapy, RFC 3550's algorithms and the audio a stream must give.
sys.path.append(str(REPOSITORY / "tests" / "capture"))
SPEECH_RAW = Path(os.environ.get("BRENVO_SPEECH_DIR", "/usr/share/codec2/raw"))
SPEECH_WAV = SPEECH_RAW.parent / "wav"


def missing(what: str):
    if os.environ.get("CI"):
        pytest.fail(f"{what} (a skip counts as a failure when CI is set)")
    pytest.skip(what)


def recording(name: str) -> Path:
    path = SPEECH_RAW / f"{name}.raw"
    if not path.exists():
        missing(f"{path} is missing (Debian package codec2-examples)")
    return path


@pytest.fixture(scope="session")
def speech() -> np.ndarray:
    """About 3 s of 8 kHz speech, int16 (hts1a)."""
    return np.fromfile(recording("hts1a"), dtype=np.int16)


@pytest.fixture(scope="session")
def speech16k() -> np.ndarray:
    """About 11 s of 16 kHz speech, int16."""
    import soundfile

    path = SPEECH_RAW / "speech_orig_16k.wav"
    if not path.exists():
        missing(f"{path} is missing (Debian package codec2-examples)")
    x, rate = soundfile.read(path, dtype="int16")
    assert rate == 16000
    return x


@pytest.fixture(scope="session")
def tool():
    """Path of a program built from this tree (brenvo, brenvo_decoder)."""
    build = Path(os.environ.get("BRENVO_BUILD_DIR", REPOSITORY / "build"))

    def find(name: str) -> str:
        path = build / name
        if not os.access(path, os.X_OK):
            missing(f"{path} is missing: build the tree first, or set BRENVO_BUILD_DIR")
        return str(path)

    return find


def golden_line(file: str, key: str) -> list:
    for line in (REPOSITORY / "tests" / "golden" / file).read_text().splitlines():
        fields = line.split()
        if key in fields:
            return fields
    raise KeyError(f"{key} not in {file}")


def cross_correlation_peak(x: np.ndarray, y: np.ndarray, max_lag: int) -> int:
    """The lag (output later: positive) at which y lines up best with x."""
    x, y = x.astype(np.float64), y.astype(np.float64)
    n = len(x)

    def corr(lag: int) -> float:
        return float(np.dot(x[: n - lag], y[lag:]) if lag >= 0 else np.dot(x[-lag:], y[: n + lag]))

    return max(range(-max_lag, max_lag + 1), key=corr)
