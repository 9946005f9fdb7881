// Encoder and Decoder: one codec stream each, over the C++ header's classes.
// Coding runs without the GIL under the object's own lock, so one object is
// safe from any number of threads and distinct objects code in parallel.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "binding.h"
#include "brenvo.hpp"
#include "byte_view.h"
#include "interruption.h"

namespace py = pybind11;

namespace brenvo_python {

namespace {

// Frames coded between two looks at Ctrl-C: about 2 ms of work.
constexpr std::size_t kFramesPerStep = 50;

// A stream that can be closed, with the lock that every use takes. The GIL
// is always let go before the lock is taken, so a thread waiting here never
// holds up the others.
template <class Codec>
class Stream {
public:
    // The pointer is stored, not the text, so kind must outlive the stream; a string literal does.
    // The codec is built here, so a new stream starts open.
    explicit Stream(const char* kind) : kind_(kind), codec_(Codec()) {}

    // Runs call(codec) without the GIL, under the lock; a closed stream
    // raises ValueError.
    template <class Call>
    void run(Call call) {
        // The order of these two lines prevents a deadlock: the thread that holds lock_ may need
        // the GIL to check for signals, so no thread may wait for lock_ while holding the GIL. On
        // the way out the lock is dropped first, then the GIL is taken back.
        py::gil_scoped_release nogil;
        std::lock_guard<std::mutex> hold(lock_);
        // value_error is a plain C++ exception here, so it can be thrown without the GIL; pybind11
        // turns it into the Python error once the GIL is back.
        if (!codec_) throw py::value_error(std::string(kind_) + " is closed");
        call(*codec_);
    }

    void reset() {
        // Going through run means that a closed stream raises ValueError instead of being opened
        // again.
        run([](Codec& codec) { codec = Codec(); });
    }

    void close() {
        py::gil_scoped_release nogil;
        std::lock_guard<std::mutex> hold(lock_);
        // Waits for a running call to finish before destroying the codec. On an already empty
        // optional this does nothing, so closing twice is harmless.
        codec_.reset();
    }

    // Takes the same lock as coding, so it blocks until a call running on another thread has
    // ended.
    bool closed() {
        py::gil_scoped_release nogil;
        std::lock_guard<std::mutex> hold(lock_);
        return !codec_;
    }

