// Portable versions of the second-order high-pass section.
#include "high_pass.h"

#include <cstring>

#include "operators.h"
#include "shared_filters.h"

namespace brenvo {

namespace {

// One sample with the codec's operators.
Word16 high_pass_exact(Word16 input, const Word16* b, const Word16* a, Word16 state_shift, Word16 output_shift,
                       HighPassMemory& mem, Operators& op) {
    const Word16 x2 = mem.x1;
    mem.x1 = mem.x0;
    mem.x0 = input;

    Word32 L_tmp = op.Mpy_32_16(mem.y1_hi, mem.y1_lo, a[1]);
    L_tmp = op.L_add(L_tmp, op.Mpy_32_16(mem.y2_hi, mem.y2_lo, a[2]));
    L_tmp = op.L_mac(L_tmp, mem.x0, b[0]);
    L_tmp = op.L_mac(L_tmp, mem.x1, b[1]);
    L_tmp = op.L_mac(L_tmp, x2, b[2]);
    L_tmp = op.L_shl(L_tmp, state_shift);

    const Word16 out = op.round(op.L_shl(L_tmp, output_shift));

    mem.y2_hi = mem.y1_hi;
    mem.y2_lo = mem.y1_lo;
    op.L_Extract(L_tmp, &mem.y1_hi, &mem.y1_lo);
    return out;
}

inline int64_t magnitude64(int64_t v) { return v < 0 ? -v : v; }

// yh = hi * 32768 + lo = y >> 1 for a split state.
inline int64_t joined(Word16 hi, Word16 lo) { return static_cast<int64_t>(hi) * 32768 + lo; }

inline void split(int64_t yh, Word16& hi, Word16& lo) {
    hi = static_cast<Word16>(detail::asr64(yh, 15));
    lo = static_cast<Word16>(yh & 0x7fff);
}

}  // namespace

void high_pass_reference(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                         int output_shift, HighPassMemory& mem, Word32& overflow) {
    Operators op(overflow);
    for (int i = 0; i < lg; i++)
        signal[i] = high_pass_exact(signal[i], b, a, static_cast<Word16>(state_shift),
                                    static_cast<Word16>(output_shift), mem, op);
    overflow = op.overflow_flag;
}

void high_pass_block_input(Word16* in, const Word16* signal, int n, const HighPassMemory& mem) {
    in[0] = mem.x1;
    in[1] = mem.x0;
    if (n == kHighPassBlock)  // a fixed size: the compiler copies it inline, with no library call
        std::memcpy(in + 2, signal, sizeof(Word16) * kHighPassBlock);
    else
        std::memcpy(in + 2, signal, sizeof(Word16) * static_cast<size_t>(n));
}

namespace {

// The pole taps a1, a2 of a section: from the call, or fixed at compile time
// for the codec's own two sections (the multiplies then take immediates and
// free two registers in the block loop).
struct CallPoles {
    explicit CallPoles(const HighPassSection& s) : a1(s.a1), a2(s.a2) {}
    int64_t a1, a2;
};

template <int A1, int A2>
struct FixedPoles {
    explicit FixedPoles(const HighPassSection&) {}
    static constexpr int64_t a1 = A1, a2 = A2;
    static bool match(const HighPassSection& s) { return s.a1 == A1 && s.a2 == A2; }
};

// The input filter's (a140) and the output filter's (a100) poles, Q12 and
// Q13. A section with other poles runs the same loop on CallPoles.
using InputPoles = FixedPoles<7807, -3733>;
using OutputPoles = FixedPoles<15836, -7667>;

// The block loop for one pair of shifts, known at compile time: SS the
// state shift, K = state shift + output shift + 1. Four samples per step, so
// the states trade places without moves. The loop runs on T = S - low, the
// sum of the window's bias (in fir) and the two products: T in [0, span]
// is the whole window check, and S's two uses take low back in one add each.
template <int SS, int K, class Poles>
void high_pass_block_shifts(Word16* signal, int n, const Word16* in, const int32_t* fir, const HighPassWindow& w,
                            const Word16* b, const Word16* a, const HighPassSection& section, HighPassMemory& mem,
                            Word32& flag) {
    static_assert(SS >= 0 && K > SS && K <= 15, "shifts outside the fast window's form");
    const Poles poles(section);
    const int64_t a1 = poles.a1, a2 = poles.a2, h = w.h;
    const uint64_t span = w.span;
    // round(S << K) = (S 2^K + 2^15) >> 16 = (S + 2^(15-K)) >> (16-K).
    const int64_t output_bias = w.low + (int64_t{1} << (15 - K)), state_bias = w.low * (int64_t{1} << SS);
    const auto output = [output_bias](int64_t t) {
        return static_cast<Word16>(detail::asr64(t + output_bias, 16 - K));
    };
    const auto state = [state_bias](int64_t t) { return t * (int64_t{1} << SS) + state_bias; };
    const auto within = [span](int64_t t) { return static_cast<uint64_t>(t) <= span; };
    const auto sum = [=](int64_t y1, int64_t y2, int32_t f) {  // [=]: the fixed poles need no capture
        return detail::asr64(y1 * a1, 15) + detail::asr64(y2 * a2, 15) + f;
    };

    int i = 0;
    while (i < n) {
        int64_t yh1 = joined(mem.y1_hi, mem.y1_lo), yh2 = joined(mem.y2_hi, mem.y2_lo);
        if (magnitude64(yh1) <= h && magnitude64(yh2) <= h) {
            const int start = i;
            // A sample outside the window ends the run; the single-sample
            // loop after the steps tries that sample once more and stops on it too.
            for (; i + 4 <= n; i += 4) {
                int k = 0;
#pragma GCC unroll 4
                for (; k < 4; k++) {  // unrolled: the states trade places by renaming
                    const int64_t t = sum(yh1, yh2, fir[i + k]);
                    if (!within(t)) break;
                    signal[i + k] = output(t);
                    yh2 = yh1;
                    yh1 = state(t);
                }
                if (k < 4) {
                    i += k;
                    break;
                }
            }
            for (; i < n; i++) {
                const int64_t t = sum(yh1, yh2, fir[i]);
                if (!within(t)) break;
                signal[i] = output(t);
                yh2 = yh1;
                yh1 = state(t);
            }
            if (i > start) {
                flag = 0;  // a fast sample's last mult writes 0 and nothing after it saturates
                mem.x1 = in[i];
                mem.x0 = in[i + 1];
                split(yh2, mem.y2_hi, mem.y2_lo);
                split(yh1, mem.y1_hi, mem.y1_lo);
            }
            if (i == n) break;
        }
        Operators op(flag);
        signal[i] = high_pass_exact(in[i + 2], b, a, static_cast<Word16>(SS), static_cast<Word16>(K - SS - 1), mem, op);
        flag = op.overflow_flag;
        i++;
    }
}

}  // namespace

void high_pass_block(Word16* signal, int n, const Word16* in, const int32_t* fir, const HighPassWindow& window,
                     const Word16* b, const Word16* a, const HighPassSection& section, HighPassMemory& mem,
                     Word32& flag) {
    if (section.state_shift == 3) {
        if (InputPoles::match(section))
            high_pass_block_shifts<3, 4, InputPoles>(signal, n, in, fir, window, b, a, section, mem, flag);
        else
            high_pass_block_shifts<3, 4, CallPoles>(signal, n, in, fir, window, b, a, section, mem, flag);
    } else {
        if (OutputPoles::match(section))
            high_pass_block_shifts<2, 4, OutputPoles>(signal, n, in, fir, window, b, a, section, mem, flag);
        else
            high_pass_block_shifts<2, 4, CallPoles>(signal, n, in, fir, window, b, a, section, mem, flag);
    }
}

void high_pass_scalar(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                      int output_shift, HighPassMemory& mem, Word32& overflow) {
    const auto fir = [b](const Word16* in, int n, int32_t bias, int32_t* out) {
        for (int k = 0; k < n; k++) out[k] = in[k + 2] * b[0] + in[k + 1] * b[1] + in[k] * b[2] + bias;
    };
    high_pass_blocks<0>(signal, lg, b, a, state_shift, output_shift, mem, overflow, largest_magnitude, fir);
}

}  // namespace brenvo
