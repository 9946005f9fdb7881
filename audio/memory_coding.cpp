// The in-memory functions of brenvo_audio.h: the input through a stream in
// the blocks a file would be read in.
#include <algorithm>
#include <string>
#include <vector>

#include "brenvo_audio.h"
#include "coding_streams.h"
#include "sample_convert.h"

namespace brenvo::audio {

namespace {

// Called before a stream is built, so that the resamplers are not set up with a zero or negative
// rate or channel count.
void check_layout(int channels, int rate) {
    if (channels < 1) throw Error("audio needs at least one channel, not " + std::to_string(channels));
    if (rate < 1) throw Error("audio needs a sample rate of at least 1 Hz, not " + std::to_string(rate));
}

// A block of interleaved samples as floats: float input as it is, 16-bit
// input converted into scratch.
const float* as_float(const float* samples, std::size_t, std::vector<float>&) { return samples; }

// The returned pointer refers to scratch and holds only until the next call with the same vector.
// Reusing it saves an allocation per block; the float overload leaves it empty.
const float* as_float(const std::int16_t* samples, std::size_t count, std::vector<float>& scratch) {
    scratch.resize(count);
    std::transform(samples, samples + count, scratch.begin(), to_float);
    return scratch.data();
}

// Pushes the whole input through stream block by block, reporting progress,
// and finishes it.
template <typename Sample, typename Stream, typename Out>
void code_blocks(Stream& stream, const Sample* samples, std::size_t frames, int channels,
                 const Observer& observer, std::vector<Out>& out) {
    const std::size_t width = static_cast<std::size_t>(channels);
    std::vector<float> scratch;
    // 10000 frames go through as blocks of 4096, 4096 and 1808. With no frames the loop is skipped
    // and only finish() runs, so empty input is not an error here, unlike in the file functions.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kBlockFrames, frames - done);
        // Offsets into the samples count every channel: with stereo input and 4096 frames done,
        // the next block starts at sample 8192.
        stream.push(as_float(samples + done * width, n * width, scratch), n, out);
        done += n;
        if (observer.progressed) observer.progressed(done);
    }
    // Needed even when the input ends exactly on a block boundary, because the stream may still
    // hold samples back.
    stream.finish(out);
}

// Shared by both sample types. The result is 16-bit whatever the input type, since that is what
// the stream produces.
template <typename Sample>
std::vector<std::int16_t> roundtrip_to_int16(const Sample* samples, std::size_t frames, int channels, int rate,
                                             const RoundtripOptions& options, const Observer& observer) {
    check_layout(channels, rate);
    RoundtripStream stream(rate, channels, options.loss, options.align);
    std::vector<std::int16_t> out;
    // The finished output has one mono sample per input frame, so this is its exact final size and
    // the vector need not grow on the way.
    out.reserve(frames);
    code_blocks(stream, samples, frames, channels, observer, out);
    return out;
}

// Carries both encode() overloads; the sample type matters only in as_float(), which code_blocks()
// calls for each block.
template <typename Sample>
std::vector<std::uint8_t> encode_any(const Sample* samples, std::size_t frames, int channels, int rate,
                                     const Observer& observer) {
    check_layout(channels, rate);
    EncodeStream stream(rate, channels);
    std::vector<std::uint8_t> out;
    code_blocks(stream, samples, frames, channels, observer, out);
    return out;
}

}  // namespace

std::vector<std::uint8_t> encode(const float* samples, std::size_t frames, int channels, int rate,
                                 const Observer& observer) {
    return encode_any(samples, frames, channels, rate, observer);
}

std::vector<std::uint8_t> encode(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                                 const Observer& observer) {
    return encode_any(samples, frames, channels, rate, observer);
}

std::vector<std::int16_t> decode(const std::uint8_t* frames, std::size_t bytes, int rate, bool align,
                                 const Observer& observer) {
    // Frames always decode to mono, so only the rate can be refused here.
    check_layout(1, rate);
    // Checked up front because DecodeStream::push() would silently leave out a trailing partial
    // frame. Zero bytes pass the check and skip the loop.
    if (bytes % BRENVO_FRAME_BYTES != 0)
        throw Error(std::to_string(bytes) + " bytes are not a whole number of 10-byte frames");
    DecodeStream stream(rate, align);
    std::vector<std::int16_t> out;
    // A whole number of frames, so cutting the input into blocks never splits one, and the same
    // block size as decode_file() uses.
    constexpr std::size_t block = kBlockFrames / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_BYTES;
    for (std::size_t done = 0; done < bytes;) {
        const std::size_t n = std::min(block, bytes - done);
        stream.push(frames + done, n, out);
        done += n;
        // Converts bytes to samples at 8 kHz; the division is exact, as both the block and the
        // total are whole frames.
        if (observer.progressed) observer.progressed(done / BRENVO_FRAME_BYTES * BRENVO_FRAME_SAMPLES);
    }
    stream.finish(out);
    return out;
}

std::vector<std::int16_t> roundtrip(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                                    const RoundtripOptions& options, const Observer& observer) {
    return roundtrip_to_int16(samples, frames, channels, rate, options, observer);
}

std::vector<float> roundtrip(const float* samples, std::size_t frames, int channels, int rate,
                             const RoundtripOptions& options, const Observer& observer) {
    // The float result is converted from the 16-bit output, so it has no finer resolution than the
    // integer overload gives.
    const std::vector<std::int16_t> out = roundtrip_to_int16(samples, frames, channels, rate, options, observer);
    std::vector<float> y(out.size());
    std::transform(out.begin(), out.end(), y.begin(), to_float);
    return y;
}

}  // namespace brenvo::audio
