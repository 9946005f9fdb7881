#include "sound_output.h"

#include <mutex>

#include "audio_error.h"
#include "sndfile_descriptor.h"
#include "sndfile_lock.h"

namespace brenvo::audio {

SoundOutput::SoundOutput(const std::string& path, int format, int rate, fileio::Existing existing)
    : data_(path, existing) {
    if (format == 0) return;
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    if (!sf_format_check(&info)) throw Error(data_.name() + ": libsndfile cannot write this format at " +
                                             std::to_string(rate) + " Hz");
    std::lock_guard<std::mutex> hold(sndfile_open_lock());
    if (data_.rewritable()) {
        sndfile_ = open_sndfile_on_copy(data_.fd(), SFM_WRITE, &info, data_.name());
    } else {
        memory_ = std::make_unique<MemoryFile>();
        sndfile_ = memory_->open(SFM_WRITE, &info);
    }
    if (sndfile_ == nullptr) throw Error(data_.name() + ": cannot write audio: " + sf_strerror(nullptr));
    // Float and double files hold full scale as 1.0: each 16-bit sample s is
    // written as s / 32768 (exact in both), not as its integer value.
    sf_command(sndfile_, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    // No PEAK chunk in float files: it holds the time of writing, so the same
    // run would give other bytes in another second.
    sf_command(sndfile_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

SoundOutput::~SoundOutput() {
    if (sndfile_ != nullptr) sf_close(sndfile_);
}

void SoundOutput::write(const std::int16_t* samples, std::size_t n) {
    if (sndfile_ == nullptr) {
        data_.write(samples, n * sizeof(std::int16_t));
        return;
    }
    if (sf_writef_short(sndfile_, samples, static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n))
        throw Error(data_.name() + ": cannot write audio: " + sf_strerror(sndfile_));
}

void SoundOutput::commit() {
    if (sndfile_ != nullptr) {
        // Closing writes the final header.
        const int error = sf_close(sndfile_);
        // sf_close frees the handle even when it reports an error, so the pointer is cleared
        // before the throw; otherwise the destructor would close it again.
        sndfile_ = nullptr;
        if (error != SF_ERR_NO_ERROR) throw Error(data_.name() + ": cannot write audio: " + sf_error_number(error));
        if (memory_) data_.write(memory_->bytes().data(), memory_->bytes().size());
    }
    data_.commit();
}

}  // namespace brenvo::audio
