// The parts of the extension module, each adding its names to the module.
#ifndef BRENVO_PYTHON_BINDING_H
#define BRENVO_PYTHON_BINDING_H

#include <pybind11/pybind11.h>

namespace brenvo_python {

// Encoder and Decoder.
void bind_codec_objects(pybind11::module_& m);

// The telephone channel on arrays, the file functions and their report.
void bind_audio_functions(pybind11::module_& m);

}  // namespace brenvo_python

#endif
