// Interarrival jitter of one source, RFC 3550 appendix A.8: for each packet
// the difference D of its transit time from the previous packet's, and
// J += (|D| - J) / 16, in timestamp units. The largest and the mean value
// of J after each update come along for the statistics.
#ifndef BRENVO_RTP_INTERARRIVAL_JITTER_H
#define BRENVO_RTP_INTERARRIVAL_JITTER_H

#include <cstdint>

namespace brenvo::rtp {

class InterarrivalJitter {
public:
    // One packet: its arrival in microseconds and its RTP timestamp. The
    // first packet (or the first after forget_transit) only sets the
    // reference. D is computed from the microseconds rather than from
    // arrival times rounded to whole timestamp units: (Rj - Ri) in units is
    // the microseconds / 125 (8000 units a second), the timestamps'
    // difference is taken in 32 bits so that it wraps as they do.
    void update(std::int64_t arrival_us, std::uint32_t timestamp) {
        if (have_reference_) {
            const double arrivals = static_cast<double>(arrival_us - last_arrival_us_) / 125.0;
            const double sent = static_cast<std::int32_t>(timestamp - last_timestamp_);
            double d = arrivals - sent;
            if (d < 0) d = -d;
            jitter_ += (d - jitter_) / 16.0;
            if (jitter_ > max_) max_ = jitter_;
            sum_ += jitter_;
            updates_++;
        }
        have_reference_ = true;
        last_arrival_us_ = arrival_us;
        last_timestamp_ = timestamp;
    }

    // The next packet sets a new reference (a restarted source).
    void forget_transit() { have_reference_ = false; }

    double jitter() const { return jitter_; }
    double max() const { return max_; }
    double sum() const { return sum_; }
    std::uint64_t updates() const { return updates_; }

private:
    bool have_reference_ = false;
    std::int64_t last_arrival_us_ = 0;
    std::uint32_t last_timestamp_ = 0;
    double jitter_ = 0;
    double max_ = 0;
    double sum_ = 0;
    std::uint64_t updates_ = 0;
};

}  // namespace brenvo::rtp

#endif
