// Seeds for runs over many recordings, derived from the one seed of the run
// so that every item's losses are reproducible on their own. Defined exactly
// (with SplitMix64, loss_model.h), so that the tool, the Python package and
// any other implementation give the same items the same losses.
#ifndef BRENVO_AUDIO_RUN_SEEDS_H
#define BRENVO_AUDIO_RUN_SEEDS_H

#include <cstdint>
#include <string>

namespace brenvo::audio {

// SplitMix64's draw number index + 1 (z, loss_model.h) from the state seed,
// that is from the state seed + index * 0x9E3779B97F4A7C15.
std::uint64_t nth_draw(std::uint64_t seed, std::uint64_t index);

// The seed of one file of a corpus run, from the run's seed and the file's
// path relative to the run's output folder (its bytes, folders separated by
// '/'), so that adding or removing other files changes no file's losses:
// h = FNV-1a of the path's bytes (h = 0xCBF29CE484222325, then per byte
// h = (h ^ byte) * 0x100000001B3 mod 2^64), and the seed is the first
// SplitMix64 draw z from the state run_seed ^ h.
std::uint64_t file_seed(std::uint64_t run_seed, const std::string& relative_path);

// What a batch augmentation does to its item number index (from 0).
struct ItemDraw {
    bool applied;         // false: the item is left as it is
    double loss_percent;  // the channel's loss when applied
    std::uint64_t seed;   // the channel's seed when applied
};

// The item's seed s is nth_draw(batch_seed, index). From the state s, three
// draws: the first uniform u1 applies the channel when u1 < p; the second u2
// gives the loss min_loss + u2 * (max_loss - min_loss) in doubles (at most
// max_loss, whatever the rounding); the third z is the channel's seed.
ItemDraw draw_item(std::uint64_t batch_seed, std::uint64_t index, double p, double min_loss, double max_loss);

}  // namespace brenvo::audio

#endif
