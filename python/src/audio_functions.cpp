// The audio layer for Python: the telephone channel on numpy arrays, channel
// by channel, and the file functions. brenvo/__init__.py checks and documents
// the arguments; everything here runs without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "binding.h"
#include "brenvo_audio.h"
#include "file_formats.h"
#include "interruption.h"
#include "run_seeds.h"

namespace py = pybind11;
namespace audio = brenvo::audio;

namespace brenvo_python {

namespace {

// Loss settings as the tool takes them (loss in percent, burst None for
// independent losses), checked by the loss model itself: ValueError when it
// refuses them.
audio::LossSettings loss_settings(double loss, std::optional<double> burst, std::uint64_t seed) {
    // An absent burst is passed on as 0, so 0 in the settings means that no burst length was
    // given.
    const audio::LossSettings settings{loss, burst.value_or(0), seed};
    // This has to look at the optional itself: once value_or has run, an explicit burst of 0 looks
    // the same as None. The negated comparison also refuses NaN, which burst < 1 would let
    // through.
    if (burst && !(*burst >= 1)) throw py::value_error("burst must be a mean of at least 1 frame");
    try {
        // Built only for the checks in its constructor and then dropped. It runs while the caller
        // still holds the GIL, before any audio is coded.
        audio::LossModel check(settings);
    } catch (const audio::Error& e) {
        throw py::value_error(e.what());
    }
    return settings;
}

template <typename T>
T read_at(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // numpy arrays need not be aligned
    return v;
}

// The layout of an array of shape (frames,) or (frames, channels).
struct Layout {
    std::size_t frames, channels;
    // A reversed view has a negative stride. A contiguous int16 stereo array has a frame_stride of
    // 4 and a channel_stride of 2.
    py::ssize_t frame_stride, channel_stride;  // in bytes, any sign
};

// Codes each channel of audio (elements In) through its own telephone
// channel as samples of type Coded (int16 or float), into out (contiguous,
// of the same shape and type).
template <typename In, typename Coded>
void code_channels(const char* in, const Layout& layout, In* out, int rate, const audio::RoundtripOptions& options,
                   Interruption& interruption) {
    // One buffer serves all channels in turn: each pass overwrites every element, so nothing
    // carries over from the channel before.
    std::vector<Coded> channel(layout.frames);
    for (std::size_t c = 0; c < layout.channels; c++) {
        // The cast keeps the product signed, as channel_stride may be negative.
        const char* p = in + static_cast<py::ssize_t>(c) * layout.channel_stride;
        for (std::size_t i = 0; i < layout.frames; i++, p += layout.frame_stride) {
            const In v = read_at<In>(p);
            if constexpr (std::is_floating_point_v<In>) {
                // Thrown while the GIL is released. That works because py::value_error is a plain
                // C++ exception until pybind11 translates it, by which time unwinding through
                // roundtrip_as has taken the GIL back.
                if (!std::isfinite(v))
                    throw py::value_error("roundtrip needs finite samples; sample " + std::to_string(i) +
                                          " of channel " + std::to_string(c) + " is " + std::to_string(v));
            }
            channel[i] = static_cast<Coded>(v);
        }
        // The channel goes in as mono audio, and every channel gets the same options, the loss
        // seed included.
        const std::vector<Coded> y =
            audio::roundtrip(channel.data(), layout.frames, 1, rate, options, interruption.observer());
        // Relies on y holding at least layout.frames samples. The output is interleaved whatever
        // the input's strides were: frame 3 of channel 1 in a stereo array lands at index 3 * 2 +
        // 1 = 7.
        for (std::size_t i = 0; i < layout.frames; i++) out[i * layout.channels + c] = static_cast<In>(y[i]);
    }
}

template <typename In, typename Coded>
py::array roundtrip_as(const py::array& audio, const Layout& layout, int rate,
                       const audio::RoundtripOptions& options) {
    // Copying the shape keeps (n,) and (n, 1) apart in the result, although both are coded as one
    // channel.
    std::vector<py::ssize_t> shape(audio.shape(), audio.shape() + audio.ndim());
    py::array_t<In> out(shape);
    // An empty array comes back empty with its shape kept, and the codec is not called.
    if (layout.frames == 0 || layout.channels == 0) return std::move(out);
    // Both data pointers are taken while the GIL is held, so the block below touches raw memory
    // only and no Python object.
    const char* in = static_cast<const char*>(audio.data());
    In* y = out.mutable_data();
    Interruption interruption;
    {
        // The inner scope ends the release before out is returned and before interruption is
        // destroyed, so both happen with the GIL held again.
        py::gil_scoped_release nogil;
        code_channels<In, Coded>(in, layout, y, rate, options, interruption);
    }
    return std::move(out);
}

py::array roundtrip_array(const py::array& audio, long long sample_rate, double loss, std::optional<double> burst,
                          std::uint64_t seed, bool align) {
    enum class Kind { Int16, Float32, Float64 };
    Kind kind;
    // These tests compare the dtype and convert nothing, so int32 or byte-swapped samples end in
    // the type error instead of being cast silently.
    if (py::isinstance<py::array_t<std::int16_t>>(audio))
        kind = Kind::Int16;
    else if (py::isinstance<py::array_t<float>>(audio))
        kind = Kind::Float32;
    else if (py::isinstance<py::array_t<double>>(audio))
        kind = Kind::Float64;
    else
        throw py::type_error("roundtrip needs int16, float32 or float64 audio, not " + std::string(py::str(audio.dtype())));
    if (audio.ndim() != 1 && audio.ndim() != 2)
        throw py::value_error("roundtrip needs audio of shape (samples,) or (samples, channels), not " +
                              std::to_string(audio.ndim()) + " dimensions");
    const int rate = checked_rate(sample_rate);
    const audio::RoundtripOptions options{loss_settings(loss, burst, seed), align};
    const bool multi = audio.ndim() == 2;
    // A one-dimensional array is a single channel with a channel stride of 0, which is only ever
    // multiplied by channel 0.
    const Layout layout{static_cast<std::size_t>(audio.shape(0)), multi ? static_cast<std::size_t>(audio.shape(1)) : 1,
                        audio.strides(0), multi ? audio.strides(1) : 0};
    switch (kind) {
        case Kind::Int16: return roundtrip_as<std::int16_t, std::int16_t>(audio, layout, rate, options);
        case Kind::Float32: return roundtrip_as<float, float>(audio, layout, rate, options);
        case Kind::Float64: break;
    }
    // Float64 audio is coded as float and widened again, so the result is a float64 array with
    // float precision.
    return roundtrip_as<double, float>(audio, layout, rate, options);
}

// Runs a file function without the GIL, with Ctrl-C ending it.
template <typename Call>
audio::FileReport on_files(Call call) {
    // Declared before the release so that it is destroyed after it: the GIL is back by then, also
    // when call throws.
    Interruption interruption;
    py::gil_scoped_release nogil;
    return call(interruption.observer());
}

py::str file_name(const std::string& name) {
    // The decode call returns a new reference, which steal takes over without another increment.
    // On POSIX, bytes that do not decode become lone surrogates instead of an error.
    return py::reinterpret_steal<py::str>(PyUnicode_DecodeFSDefault(name.c_str()));
}

}  // namespace

int checked_rate(long long rate) {
    // The wide parameter lets a rate such as 3000000000 arrive whole and be named in the message;
    // after this check the narrowing to int cannot change the value.
    if (rate < 1 || rate > INT_MAX) throw py::value_error("sample_rate must be a whole number of Hz from 1 to " +
                                                          std::to_string(INT_MAX) + ", not " + std::to_string(rate));
    return static_cast<int>(rate);
}

void bind_audio_functions(py::module_& m) {
    py::class_<audio::FileReport>(m, "FileReport", "What a file function coded.")
        .def_property_readonly("name", [](const audio::FileReport& r) { return file_name(r.input.name); },
                               "The input, as named in messages.")
        .def_property_readonly("sample_rate", [](const audio::FileReport& r) { return r.input.rate; },
                               "The input's sample rate, Hz (8000 for frames).")
        .def_property_readonly("channels", [](const audio::FileReport& r) { return r.input.channels; },
                               "The input's channel count.")
        .def_property_readonly(
            "duration",
            [](const audio::FileReport& r) -> std::optional<double> {
                // A negative frame count marks an unknown length. Otherwise 80000 frames at 8000
                // Hz give 10.0 seconds.
                if (r.input.frames < 0) return std::nullopt;
                return static_cast<double>(r.input.frames) / r.input.rate;
            },
            "The input's length in seconds, or None when it was not known (a pipe).")
        .def_readonly("frames", &audio::FileReport::frames, "Codec frames coded (10 ms each).")
        .def_readonly("lost", &audio::FileReport::lost, "Of them, frames lost in the channel.")
        // Picklable, so that a file function can run as a task on a process
        // pool or a Dask worker and its report come back. The name is kept
        // as bytes: a path need not be valid text.
        .def(py::pickle(
            [](const audio::FileReport& r) {
                const audio::InputInfo& in = r.input;
                // The order is a contract with the function below, which reads by position: 0 to 4
                // rebuild the input, 5 and 6 are the counts. A new field must be added to both and
                // to the size check.
                return py::make_tuple(py::bytes(in.name), in.rate, in.channels, in.frames, in.format, r.frames,
                                      r.lost);
            },
            [](const py::tuple& t) {
                if (t.size() != 7) throw py::value_error("not the state of a brenvo.FileReport");
                audio::FileReport r;
                // The braces fill the input's members in declaration order. The string cast takes
                // the pickled bytes as they are, without decoding them.
                r.input = {t[0].cast<std::string>(), t[1].cast<int>(), t[2].cast<int>(),
                           t[3].cast<std::int64_t>(), t[4].cast<int>()};
                r.frames = t[5].cast<std::uint64_t>();
                r.lost = t[6].cast<std::uint64_t>();
                return r;
            }))
        .def("__repr__", [](const audio::FileReport& r) {
            // repr quotes the name and also escapes lone surrogates, which could not be converted
            // to UTF-8 for the std::string.
            return "<brenvo.FileReport " + std::string(py::repr(file_name(r.input.name))) + ": " +
                   std::to_string(r.frames) + " frames, " + std::to_string(r.lost) + " lost>";
        });

    m.def("_roundtrip", &roundtrip_array, py::arg("audio"), py::arg("sample_rate"), py::arg("loss"),
          py::arg("burst"), py::arg("seed"), py::arg("align"));

    m.def("_encode_file", [](const std::string& in, const std::string& out, bool raw) {
        // The lambda may capture by reference because on_files calls it before returning. in and
        // out are C++ strings, so they can be read without the GIL.
        return on_files([&](const audio::Observer& o) { return audio::encode_file(in, out, {raw}, o); });
    });
    m.def("_decode_file", [](const std::string& in, const std::string& out, long long sample_rate, bool align) {
        // The rate is checked here, before on_files releases the GIL, so a bad one raises before
        // any file is opened.
        const audio::DecodeOptions options{-1, checked_rate(sample_rate), align};
        return on_files([&](const audio::Observer& o) { return audio::decode_file(in, out, options, o); });
    });
    m.def("_roundtrip_file", [](const std::string& in, const std::string& out, double loss,
                                std::optional<double> burst, std::uint64_t seed, bool align, bool raw) {
        const audio::RoundtripOptions options{loss_settings(loss, burst, seed), align, raw};
        return on_files([&](const audio::Observer& o) { return audio::roundtrip_file(in, out, options, o); });
    });
    m.def("_audio_extensions", &audio::audio_extensions);
    // The path is taken as bytes because it need not be valid text.
    m.def("_file_seed", [](std::uint64_t seed, const py::bytes& relative_path) {
        return audio::file_seed(seed, relative_path);
    });
    m.def("_nth_draw", &audio::nth_draw);
    // (applied, loss percent, channel seed) of items start .. start + count - 1.
    m.def("_draw_items", [](std::uint64_t seed, std::uint64_t start, std::uint64_t count, double p, double min_loss,
                            double max_loss) {
        std::vector<std::tuple<bool, double, std::uint64_t>> draws;
        // Each item is drawn from the seed and its own index, with nothing handed on from the item
        // before. A count of 0 gives an empty list.
        for (std::uint64_t i = start; i < start + count; i++) {
            const audio::ItemDraw d = audio::draw_item(seed, i, p, min_loss, max_loss);
            draws.emplace_back(d.applied, d.loss_percent, d.seed);
        }
        return draws;
    });
}

}  // namespace brenvo_python
