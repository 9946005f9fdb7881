// The transit times (arrival minus media time, in microseconds) of the last
// packets of a timeline, for the adaptive playout delay: a talkspurt that
// starts with a packet of transit T plays T' - T after that packet's
// arrival, where T' is the longest transit in the window, so that packets as
// late as the recent ones still come in time.
#ifndef BRENVO_RTP_TRANSIT_WINDOW_H
#define BRENVO_RTP_TRANSIT_WINDOW_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace brenvo::rtp {

class TransitWindow {
public:
    // About 10 s of packets at 20 ms.
    static constexpr std::size_t kSize = 500;

    void add(std::int64_t transit_us) {
        transits_[next_] = transit_us;
        next_ = (next_ + 1) % kSize;
        count_ = std::min(count_ + 1, kSize);
    }
    void clear() { count_ = next_ = 0; }
    std::size_t count() const { return count_; }
    // The longest transit; count() > 0.
    std::int64_t longest() const {
        return *std::max_element(transits_.begin(), transits_.begin() + static_cast<std::ptrdiff_t>(count_));
    }

private:
    std::array<std::int64_t, kSize> transits_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

}  // namespace brenvo::rtp

#endif
