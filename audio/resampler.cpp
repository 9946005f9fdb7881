#include "resampler.h"

#include <soxr.h>

#include <string>

#include "audio_error.h"
#include "sample_convert.h"

namespace brenvo::audio {

namespace {

// High quality (20-bit precision, band edge at 91 % of Nyquist): far above
// what an 8 kbit/s channel can show, and fast.
constexpr unsigned long kQuality = SOXR_HQ;

}  // namespace

Resampler::Resampler(double from_rate, double to_rate) {
    if (from_rate == to_rate) return;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(kQuality, 0);
    // One thread per stream: parallelism comes from coding files side by side.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(from_rate, to_rate, 1, &error, &io, &quality, &runtime);
    if (error != nullptr) {
        soxr_ = nullptr;
        throw Error(std::string("cannot resample from ") + std::to_string(from_rate) + " Hz to " +
                    std::to_string(to_rate) + " Hz: " + error);
    }
}

Resampler::~Resampler() {
    if (soxr_ != nullptr) soxr_delete(static_cast<soxr_t>(soxr_));
}

void Resampler::process(const float* in, std::size_t n, std::vector<float>& out) {
    if (soxr_ == nullptr) {
        out.insert(out.end(), in, in + n);
        return;
    }
    if (n > 0) run(in, n, out);
}

void Resampler::finish(std::vector<float>& out) {
    if (soxr_ != nullptr) run(nullptr, 0, out);
}

void Resampler::process(const float* in, std::size_t n, std::vector<std::int16_t>& out) {
    process(in, n, scratch_);
    move_rounded(out);
}

void Resampler::finish(std::vector<std::int16_t>& out) {
    finish(scratch_);
    move_rounded(out);
}

void Resampler::move_rounded(std::vector<std::int16_t>& out) {
    for (const float x : scratch_) out.push_back(to_int16(x));
    scratch_.clear();
}

// A null input flushes; soxr then returns output until it has none left.
void Resampler::run(const float* in, std::size_t n, std::vector<float>& out) {
    float block[4096];
    do {
        std::size_t used = 0, made = 0;
        const soxr_error_t error =
            soxr_process(static_cast<soxr_t>(soxr_), in, n, &used, block, sizeof block / sizeof block[0], &made);
        if (error != nullptr) throw Error(std::string("resampling failed: ") + error);
        out.insert(out.end(), block, block + made);
        if (in != nullptr) {
            in += used;
            n -= used;
        }
        if (made == 0 && used == 0) break;
    } while (in == nullptr || n > 0);
}

}  // namespace brenvo::audio
