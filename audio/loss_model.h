// Which frames a simulated telephone channel loses.
//
// The model is defined exactly, so that any implementation given the same
// settings and seed loses the same frames:
//
//  - Random numbers: SplitMix64. The state is a 64-bit unsigned integer,
//    first set to the seed. Each draw adds 0x9E3779B97F4A7C15 to the state
//    (mod 2^64), sets z to the new state, then z = (z ^ (z >> 30)) *
//    0xBF58476D1CE4E5B9, z = (z ^ (z >> 27)) * 0x94D049BB133111EB, z = z ^
//    (z >> 31), all mod 2^64. The uniform number is u = (z >> 11) * 2^-53, a
//    double in [0, 1).
//  - Channel: a frame is lost with probability a when the frame before it was
//    lost and with probability b when it was received (the frame before the
//    first counts as received). Each frame takes one draw and is lost when
//    u < (previous lost ? a : b).
//  - Settings: p = loss_percent / 100. Independent losses (mean_burst 0):
//    a = b = p. Bursts (mean_burst B >= 1, the mean length of a run of lost
//    frames): a = 1 - 1 / B, b = p * (1 / B) / (1 - p), computed in doubles
//    in that order; p in the long run, which needs b <= 1, that is
//    p <= B / (B + 1).
#ifndef BRENVO_AUDIO_LOSS_MODEL_H
#define BRENVO_AUDIO_LOSS_MODEL_H

#include <cstdint>
#include <string>

namespace brenvo::audio {

struct LossSettings {
    double loss_percent = 0;  // long-run share of lost frames, 0 to 100
    double mean_burst = 0;    // 0: independent losses; >= 1: mean burst length in frames
    std::uint64_t seed = 0;
};

// One SplitMix64 draw, z; advances state.
std::uint64_t next_splitmix64(std::uint64_t& state);

// One SplitMix64 draw as a uniform double in [0, 1); advances state.
double next_uniform(std::uint64_t& state);


// Why settings outside the ranges above are refused, as a message for the
// user; empty when they are fine. For callers that cannot take an exception.
std::string loss_settings_problem(const LossSettings& settings);

class LossModel {
public:
    // Throws Error (with loss_settings_problem's message) for settings
    // outside the ranges above.
    explicit LossModel(const LossSettings& settings);

    // Decides the next frame: true when it is lost.
    bool next_lost();

    // True when no frame can be lost (0 %): the first frame counts as
    // following a received one.
    bool lossless() const { return after_received_ <= 0; }

private:
    std::uint64_t state_;
    double after_lost_;      // a
    double after_received_;  // b
    bool previous_lost_ = false;
};

}  // namespace brenvo::audio

#endif
