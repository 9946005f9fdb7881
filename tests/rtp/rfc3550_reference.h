// RFC 3550's own receiver algorithms, written out here as the appendix gives
// them, for the tests to compute what the statistics must be without the
// code under test: A.1 (init_seq, update_seq), A.3 (expected, lost) and
// A.8 (interarrival jitter, the floating-point form). One change from the
// appendix's C, which the library makes too: probation's "seq ==
// s->max_seq + 1" is taken in 16 bits, so that 65535 -> 0 is in sequence.
#ifndef BRENVO_TEST_RFC3550_REFERENCE_H
#define BRENVO_TEST_RFC3550_REFERENCE_H

#include <cmath>
#include <cstdint>

namespace brenvo_test {

struct Rfc3550Source {
    using u_int16 = std::uint16_t;
    using u_int32 = std::uint32_t;
    static constexpr u_int32 RTP_SEQ_MOD = 1u << 16;
    static constexpr int MAX_DROPOUT = 3000;
    static constexpr int MAX_MISORDER = 100;
    static constexpr int MIN_SEQUENTIAL = 2;

    u_int16 max_seq = 0;
    u_int32 cycles = 0;
    u_int32 base_seq = 0;
    u_int32 bad_seq = 0;
    u_int32 probation = 0;
    u_int32 received = 0;
    bool valid = false;
    // What restarts would forget (A.1 re-syncs "as if this were the first").
    std::uint64_t expected_before = 0, received_before = 0;
    // A.8
    bool have_transit = false;
    double transit = 0, jitter = 0, max_jitter = 0, jitter_sum = 0;
    std::int64_t unwrapped = 0;
    std::uint32_t last_timestamp = 0;
    int jitter_updates = 0;

    void init_seq(u_int16 seq) {
        base_seq = seq;
        max_seq = seq;
        bad_seq = RTP_SEQ_MOD + 1;
        cycles = 0;
        received = 0;
    }

    // A new source: "init_seq(s, seq); s->max_seq = seq - 1; s->probation = MIN_SEQUENTIAL;"
    explicit Rfc3550Source(u_int16 seq) {
        init_seq(seq);
        max_seq = static_cast<u_int16>(seq - 1);
        probation = MIN_SEQUENTIAL;
    }

    int update_seq(u_int16 seq) {
        u_int16 udelta = static_cast<u_int16>(seq - max_seq);
        if (probation) {
            if (seq == static_cast<u_int16>(max_seq + 1)) {
                probation--;
                max_seq = seq;
                if (probation == 0) {
                    init_seq(seq);
                    received++;
                    valid = true;
                    return 1;
                }
            } else {
                probation = MIN_SEQUENTIAL - 1;
                max_seq = seq;
            }
            return 0;
        } else if (udelta < MAX_DROPOUT) {
            if (seq < max_seq) cycles += RTP_SEQ_MOD;
            max_seq = seq;
        } else if (udelta <= RTP_SEQ_MOD - MAX_MISORDER) {
            if (seq == bad_seq) {
                expected_before = expected();
                received_before += received;
                init_seq(seq);
                have_transit = false;
            } else {
                bad_seq = (seq + 1) & (RTP_SEQ_MOD - 1);
                return 0;
            }
        }
        received++;
        return 1;
    }

    // A.3
    std::uint64_t expected() const {
        if (!valid) return 0;
        return expected_before + (cycles + max_seq) - base_seq + 1;
    }
    std::uint64_t total_received() const { return received_before + received; }

    // A.8 for a packet A.1 counted, arrival in timestamp units. The
    // appendix's int arithmetic wraps with the 32-bit timestamps; in doubles
    // the timestamp is unwrapped instead (each one taken as the nearest to
    // the one before).
    void jitter_update(double arrival, std::uint32_t timestamp) {
        unwrapped += have_transit ? static_cast<std::int32_t>(timestamp - last_timestamp) : 0;
        last_timestamp = timestamp;
        const double t = arrival - static_cast<double>(unwrapped);
        if (have_transit) {
            const double d = std::fabs(t - transit);
            jitter += (1. / 16.) * (d - jitter);
            max_jitter = std::fmax(max_jitter, jitter);
            jitter_sum += jitter;
            jitter_updates++;
        }
        have_transit = true;
        transit = t;
    }
};

}  // namespace brenvo_test

#endif
