#include "run_seeds.h"

#include <algorithm>

#include "loss_model.h"

namespace brenvo::audio {

std::uint64_t nth_draw(std::uint64_t seed, std::uint64_t index) {
    // SplitMix64's state only ever grows by the constant, so the draw number
    // index + 1 is one step from this state.
    std::uint64_t state = seed + index * 0x9E3779B97F4A7C15ull;
    return next_splitmix64(state);
}

std::uint64_t file_seed(std::uint64_t run_seed, const std::string& relative_path) {
    std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (const char c : relative_path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ull;
    }
    std::uint64_t state = run_seed ^ hash;
    return next_splitmix64(state);
}

ItemDraw draw_item(std::uint64_t batch_seed, std::uint64_t index, double p, double min_loss, double max_loss) {
    std::uint64_t item = nth_draw(batch_seed, index);
    ItemDraw draw;
    draw.applied = next_uniform(item) < p;
    // Rounding must not take the loss past the range's end, which may be the
    // most that bursts allow.
    draw.loss_percent = std::min(max_loss, min_loss + next_uniform(item) * (max_loss - min_loss));
    draw.seed = next_splitmix64(item);
    return draw;
}

}  // namespace brenvo::audio
