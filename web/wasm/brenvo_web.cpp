// The WebAssembly module's exports: the codec streams, the telephone
// channel of the audio layer (the code the brenvo tool runs) and the RTP
// layer behind plain C functions of numbers and pointers, which is all
// JavaScript can call.
//
// Every object keeps its output in a buffer of its own: a call returns how
// many samples or bytes it made, and brenvo_web_*_output points at them until
// the object's next call. Nothing throws out of here: exceptions are not
// compiled in, so settings are checked before an object is made.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "brenvo.h"
#include "brenvo_rtp.h"
#include "codec_stream.h"
#include "field_lists.h"
#include "loss_model.h"
#include "packetizer.h"
#include "playout_buffer.h"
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

// Writes the values a field list gives (rtp/field_lists.h) one after
// another into an array of doubles, which JavaScript reads as a Float64Array.
struct Fields {
    double* out;
    void operator()(double v) { *out++ = v; }
};

// A time in milliseconds (performance.now(), a capture's times) as the RTP
// layer's microseconds, rounded; beyond +-2^60 us it clamps them itself, and
// the limit here only keeps the conversion defined.
std::int64_t microseconds(double ms) {
    constexpr double kLimit = 9.2e18;  // below 2^63
    const double us = std::clamp(ms * 1000.0, -kLimit, kLimit);
    return std::isnan(us) ? 0 : static_cast<std::int64_t>(std::llround(us));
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

// One playout decision (kind, fade, and for speech the frame's 10 bytes)
// through the decoder as Brenvo_rtp_render plays it: 80 samples, or 0 when
// the render refuses the decision.
EXPORT std::size_t brenvo_web_decoder_render(WebDecoder* d, int kind, int fade, const std::uint8_t* frame) {
    BrenvoRtpDecision decision{};
    decision.kind = kind;
    decision.fade = fade;
    std::copy(frame, frame + BRENVO_FRAME_BYTES, decision.frame);
    d->out.resize(BRENVO_FRAME_SAMPLES);
    if (Brenvo_rtp_render(d->decoder.handle(), &decision, d->out.data()) != BRENVO_RTP_OK) d->out.clear();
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

// ---- RTP (brenvo_rtp.h): the depacketizer, the packetizer and the playout
// buffer, through their C functions and handles. Settings come as arrays of
// 32-bit values and results go out as arrays of doubles, in the orders
// written here and read by src/rtp.js.

EXPORT const char* brenvo_web_rtp_status_text(int status) { return Brenvo_rtp_status_text(status); }

// The packet's status; its fields (brenvo::rtp::packet_fields) into
// fields[0..30).
EXPORT int brenvo_web_rtp_parse(const unsigned char* data, std::size_t size, int payload_type, double* fields) {
    BrenvoRtpPacket p;
    const int status = Brenvo_rtp_parse(data, size, payload_type, &p);
    brenvo::rtp::packet_fields(p, Fields{fields});
    return status;
}

namespace {

// The settings as JavaScript passes them: 32-bit values in the order that
// these lists give each field to `field` (src/rtp.js writes them so).
auto packetizer_fields = [](auto& c, auto&& field) {
    field(c.ptime_ms), field(c.payload_type), field(c.given), field(c.ssrc), field(c.first_sequence);
    field(c.first_timestamp);
};
auto playout_fields = [](auto& c, auto&& field) {
    field(c.mode), field(c.payload_type), field(c.adaptive), field(c.delay_ms), field(c.min_delay_ms);
    field(c.max_delay_ms), field(c.max_gap_ms), field(c.max_conceal_ms);
};

template <class Config, class List>
Config settings_from(const std::uint32_t* values, List fields) {
    Config config{};
    fields(config, [&values](auto& f) { f = static_cast<std::remove_reference_t<decltype(f)>>(*values++); });
    return config;
}

template <class Config, class List>
void settings_to(Config config, std::uint32_t* values, List fields) {
    fields(config, [&values](auto& f) { *values++ = static_cast<std::uint32_t>(f); });
}

// What is wrong with the settings, in the C layer's names ("" when nothing).
const char* problem_text(const char* problem) { return problem ? problem : ""; }

}  // namespace

// ---- Packetizer.

EXPORT void brenvo_web_packetizer_defaults(std::uint32_t* values) {
    BrenvoRtpPacketizerConfig config;
    Brenvo_rtp_packetizer_defaults(&config);
    settings_to(config, values, packetizer_fields);
}

EXPORT const char* brenvo_web_packetizer_problem(const std::uint32_t* values) {
    return problem_text(brenvo::rtp::packetizer_config_problem(
        settings_from<BrenvoRtpPacketizerConfig>(values, packetizer_fields)));
}

// A packetizer's handle, or 0 (*status says why).
EXPORT unsigned long brenvo_web_packetizer_new(const std::uint32_t* values, int* status) {
    const auto config = settings_from<BrenvoRtpPacketizerConfig>(values, packetizer_fields);
    unsigned long handle = 0;
    *status = Brenvo_rtp_init_packetizer(&config, &handle);
    return handle;
}

EXPORT void brenvo_web_packetizer_delete(unsigned long handle) { Brenvo_rtp_release_packetizer(handle); }

// The next 10 ms (kind and frame as Brenvo_rtp_packetize takes them), or the
// frames waiting when kind is 0: the length of the packet written to packet
// (room for BRENVO_RTP_MAX_PACKET_BYTES), 0 for none, or minus the status
// of a refused call.
EXPORT int brenvo_web_packetize(unsigned long handle, int kind, const unsigned char* frame, unsigned char* packet) {
    std::size_t size = 0;
    const int status = kind == 0 ? Brenvo_rtp_packetizer_flush(handle, packet, BRENVO_RTP_MAX_PACKET_BYTES, &size)
                                 : Brenvo_rtp_packetize(handle, kind, frame, packet, BRENVO_RTP_MAX_PACKET_BYTES, &size);
    return status == BRENVO_RTP_OK ? static_cast<int>(size) : -status;
}

// Into fields[0..7): ssrc, first sequence number, first timestamp, next
// sequence number, next timestamp, packets, payload bytes.
EXPORT int brenvo_web_packetizer_info(unsigned long handle, double* fields) {
    BrenvoRtpPacketizerInfo info;
    const int status = Brenvo_rtp_packetizer_info(handle, &info);
    if (status != BRENVO_RTP_OK) return status;
    Fields put{fields};
    put(info.ssrc), put(info.first_sequence), put(info.first_timestamp), put(info.next_sequence);
    put(info.next_timestamp), put(static_cast<double>(info.packets)), put(static_cast<double>(info.payload_bytes));
    return status;
}

// ---- Playout buffer.

EXPORT void brenvo_web_playout_defaults(int mode, std::uint32_t* values) {
    BrenvoRtpPlayoutConfig config;
    Brenvo_rtp_playout_defaults(&config, mode);
    settings_to(config, values, playout_fields);
}

EXPORT const char* brenvo_web_playout_problem(const std::uint32_t* values) {
    return problem_text(brenvo::rtp::playout_config_problem(settings_from<BrenvoRtpPlayoutConfig>(values, playout_fields)));
}

// A playout buffer's handle, or 0 (*status says why).
EXPORT unsigned long brenvo_web_playout_new(const std::uint32_t* values, int* status) {
    const auto config = settings_from<BrenvoRtpPlayoutConfig>(values, playout_fields);
    unsigned long handle = 0;
    *status = Brenvo_rtp_init_playout(&config, &handle);
    return handle;
}

EXPORT void brenvo_web_playout_delete(unsigned long handle) { Brenvo_rtp_release_playout(handle); }

EXPORT int brenvo_web_playout_push(unsigned long handle, const unsigned char* data, std::size_t size, double arrival_ms) {
    return Brenvo_rtp_playout_push(handle, data, size, microseconds(arrival_ms));
}

// The status; for a decision, its fields (brenvo::rtp::decision_fields)
// into fields[0..14).
EXPORT int brenvo_web_playout_pull(unsigned long handle, double now_ms, double* fields) {
    BrenvoRtpDecision d{};
    const int status = Brenvo_rtp_playout_pull(handle, microseconds(now_ms), &d);
    brenvo::rtp::decision_fields(d, Fields{fields});
    return status;
}

EXPORT int brenvo_web_playout_finish(unsigned long handle) { return Brenvo_rtp_playout_finish(handle); }

// Into fields[0..29): brenvo::rtp::stats_fields.
EXPORT int brenvo_web_playout_stats(unsigned long handle, double* fields) {
    BrenvoRtpStats s;
    const int status = Brenvo_rtp_playout_stats(handle, &s);
    if (status == BRENVO_RTP_OK) brenvo::rtp::stats_fields(s, Fields{fields});
    return status;
}
