/*
 * Cuts a stream of samples into codec frames and turns frames back into samples, each object
 * holding one codec handle for its lifetime. On the way in, samples collect in pending_ until a
 * frame is full; finish pads what is left, so it comes after the last push. On the way out,
 * decoded and concealed frames both pass through emit, which takes the initial skip off them.
 */
#include "codec_stream.h"

#include <algorithm>

#include "audio_error.h"

namespace brenvo::audio {

namespace {

unsigned long made(unsigned long handle) {
    // Thrown while the constructor is still initializing, so the destructor does not run and no
    // zero handle is released.
    if (handle == 0) throw OutOfMemory();
    return handle;
}

}  // namespace

FrameEncoder::FrameEncoder() : handle_(made(Brenvo_init_encoder())) {}

FrameEncoder::~FrameEncoder() { Brenvo_release_encoder(handle_); }

void FrameEncoder::code_frame(std::vector<std::uint8_t>& out) {
    unsigned char frame[BRENVO_FRAME_BYTES];
    if (Brenvo_encoder(handle_, pending_, frame) != 1) throw Error("the encoder refused a frame");
    out.insert(out.end(), frame, frame + BRENVO_FRAME_BYTES);
    pending_count_ = 0;
    frames_++;
}

void FrameEncoder::push(const std::int16_t* samples, std::size_t n, std::vector<std::uint8_t>& out) {
    samples_in_ += n;
    while (n > 0) {
        const std::size_t take = std::min(n, BRENVO_FRAME_SAMPLES - pending_count_);
        std::copy(samples, samples + take, pending_ + pending_count_);
        pending_count_ += take;
        samples += take;
        n -= take;
        if (pending_count_ == BRENVO_FRAME_SAMPLES) code_frame(out);
    }
}

void FrameEncoder::finish(std::vector<std::uint8_t>& out, std::uint64_t min_samples) {
    // With frames of N samples, N + 5 pushed and min_samples 3N, coded starts at N; the padded
    // partial frame brings it to 2N and one frame of silence to 3N.
    std::uint64_t coded = samples_in_ - pending_count_;
    while (pending_count_ > 0 || coded < min_samples) {
        std::fill(pending_ + pending_count_, pending_ + BRENVO_FRAME_SAMPLES, 0);
        code_frame(out);
        coded += BRENVO_FRAME_SAMPLES;
    }
}

FrameDecoder::FrameDecoder(std::size_t skip) : handle_(made(Brenvo_init_decoder())), skip_(skip) {}

FrameDecoder::~FrameDecoder() { Brenvo_release_decoder(handle_); }

void FrameDecoder::emit(const short* samples, std::vector<std::int16_t>& out) {
    // A skip longer than a frame is used up over several frames.
    const std::size_t dropped = std::min<std::size_t>(skip_, BRENVO_FRAME_SAMPLES);
    skip_ -= dropped;
    out.insert(out.end(), samples + dropped, samples + BRENVO_FRAME_SAMPLES);
}

void FrameDecoder::decode(const std::uint8_t* frame, std::vector<std::int16_t>& out) {
    short samples[BRENVO_FRAME_SAMPLES];
    if (Brenvo_decoder(handle_, frame, samples) != 1) throw Error("the decoder refused a frame");
    emit(samples, out);
}

void FrameDecoder::lost(std::vector<std::int16_t>& out) {
    short samples[BRENVO_FRAME_SAMPLES];
    if (Brenvo_decoder_lost(handle_, samples) != 1) throw Error("the decoder refused a lost frame");
    emit(samples, out);
}

}  // namespace brenvo::audio
