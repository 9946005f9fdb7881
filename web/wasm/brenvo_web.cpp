// The WebAssembly module's exports: the codec streams and the telephone
// channel of the audio layer (the code the brenvo tool runs) behind plain C
// functions of numbers and pointers, which is all JavaScript can call.
//
// Every object keeps its output in a buffer of its own: a call returns how
// many samples or bytes it made, and brenvo_web_*_output points at them until
// the object's next call. Nothing throws out of here: exceptions are not
// compiled in, so settings are checked before an object is made.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "brenvo.h"
#include "codec_stream.h"
#include "loss_model.h"
#include "sample_convert.h"
#include "telephone_channel.h"

using brenvo::audio::FrameDecoder;
using brenvo::audio::FrameEncoder;
using brenvo::audio::LossSettings;
using brenvo::audio::TelephoneChannel;

namespace {

struct WebEncoder {
    FrameEncoder encoder;
    std::vector<std::uint8_t> out;
    std::vector<std::int16_t> converted;
};

struct WebDecoder {
    FrameDecoder decoder;
    std::vector<std::int16_t> out;
};

struct WebChannel {
    WebChannel(const LossSettings& loss, bool align) : channel(loss, align) {}
    TelephoneChannel channel;
    std::vector<std::int16_t> out, converted;
    std::vector<float> mono;
};

LossSettings loss_settings(double percent, double burst, std::uint32_t seed_low, std::uint32_t seed_high) {
    LossSettings s;
    s.loss_percent = percent;
    s.mean_burst = burst;
    s.seed = static_cast<std::uint64_t>(seed_high) << 32 | seed_low;
    return s;
}

// Float samples to 16-bit as the tool's input side rounds them.
void convert(const float* samples, std::size_t n, std::vector<std::int16_t>& out) {
    out.resize(n);
    for (std::size_t i = 0; i < n; i++) out[i] = brenvo::audio::to_int16(samples[i]);
}

}  // namespace

#define EXPORT extern "C" __attribute__((used, visibility("default")))

EXPORT const char* brenvo_web_version() { return Brenvo_version(); }

// ---- Encoder: 16-bit or float samples at 8 kHz, in any chunking, to frames.

EXPORT WebEncoder* brenvo_web_encoder_new() { return new (std::nothrow) WebEncoder; }

EXPORT void brenvo_web_encoder_delete(WebEncoder* e) { delete e; }

EXPORT std::size_t brenvo_web_encoder_push(WebEncoder* e, const std::int16_t* samples, std::size_t n) {
    e->out.clear();
    e->encoder.push(samples, n, e->out);
    return e->out.size();
}

EXPORT std::size_t brenvo_web_encoder_push_float(WebEncoder* e, const float* samples, std::size_t n) {
    convert(samples, n, e->converted);
    return brenvo_web_encoder_push(e, e->converted.data(), n);
}

// Codes the samples left over, padded with silence to a whole frame.
EXPORT std::size_t brenvo_web_encoder_finish(WebEncoder* e) {
    e->out.clear();
    e->encoder.finish(e->out);
    return e->out.size();
}

EXPORT const std::uint8_t* brenvo_web_encoder_output(const WebEncoder* e) { return e->out.data(); }

// ---- Decoder: 10-byte frames (ten zero bytes: lost) to 16-bit samples.

EXPORT WebDecoder* brenvo_web_decoder_new() { return new (std::nothrow) WebDecoder; }

EXPORT void brenvo_web_decoder_delete(WebDecoder* d) { delete d; }

EXPORT std::size_t brenvo_web_decoder_decode(WebDecoder* d, const std::uint8_t* frames, std::size_t count) {
    d->out.clear();
    for (std::size_t f = 0; f < count; f++) d->decoder.decode(frames + f * BRENVO_FRAME_BYTES, d->out);
    return d->out.size();
}

EXPORT std::size_t brenvo_web_decoder_lost(WebDecoder* d, std::size_t count) {
    d->out.clear();
    for (std::size_t f = 0; f < count; f++) d->decoder.lost(d->out);
    return d->out.size();
}

EXPORT const std::int16_t* brenvo_web_decoder_output(const WebDecoder* d) { return d->out.data(); }

// ---- Telephone channel at 8 kHz: encoded, frames lost by the loss model,
// decoded; with align the output lines up with the input and, once
// finished, is exactly as long.

// Why the settings would be refused ("" when they are fine); valid until
// the next call.
EXPORT const char* brenvo_web_loss_problem(double percent, double burst) {
    static std::string problem;
    problem = brenvo::audio::loss_settings_problem(loss_settings(percent, burst, 0, 0));
    return problem.c_str();
}

// Which of frames frames the channel with these settings loses (1: lost),
// into lost; 0 for refused settings, else 1.
EXPORT int brenvo_web_loss_pattern(double percent, double burst, std::uint32_t seed_low, std::uint32_t seed_high,
                                   std::uint8_t* lost, std::size_t frames) {
    const LossSettings s = loss_settings(percent, burst, seed_low, seed_high);
    if (!brenvo::audio::loss_settings_problem(s).empty()) return 0;
    brenvo::audio::LossModel model(s);
    for (std::size_t f = 0; f < frames; f++) lost[f] = model.next_lost() ? 1 : 0;
    return 1;
}

// Null for refused settings (see brenvo_web_loss_problem) or no memory.
EXPORT WebChannel* brenvo_web_channel_new(double percent, double burst, std::uint32_t seed_low,
                                          std::uint32_t seed_high, int align) {
    const LossSettings s = loss_settings(percent, burst, seed_low, seed_high);
    if (!brenvo::audio::loss_settings_problem(s).empty()) return nullptr;
    return new (std::nothrow) WebChannel(s, align != 0);
}

EXPORT void brenvo_web_channel_delete(WebChannel* c) { delete c; }

EXPORT std::size_t brenvo_web_channel_push(WebChannel* c, const std::int16_t* samples, std::size_t n) {
    c->out.clear();
    c->channel.push(samples, n, c->out);
    return c->out.size();
}

// Interleaved float frames of any channel count, down-mixed to their mean
// and rounded to 16 bits as the tool does with an 8 kHz file.
EXPORT std::size_t brenvo_web_channel_push_float(WebChannel* c, const float* interleaved, std::size_t frames,
                                                 int channels) {
    c->mono.clear();
    brenvo::audio::downmix(interleaved, frames, channels, c->mono);
    convert(c->mono.data(), c->mono.size(), c->converted);
    return brenvo_web_channel_push(c, c->converted.data(), c->converted.size());
}

EXPORT std::size_t brenvo_web_channel_finish(WebChannel* c) {
    c->out.clear();
    c->channel.finish(c->out);
    return c->out.size();
}

EXPORT const std::int16_t* brenvo_web_channel_output(const WebChannel* c) { return c->out.data(); }

EXPORT double brenvo_web_channel_frames(const WebChannel* c) { return static_cast<double>(c->channel.frames()); }

EXPORT double brenvo_web_channel_lost(const WebChannel* c) { return static_cast<double>(c->channel.lost()); }
