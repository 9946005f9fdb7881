/*
 * Yields blocks of coded frames through next(), either read straight from a frame file or encoded
 * from audio. The constructor opens one of the two inputs and refuses empty ones; a frame file's
 * first block is read there and kept for the first next() call. ended_ stops further reads once
 * the input runs out.
 */
#include "frame_source.h"

#include "brenvo.h"
#include "brenvo_audio.h"
#include "file_formats.h"
#include "rate_conversion.h"

namespace brenvo_tool {

namespace audio = brenvo::audio;

namespace {

// Frames read at once from a frame file: as many as an audio block gives.
constexpr std::size_t kFrameBlockBytes = audio::kBlockFrames / BRENVO_FRAME_SAMPLES * BRENVO_FRAME_BYTES;

audio::Error partial_frame(const std::string& name, std::int64_t bytes) {
    return audio::Error(name + ": ends in a partial frame of " + std::to_string(bytes) + " bytes (a damaged stream)");
}

}  // namespace

FrameSource::FrameSource(const std::string& path, bool frames, bool raw) {
    if (frames) {
        frames_ = std::make_unique<audio::InputFile>(path);
        name_ = frames_->name();
        if (frames_->size() >= 0) total_ = frames_->size() / BRENVO_FRAME_BYTES;
        // An unknown size is negative, so its remainder is never above 0; read_frames() then
        // catches a partial frame.
        if (frames_->size() % BRENVO_FRAME_BYTES > 0) throw partial_frame(name_, frames_->size() % BRENVO_FRAME_BYTES);
        // The first block is looked at before anything is sent: an audio
        // file would go out as noise.
        if (!read_frames(first_)) throw audio::Error(name_ + ": no frames in it (zero length)");
        const char* container = audio::audio_container(first_.data(), first_.size());
        if (container != nullptr) throw audio::Error(name_ + ": is " + container + " file: send it without --frames");
        return;
    }
    audio_ = std::make_unique<audio::SoundInput>(path, raw || audio::has_raw_extension(path));
    const audio::InputInfo& info = audio_->info();
    name_ = info.name;
    // A negative count, an unknown length, passes and leaves total_ at -1.
    if (info.frames == 0) throw audio::Error(name_ + ": no audio in it (zero length)");
    // Whole frames at 8 kHz, the last one padded as the encoder pads it.
    if (info.frames > 0)
        total_ = (static_cast<std::int64_t>(static_cast<double>(info.frames) * audio::kCodecRate / info.rate) +
                  BRENVO_FRAME_SAMPLES - 1) / BRENVO_FRAME_SAMPLES;
    encoder_ = std::make_unique<audio::EncodeStream>(info.rate, info.channels);
}

std::string FrameSource::conversion() const { return audio_ ? audio::describe_conversion(audio_->info()) : ""; }

bool FrameSource::read_frames(std::vector<std::uint8_t>& out) {
    out.resize(kFrameBlockBytes);
    const std::size_t n = frames_->read(out.data(), out.size());
    out.resize(n);
    if (n % BRENVO_FRAME_BYTES != 0) throw partial_frame(name_, static_cast<std::int64_t>(n % BRENVO_FRAME_BYTES));
    // A short block marks the end; an input filling its last block exactly takes one more read, of
    // 0 bytes.
    ended_ = n < kFrameBlockBytes;
    return n > 0;
}

bool FrameSource::next(std::vector<std::uint8_t>& out) {
    out.clear();
    // Comes before the ended_ test, since a file shorter than one block has already set ended_.
    // Swapping with the cleared out leaves first_ empty, so it is delivered once.
    if (!first_.empty()) {
        out.swap(first_);
        return true;
    }
    if (ended_) return false;
    if (frames_) return read_frames(out);
    // A push may complete no frame, and an empty out must not be returned as a block.
    while (out.empty()) {
        const std::size_t n = audio_->read(block_, audio::kBlockFrames);
        if (n == 0) {
            encoder_->finish(out);
            ended_ = true;
            return !out.empty();
        }
        encoder_->push(block_.data(), n, out);
    }
    return true;
}

}  // namespace brenvo_tool
