// The extension module brenvo._brenvo; the package brenvo (brenvo/__init__.py)
// documents and re-exports it.
#include <pybind11/pybind11.h>

#include "binding.h"
#include "brenvo.h"
#include "brenvo_audio.h"
#include "codec_stream.h"
#include "interruption.h"

namespace py = pybind11;

PYBIND11_MODULE(_brenvo, m) {
    m.doc() = "Brenvo speech codec: the compiled part of the brenvo package.";
    brenvo_python::remember_main_thread();

    py::register_exception<brenvo::audio::Error>(m, "Error", PyExc_Exception).doc() =
        "Audio that could not be coded: an unreadable, unsupported or empty input, an output that "
        "cannot be written. The message names the file and the reason.";

    m.attr("FRAME_SAMPLES") = BRENVO_FRAME_SAMPLES;
    m.attr("FRAME_BYTES") = BRENVO_FRAME_BYTES;
    m.attr("SAMPLE_RATE") = 8000;
    m.attr("CODEC_DELAY") = brenvo::audio::kCodecDelay;
    m.attr("library_version") = Brenvo_version();

    brenvo_python::bind_codec_objects(m);
    brenvo_python::bind_audio_functions(m);
    // Shown as what users import them as.
    for (const char* name : {"Error", "Encoder", "Decoder", "FileReport"}) m.attr(name).attr("__module__") = "brenvo";

    // RTP: brenvo/rtp.py documents and re-exports these.
    brenvo_python::bind_rtp_packets(m);
    brenvo_python::bind_rtp_playout(m);
    for (const char* name : {"Status", "Packet", "Packetizer", "Kind", "Decision", "PlayoutBuffer"})
        m.attr(name).attr("__module__") = "brenvo.rtp";

    // Packet captures: brenvo/capture.py documents and wraps this.
    brenvo_python::bind_capture_functions(m);
}
