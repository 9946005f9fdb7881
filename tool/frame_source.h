// The frames `brenvo rtp send` sends, read in blocks: an audio file of any
// format, rate and channel count encoded as `brenvo encode` encodes it
// (the same frames), or a file of frames as it is.
#ifndef BRENVO_TOOL_FRAME_SOURCE_H
#define BRENVO_TOOL_FRAME_SOURCE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coding_streams.h"
#include "input_file.h"
#include "sound_input.h"

namespace brenvo_tool {

class FrameSource {
public:
    // frames: path holds 10-byte frames (one that starts as an audio file
    // does is refused); else audio, raw 16-bit PCM at 8 kHz with raw or a
    // name ending .raw or .pcm. Throws brenvo::audio::Error naming the file
    // and the reason.
    FrameSource(const std::string& path, bool frames, bool raw);

    const std::string& name() const { return name_; }

    // "44100 Hz, 2 channels: down-mixed to mono and resampled to 8000 Hz";
    // empty when nothing is converted.
    std::string conversion() const;

    // The input's length in frames, -1 when unknown (a pipe).
    std::int64_t total_frames() const { return total_; }

    // Replaces out with the next whole frames; false at the end. Throws
    // Error on a read error or a frame file that ends in a partial frame.
    bool next(std::vector<std::uint8_t>& out);

private:
    bool read_frames(std::vector<std::uint8_t>& out);

    std::string name_;
    std::int64_t total_ = -1;
    std::unique_ptr<brenvo::audio::InputFile> frames_;  // one of these two
    std::unique_ptr<brenvo::audio::SoundInput> audio_;
    std::unique_ptr<brenvo::audio::EncodeStream> encoder_;
    std::vector<float> block_;
    std::vector<std::uint8_t> first_;  // a frame file's first block, read at once
    bool ended_ = false;
};

}  // namespace brenvo_tool

#endif
