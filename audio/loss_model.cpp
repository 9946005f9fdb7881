/*
 * Checks loss settings, turns them into two probabilities, and decides frame by frame which are
 * lost. The generator state and the previous outcome carry over between calls, so calls must
 * follow frame order.
 */
#include "loss_model.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "audio_error.h"

namespace brenvo::audio {

namespace {

std::string number(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", x);
    return buf;
}

}  // namespace

std::uint64_t next_splitmix64(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Dropping 11 bits leaves 53, which a double holds exactly, so the result never rounds up to 1.
double next_uniform(std::uint64_t& state) { return static_cast<double>(next_splitmix64(state) >> 11) * 0x1.0p-53; }

std::string loss_settings_problem(const LossSettings& s) {
    // The negated comparison also refuses NaN, which fails every comparison.
    if (!(s.loss_percent >= 0 && s.loss_percent <= 100)) return "frame loss must be between 0 and 100 percent";
    if (s.mean_burst == 0) return "";
    if (!(s.mean_burst >= 1) || !std::isfinite(s.mean_burst)) return "mean burst length must be at least 1 frame";
    const double p = s.loss_percent / 100, r = 1 / s.mean_burst;
    // p < 1 is tested first to avoid dividing by zero. For 90 percent and bursts of 4, 0.9 * 0.25
    // / 0.1 = 2.25 is no probability; the message gives 100 * 4 / 5 = 80.
    if (p > 0 && !(p < 1 && p * r / (1 - p) <= 1))
        return "with a mean burst length of " + number(s.mean_burst) + " frames, frame loss can be at most " +
               number(100 * s.mean_burst / (s.mean_burst + 1)) + " percent";
    return "";
}

LossModel::LossModel(const LossSettings& s) : state_(s.seed) {
    const std::string problem = loss_settings_problem(s);
    if (!problem.empty()) throw Error(problem);
    const double p = s.loss_percent / 100;
    if (s.mean_burst == 0) {
        after_lost_ = after_received_ = p;
        return;
    }
    const double r = 1 / s.mean_burst;
    after_lost_ = 1 - r;
    // For 20 percent and bursts of 4: after_lost_ is 0.75 and after_received_ is 0.2 * 0.25 / 0.8
    // = 0.0625.
    after_received_ = p * r / (1 - p);
}

bool LossModel::next_lost() {
    const double u = next_uniform(state_);
    previous_lost_ = u < (previous_lost_ ? after_lost_ : after_received_);
    return previous_lost_;
}

}  // namespace brenvo::audio
