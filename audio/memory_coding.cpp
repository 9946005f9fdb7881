// The in-memory functions of brenvo_audio.h: one block through a stream.
#include <string>
#include <vector>

#include "brenvo_audio.h"
#include "coding_streams.h"
#include "sample_convert.h"

namespace brenvo::audio {

namespace {

void check_layout(int channels, int rate) {
    if (channels < 1) throw Error("audio needs at least one channel, not " + std::to_string(channels));
    if (rate < 1) throw Error("audio needs a sample rate of at least 1 Hz, not " + std::to_string(rate));
}

std::vector<float> as_float(const std::int16_t* samples, std::size_t count) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; i++) x[i] = to_float(samples[i]);
    return x;
}

std::vector<std::int16_t> roundtrip_to_int16(const float* samples, std::size_t frames, int channels, int rate,
                                             const LossSettings& loss) {
    check_layout(channels, rate);
    RoundtripStream stream(rate, channels, loss);
    std::vector<std::int16_t> out;
    stream.push(samples, frames, out);
    stream.finish(out);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode(const float* samples, std::size_t frames, int channels, int rate) {
    check_layout(channels, rate);
    EncodeStream stream(rate, channels);
    std::vector<std::uint8_t> out;
    stream.push(samples, frames, out);
    stream.finish(out);
    return out;
}

std::vector<std::uint8_t> encode(const std::int16_t* samples, std::size_t frames, int channels, int rate) {
    check_layout(channels, rate);
    return encode(as_float(samples, frames * static_cast<std::size_t>(channels)).data(), frames, channels, rate);
}

std::vector<std::int16_t> decode(const std::uint8_t* frames, std::size_t bytes, int rate, bool align) {
    check_layout(1, rate);
    if (bytes % BRENVO_FRAME_BYTES != 0)
        throw Error(std::to_string(bytes) + " bytes are not a whole number of 10-byte frames");
    DecodeStream stream(rate, align);
    std::vector<std::int16_t> out;
    stream.push(frames, bytes, out);
    stream.finish(out);
    return out;
}

std::vector<std::int16_t> roundtrip(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                                    const LossSettings& loss) {
    check_layout(channels, rate);
    return roundtrip_to_int16(as_float(samples, frames * static_cast<std::size_t>(channels)).data(), frames,
                              channels, rate, loss);
}

std::vector<float> roundtrip(const float* samples, std::size_t frames, int channels, int rate,
                             const LossSettings& loss) {
    const std::vector<std::int16_t> out = roundtrip_to_int16(samples, frames, channels, rate, loss);
    std::vector<float> y(out.size());
    for (std::size_t i = 0; i < out.size(); i++) y[i] = to_float(out[i]);
    return y;
}

}  // namespace brenvo::audio
