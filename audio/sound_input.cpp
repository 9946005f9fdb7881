/*
 * Presents raw PCM and anything libsndfile decodes as one stream of interleaved floats. The
 * constructor picks the route: raw samples come straight from the descriptor, seekable input goes
 * through libsndfile on a copied descriptor, and a pipe goes through PipeReader. Afterwards a null
 * sndfile_ is what marks raw input, and read branches on it.
 */
#include "sound_input.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "audio_error.h"
#include "header_length.h"
#include "rate_conversion.h"
#include "sample_convert.h"
#include "sndfile_descriptor.h"
#include "sndfile_lock.h"

namespace brenvo::audio {

SoundInput::SoundInput(const std::string& path, bool raw) : file_(path) {
    info_.name = file_.name();
    if (raw) {
        if (file_.regular() && file_.size() % 2 != 0) throw Error(info_.name + ": raw 16-bit PCM that ends in half a sample");
        // Two bytes make one mono frame, so 16000 bytes give 8000 frames. Rate, channels and
        // format keep InputInfo's defaults, which describe raw input.
        info_.frames = file_.regular() ? file_.size() / 2 : -1;
        return;
    }
    SF_INFO sf = {};
    {
        // The lock is held until the error text has been copied into why; another thread's failed
        // open could otherwise replace it.
        std::lock_guard<std::mutex> hold(sndfile_open_lock());
        // A pipe cannot seek; libsndfile reads it through a window that lets it
        // look back while it recognises the format.
        if (lseek(file_.fd(), 0, SEEK_CUR) < 0) {
            pipe_ = std::make_unique<PipeReader>(file_.fd());
            sndfile_ = pipe_->open(SFM_READ, &sf);
        } else {
            sndfile_ = open_sndfile_on_copy(file_.fd(), SFM_READ, &sf, info_.name);
        }
        if (sndfile_ == nullptr) {
            std::string why = sf_strerror(nullptr);
            if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
                why += " Raw 16-bit PCM at 8 kHz needs --raw or a name ending .raw or .pcm.";
            throw Error(info_.name + ": not a readable audio file: " + why);
        }
    }
    // Only now may old bytes be dropped, because recognising the format can seek back to the
    // start.
    if (pipe_) pipe_->stop_retaining();
    info_.rate = sf.samplerate;
    info_.channels = sf.channels;
    info_.format = sf.format;
    // A pipe's header may state any length; only a file's is known.
    info_.frames = pipe_ ? -1 : static_cast<std::int64_t>(sf.frames);
    // This must precede any read, which divides by the channel count. The handle is closed by hand
    // because a throwing constructor never reaches the destructor.
    if (sf.samplerate <= 0 || sf.channels <= 0) {
        sf_close(sndfile_);
        sndfile_ = nullptr;
        throw Error(info_.name + ": audio file with a broken header");
    }
    if (sf.samplerate < kMinRate || sf.samplerate > kMaxRate) {
        sf_close(sndfile_);
        sndfile_ = nullptr;
        throw Error(info_.name + ": its header states a sample rate of " + std::to_string(sf.samplerate) +
                    " Hz; audio is read at " + kRateRange);
    }
    if (file_.regular()) promised_frames_ = audio::promised_frames(file_.fd(), file_.size(), sf);
}

SoundInput::~SoundInput() {
    // Members are destroyed after this body, so pipe_ and file_ still exist while libsndfile
    // closes.
    if (sndfile_ != nullptr) sf_close(sndfile_);
}

std::size_t SoundInput::read(std::vector<float>& interleaved, std::size_t max_frames) {
    if (sndfile_ == nullptr) return read_raw(interleaved, max_frames);
    // In steps of at most kReadSamples, so that the buffer grows with what
    // is really read, not with the channel count a header claims.
    const std::size_t channels = static_cast<std::size_t>(info_.channels);
    // Stereo gives steps of 32768 frames; above 65536 channels the division yields 0, and the
    // minimum of 1 keeps the loop moving.
    const std::size_t step = std::max<std::size_t>(1, kReadSamples / channels);
    std::size_t frames = 0;
    while (frames < max_frames) {
        const std::size_t want = std::min(step, max_frames - frames);
        interleaved.resize((frames + want) * channels);
        const sf_count_t got =
            sf_readf_float(sndfile_, interleaved.data() + frames * channels, static_cast<sf_count_t>(want));
        // PipeReader reports a failed read to libsndfile as an ordinary end of data, so its saved
        // errno is checked before a short count is taken as the end.
        if (pipe_ && pipe_->read_error() != 0) throw system_error(info_.name, pipe_->read_error());
        if (got <= 0 && sf_error(sndfile_) != SF_ERR_NO_ERROR)
            throw Error(info_.name + ": cannot read the audio: " + sf_strerror(sndfile_));
        frames += got > 0 ? static_cast<std::size_t>(got) : 0;
        if (got < static_cast<sf_count_t>(want)) break;
    }
    // The last step may have reserved more than arrived, so the surplus is cut off.
    interleaved.resize(frames * channels);
    return frames;
}

std::size_t SoundInput::read_raw(std::vector<float>& interleaved, std::size_t max_frames) {
    raw_block_.resize(max_frames);
    const std::size_t bytes = file_.read(raw_block_.data(), max_frames * sizeof(std::int16_t));
    // file_.read comes back short only at the end of input, so an odd count means a split last
    // sample. For a pipe this is the first chance to notice, as its size was unknown at opening.
    if (bytes % 2 != 0) throw Error(info_.name + ": raw 16-bit PCM that ends in half a sample");
    const std::size_t frames = bytes / 2;
    interleaved.resize(frames);
    for (std::size_t i = 0; i < frames; i++) interleaved[i] = to_float(raw_block_[i]);
    return frames;
}

}  // namespace brenvo::audio
