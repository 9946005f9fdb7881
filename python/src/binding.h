// The parts of the extension module, each adding its names to the module.
#ifndef BRENVO_PYTHON_BINDING_H
#define BRENVO_PYTHON_BINDING_H

#include <pybind11/pybind11.h>

#include <functional>

#include "brenvo.hpp"

namespace brenvo_python {

// Encoder and Decoder.
void bind_codec_objects(pybind11::module_& m);

// Runs call(codec) on the codec of a brenvo.Decoder as its own methods do:
// without the GIL (call must not touch Python objects), under the object's
// lock. TypeError when decoder is not a Decoder, ValueError when it is
// closed; `what` names the call in the messages.
void run_on_decoder(const pybind11::handle& decoder, const char* what,
                    const std::function<void(brenvo::Decoder&)>& call);

// The telephone channel on arrays, the file functions and their report.
void bind_audio_functions(pybind11::module_& m);

// A sample rate of arrays: 1 Hz to INT_MAX, else ValueError.
int checked_rate(long long rate);

// The RTP layer: parse, Packet, Packetizer, Status (rtp_packets.cpp).
void bind_rtp_packets(pybind11::module_& m);

// The RTP layer: PlayoutBuffer, Decision, Kind, render (rtp_playout.cpp).
void bind_rtp_playout(pybind11::module_& m);

// read_capture: the streams and calls of a packet capture (capture_functions.cpp).
void bind_capture_functions(pybind11::module_& m);

}  // namespace brenvo_python

#endif
