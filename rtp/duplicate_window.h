// Which of the last 4096 sequence numbers up to the highest have been
// received: a bit per number, indexed by its low 12 bits. Numbers are only
// ever looked up within a few thousand of the highest (A.1 takes larger
// jumps for restarts), so 4096 is enough and costs 512 bytes.
#ifndef BRENVO_RTP_DUPLICATE_WINDOW_H
#define BRENVO_RTP_DUPLICATE_WINDOW_H

#include <bitset>
#include <cstdint>

namespace brenvo::rtp {

class DuplicateWindow {
public:
    static constexpr unsigned kSize = 4096;

    // Whether seq has been marked since the highest number (`highest`)
    // last moved past it.
    bool seen(std::uint16_t seq, std::uint16_t highest) const {
        return static_cast<std::uint16_t>(highest - seq) < kSize && bits_[seq % kSize];
    }

    // The highest number moves from `from` to `to`: the numbers it passes
    // belonged to an older lap of the window and are cleared.
    void advance(std::uint16_t from, std::uint16_t to) {
        const std::uint16_t step = static_cast<std::uint16_t>(to - from);
        if (step >= kSize) {
            bits_.reset();
            return;
        }
        for (std::uint16_t k = 1; k <= step; k++) bits_[static_cast<std::uint16_t>(from + k) % kSize] = false;
    }

    void mark(std::uint16_t seq) { bits_[seq % kSize] = true; }
    void clear() { bits_.reset(); }

private:
    std::bitset<kSize> bits_;
};

}  // namespace brenvo::rtp

#endif
