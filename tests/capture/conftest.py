"""The capture tests: crafted captures (python3-scapy) through `brenvo rtp
extract`, checked against RFC 3550's algorithms and the frame decoder.
ctest runs them with the tools' paths in the environment."""

import os
import shutil

import pytest

import capture_kit


def pytest_configure(config):
    missing = [name for name in ("BRENVO_TOOL", "BRENVO_DECODER_TOOL", "BRENVO_ENCODER_TOOL")
               if not os.environ.get(name)]
    if missing:
        raise pytest.UsageError("run these tests through ctest, which sets " + ", ".join(missing))


@pytest.fixture(scope="session")
def frames(tmp_path_factory):
    """Two seconds of real speech as frames."""
    if not os.path.exists(os.path.join(capture_kit.SPEECH_DIR, "hts1a.raw")):
        if os.environ.get("CI"):
            pytest.fail("the speech recordings are missing (codec2-examples)")
        pytest.skip("no speech recordings (codec2-examples)")
    return capture_kit.speech_frames(tmp_path_factory, 200)


def need_program(name):
    path = shutil.which(name)
    if path is None:
        if os.environ.get("CI"):
            pytest.fail(name + " is missing (scripts/install_deps.sh rtp)")
        pytest.skip(name + " is not installed (scripts/install_deps.sh rtp)")
    return path