    std::string repr() { return std::string("<brenvo.") + kind_ + (closed() ? " (closed)>" : ">"); }

private:
    const char* kind_;
    std::mutex lock_;
    // Empty means closed. Nothing fills it again after close(), so a closed stream stays closed.
    std::optional<Codec> codec_;
};

using EncoderStream = Stream<brenvo::Encoder>;
using DecoderStream = Stream<brenvo::Decoder>;

// For example ("encode", 100, "samples", 80) gives "encode needs whole frames of 80 samples, not
// 100 samples".
std::string whole_frames_message(const char* what, std::size_t count, const char* unit, std::size_t per_frame) {
    return std::string(what) + " needs whole frames of " + std::to_string(per_frame) + " " + unit + ", not " +
           std::to_string(count) + " " + unit;
}

// Anything that is not a numpy array (a list, a tuple, a buffer) as numpy
// turns it into int16: whole numbers that int16 holds, checked, never
// wrapped around. An empty sequence is no samples.
py::array whole_numbers_as_int16(const py::array& a) {
    if (a.size() == 0) return py::array_t<std::int16_t>(0);
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u')
        throw py::type_error("encode needs whole numbers as samples, not " + std::string(py::str(a.dtype())));
    const py::object low = a.attr("min")(), high = a.attr("max")();
    if (low < py::int_(-32768) || high > py::int_(32767))
        throw py::value_error("encode needs samples from -32768 to 32767, not " +
                              std::string(py::str(low < py::int_(-32768) ? low : high)));
    return a.attr("astype")("int16");
}

// The samples of obj as a contiguous one-dimensional int16 array (copied
// only when obj is not one already). A numpy array of another element type
// raises TypeError.
py::array_t<std::int16_t, py::array::c_style> samples_of(const py::object& obj) {
    py::array a = py::array::ensure(obj);
    if (!a) throw py::type_error("encode needs a numpy array of int16 samples");
    if (!py::isinstance<py::array>(obj)) a = whole_numbers_as_int16(a);
    if (!py::isinstance<py::array_t<std::int16_t>>(a))
        throw py::type_error("encode needs int16 samples, not " + std::string(py::str(a.dtype())));
    if (a.ndim() != 1)
        throw py::value_error("encode needs a one-dimensional array, not " + std::to_string(a.ndim()) +
                              " dimensions");
    return py::array_t<std::int16_t, py::array::c_style>::ensure(a);
}

// Codes frames [0, count) in steps, calling step(first, n), with a look at
// Ctrl-C between steps.
template <class Step>
void in_steps(std::size_t count, Interruption& interruption, Step step) {
    // A count of 120 gives the steps (0, 50), (50, 50) and (100, 20); a count of 0 gives none.
    for (std::size_t k = 0; k < count; k += kFramesPerStep) {
        step(k, std::min(kFramesPerStep, count - k));
        // An exception from here leaves the loop and releases the stream's lock. The codec keeps
        // the state of the steps already done, so a later call continues after them unless reset()
        // comes first.
        interruption.check();
    }
}

py::bytes encode(EncoderStream& stream, const py::object& obj) {
    const auto x = samples_of(obj);
    const std::size_t n = static_cast<std::size_t>(x.size());
    // An empty array passes, and run is still entered, so a closed encoder raises even when there
    // is nothing to code.
    if (n % brenvo::frame_samples != 0)
        throw py::value_error(whole_frames_message("encode", n, "samples", brenvo::frame_samples));
    const std::size_t frames = n / brenvo::frame_samples;
    // With nullptr the bytes start uninitialised; the steps below cover every frame before the
    // object is returned, and an exception discards it.
    auto out = py::reinterpret_steal<py::bytes>(
        PyBytes_FromStringAndSize(nullptr, static_cast<py::ssize_t>(frames * brenvo::frame_bytes)));
    if (!out) throw py::error_already_set();
    // The new bytes object is ours alone until it is returned.
    auto* bits = reinterpret_cast<unsigned char*>(PyBytes_AS_STRING(out.ptr()));
    const short* pcm = x.data();
    // Built before run because its constructor needs the GIL, which run gives up. The Python
    // objects and pointers above are prepared here for the same reason.
    Interruption interruption;
    stream.run([&](brenvo::Encoder& codec) {
        in_steps(frames, interruption, [&](std::size_t first, std::size_t count) {
            // With 80 samples and 10 bytes per frame, the step starting at frame 50 reads from
            // sample 4000 and writes from byte 500.
            codec.encode(brenvo::View<const short>(pcm + first * brenvo::frame_samples, count * brenvo::frame_samples),
                         brenvo::View<unsigned char>(bits + first * brenvo::frame_bytes, count * brenvo::frame_bytes));
        });
    });
    return out;
}

py::array_t<std::int16_t> decode(DecoderStream& stream, const py::object& obj) {
    const ByteView bits(obj, "decode");
    if (bits.size() % brenvo::frame_bytes != 0)
        throw py::value_error(whole_frames_message("decode", bits.size(), "bytes", brenvo::frame_bytes));
    const std::size_t frames = bits.size() / brenvo::frame_bytes;
    py::array_t<std::int16_t> out(static_cast<py::ssize_t>(frames * brenvo::frame_samples));
    short* pcm = out.mutable_data();
    Interruption interruption;
    stream.run([&](brenvo::Decoder& codec) {
        in_steps(frames, interruption, [&](std::size_t first, std::size_t count) {
            codec.decode(brenvo::View<const unsigned char>(bits.data() + first * brenvo::frame_bytes,
                                                           count * brenvo::frame_bytes),
                         brenvo::View<short>(pcm + first * brenvo::frame_samples, count * brenvo::frame_samples));
        });
    });
    return out;
}

py::array_t<std::int16_t> decode_lost(DecoderStream& stream, long long frames) {
    // Must come before the next test, where the cast to unsigned would turn -1 into a huge number
    // and give the wrong message.
    if (frames < 0) throw py::value_error("decode_lost needs a frame count of 0 or more, not " + std::to_string(frames));
    // Dividing the limit avoids the overflow that multiplying frames could cause, and it
    // guarantees that the sample count below fits py::ssize_t.
    if (static_cast<unsigned long long>(frames) > static_cast<unsigned long long>(PY_SSIZE_T_MAX) / brenvo::frame_samples)
        throw py::value_error("decode_lost: " + std::to_string(frames) + " frames are more than memory can hold");
    const std::size_t count = static_cast<std::size_t>(frames);
    py::array_t<std::int16_t> out(static_cast<py::ssize_t>(count * brenvo::frame_samples));
    short* pcm = out.mutable_data();
    Interruption interruption;
    stream.run([&](brenvo::Decoder& codec) {
        in_steps(count, interruption, [&](std::size_t first, std::size_t n) {
            // There is no input to read: the codec fills the samples from its own state, in the
            // same steps as decode, so a long run can be interrupted too.
            codec.conceal(brenvo::View<short>(pcm + first * brenvo::frame_samples, n * brenvo::frame_samples));
        });
    });
    return out;
}

// Methods both classes have.
template <class S>
void bind_stream_methods(py::class_<S>& cls, const char* kind) {
    // pybind11 copies the doc text during def, so the temporary string may go afterwards. __exit__
    // returns None, so an exception raised inside a with block still reaches the caller.
    cls.def("reset", &S::reset,
            (std::string("Starts a new stream: the ") + kind + " forgets everything it has coded.").c_str())
        .def("close", &S::close,
             "Releases the codec object. Further calls raise ValueError; closing again does nothing.")
        .def_property_readonly("closed", &S::closed, "True once close() was called.")
        .def("__enter__", [](S& self) -> S& { return self; }, py::return_value_policy::reference)
        .def("__exit__", [](S& self, const py::args&) { self.close(); })
        .def("__repr__", &S::repr);
}

}  // namespace

void run_on_decoder(const py::handle& decoder, const char* what, const std::function<void(brenvo::Decoder&)>& call) {
    if (!py::isinstance<DecoderStream>(decoder))
        throw py::type_error(std::string(what) + " needs a brenvo.Decoder, not " +
                             std::string(py::str(py::type::of(decoder).attr("__name__"))));
    decoder.cast<DecoderStream&>().run([&](brenvo::Decoder& codec) { call(codec); });
}

void bind_codec_objects(py::module_& m) {
    py::class_<EncoderStream> encoder(m, "Encoder", R"(One encoding stream: 8 kHz 16-bit speech to 10-byte frames.

Each call continues the stream where the last one ended. Use it as a
context manager, or call close(), to release it at a known time. Calls
on one object from several threads are serialised; distinct objects code
in parallel (the GIL is released while coding).)");
    // A factory is used because the kind is fixed here and not taken from Python. It returns a
    // pointer, which the Python object then owns, since the mutex makes a Stream impossible to
    // copy or move.
    encoder.def(py::init([] { return new EncoderStream("Encoder"); }))
        .def("encode", &encode, py::arg("samples"), R"(Encodes samples into frames.

samples: 8 kHz speech as a one-dimensional numpy int16 array, or a list,
    tuple or buffer of whole numbers from -32768 to 32767 (which is turned
    into one); its length must be a multiple of 80.
Returns bytes: 10 per 80 samples.
Raises TypeError for a numpy array of another element type or samples
that are not whole numbers, and ValueError for other shapes, numbers
beyond int16, a length that is not whole frames, or a closed encoder.)");
    bind_stream_methods(encoder, "encoder");

    py::class_<DecoderStream> decoder(m, "Decoder", R"(One decoding stream: 10-byte frames to 8 kHz 16-bit speech.

Each call continues the stream where the last one ended. The output lags
the encoder's input by 40 samples (5 ms, the encoder's look-ahead). Use it
as a context manager, or call close(), to release it at a known time.
Calls on one object from several threads are serialised; distinct objects
code in parallel (the GIL is released while coding).)");
    decoder.def(py::init([] { return new DecoderStream("Decoder"); }))
        .def("decode", &decode, py::arg("data"), R"(Decodes frames into samples.

data: bytes-like, one-dimensional (bytes, bytearray, memoryview, numpy
    uint8 array), whose length is a multiple of 10. A frame of ten zero
    bytes is a lost frame and is concealed.
Returns a numpy int16 array of 80 samples per frame.
Raises TypeError for data that is not bytes (int8 or bool arrays
included) and ValueError for more than one dimension, a length that is
not whole frames or a closed decoder.)")
        .def("decode_lost", &decode_lost, py::arg("frames") = 1, R"(Conceals lost frames.

frames: how many frames in a row were lost (0 or more).
Returns a numpy int16 array of 80 samples per frame that continues the
speech decoded so far, its gains decaying over a run of losses.
Raises ValueError for a negative count or a closed decoder.)");
    bind_stream_methods(decoder, "decoder");
}

}  // namespace brenvo_python
