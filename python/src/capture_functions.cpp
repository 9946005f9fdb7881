// read_capture for Python: every stream of the codec in a packet capture,
// through the capture layer, as numpy arrays at any rate (the audio layer's
// resampler), and the report as JSON for brenvo/capture.py to turn into
// dicts. The capture is read without the GIL; Ctrl-C stops it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "binding.h"
#include "brenvo_audio.h"
#include "brenvo_capture.h"
#include "call_mix.h"
#include "interruption.h"
#include "rate_conversion.h"

namespace py = pybind11;
namespace capture = brenvo::capture;
namespace audio = brenvo::audio;

namespace brenvo_python {

namespace {

// Keeps every stream's samples in memory: at 8 kHz for as long as its call
// may need them for the stereo mix, and at the output rate to return.
class MemorySink : public capture::Sink {
public:
    explicit MemorySink(int rate) : rate_(rate) {}

    void stream_started(const capture::StreamReport& stream) override {
        Open& open = open_[stream.index];
        open.to_rate = std::make_unique<audio::FromCodecRate>(rate_);
    }

    void samples(const capture::StreamReport& stream, const std::int16_t* pcm, std::size_t n) override {
        Open& open = open_.at(stream.index);
        if (stream.call >= 0) open.codec_rate.insert(open.codec_rate.end(), pcm, pcm + n);
        open.to_rate->push(pcm, n, streams_[stream.index]);
    }

    void stream_finished(const capture::StreamReport& stream) override {
        Open& open = open_.at(stream.index);
        open.to_rate->finish(streams_[stream.index]);
        open.to_rate.reset();
        if (stream.call < 0) open_.erase(stream.index);
    }

    void call_finished(const capture::CallReport& call, const capture::Report& report) override {
        std::vector<std::int16_t> left, right;
        left.reserve(call.samples);
        right.reserve(call.samples);
        const auto read = [&](std::size_t stream, std::uint64_t from, std::int16_t* out, std::size_t n) {
            const std::vector<std::int16_t>& pcm = open_.at(stream).codec_rate;
            std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(from),
                      pcm.begin() + static_cast<std::ptrdiff_t>(from + n), out);
            return true;
        };
        const auto write = [&](const std::int16_t* stereo, std::size_t frames) {
            for (std::size_t i = 0; i < frames; i++) {
                left.push_back(stereo[2 * i]);
                right.push_back(stereo[2 * i + 1]);
            }
            return true;
        };
        capture::mix_call(call, report, read, write);
        for (const std::size_t s : call.streams) open_.erase(s);
        // Each channel to the output rate on its own, then interleaved again.
        std::vector<std::int16_t> channels[2];
        for (int c = 0; c < 2; c++) {
            audio::FromCodecRate to_rate(rate_);
            const std::vector<std::int16_t>& in = c == 0 ? left : right;
            to_rate.push(in.data(), in.size(), channels[c]);
            to_rate.finish(channels[c]);
        }
        std::vector<std::int16_t>& stereo = calls_[call.index];
        stereo.resize(2 * channels[0].size());
        for (std::size_t i = 0; i < channels[0].size(); i++) {
            stereo[2 * i] = channels[0][i];
            stereo[2 * i + 1] = channels[1][i];
        }
    }

    std::map<std::size_t, std::vector<std::int16_t>>& streams() { return streams_; }
    std::map<std::size_t, std::vector<std::int16_t>>& calls() { return calls_; }

private:
    struct Open {
        std::unique_ptr<audio::FromCodecRate> to_rate;
        std::vector<std::int16_t> codec_rate;  // streams of a call only
    };
    int rate_;
    std::map<std::size_t, Open> open_;
    std::map<std::size_t, std::vector<std::int16_t>> streams_;  // at the output rate, by stream index
    std::map<std::size_t, std::vector<std::int16_t>> calls_;    // interleaved stereo, by call index
};

// The samples as a numpy array of `channels` columns that owns them (no copy).
py::array_t<std::int16_t> array_of(std::vector<std::int16_t>& samples, std::size_t channels) {
    auto owned = std::make_unique<std::vector<std::int16_t>>(std::move(samples));
    const auto frames = static_cast<py::ssize_t>(owned->size() / channels);
    std::int16_t* data = owned->data();
    py::capsule owner(owned.get(), [](void* p) { delete static_cast<std::vector<std::int16_t>*>(p); });
    owned.release();
    std::vector<py::ssize_t> shape{frames};
    if (channels > 1) shape.push_back(static_cast<py::ssize_t>(channels));
    return py::array_t<std::int16_t>(shape, data, owner);
}

// (report JSON, stream arrays in report order, call arrays in report order).
py::tuple read_capture(const std::string& path, long long sample_rate, std::optional<long long> jitter_ms,
                       bool adaptive, const std::vector<int>& payload_types, double idle_timeout) {
    const int rate = checked_rate(sample_rate);
    capture::Options options;
    if (jitter_ms) {
        options.playout = capture::Playout::JitterBuffer;
        // Beyond unsigned: as far out of range as unsigned goes, for the check below.
        options.jitter_ms = *jitter_ms >= 0 && *jitter_ms <= UINT_MAX ? static_cast<unsigned>(*jitter_ms) : UINT_MAX;
    }
    options.adaptive = adaptive;
    options.payload_types = payload_types;
    options.idle_timeout_s = idle_timeout;
    try {
        capture::check_options(options);
    } catch (const capture::Error& e) {
        throw py::value_error(e.what());
    }
    MemorySink sink(rate);
    Interruption interruption;
    capture::Report report;
    {
        py::gil_scoped_release nogil;
        try {
            report = capture::extract(path, options, sink, [&](std::int64_t, std::int64_t) { interruption.check(); });
        } catch (const capture::Error& e) {
            throw audio::Error(e.what());
        }
    }
    py::list streams, calls;
    for (const capture::StreamReport& s : report.streams) streams.append(array_of(sink.streams()[s.index], 1));
    for (const capture::CallReport& c : report.calls) calls.append(array_of(sink.calls()[c.index], 2));
    return py::make_tuple(py::bytes(capture::report_json(report)), streams, calls);
}

}  // namespace

void bind_capture_functions(py::module_& m) {
    m.def("_read_capture", &read_capture, py::arg("path"), py::arg("sample_rate"), py::arg("jitter_ms"),
          py::arg("adaptive"), py::arg("payload_types"), py::arg("idle_timeout"));
}

}  // namespace brenvo_python
