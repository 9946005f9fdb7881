// Chebyshev series evaluation: the operator recursion and its plain twin.
#include "chebyshev.h"

#include "operator_context.h"

namespace brenvo {

// T_n(x) + f[1]T_(n-1)(x) + ... + f[n-1]T_1(x) + f[n]/2 by the backward
// recursion b_k = 2x b_(k+1) - b_(k+2) + f[k], running terms in split form;
// one_hi is 1.0 as a high half, two_x the multiplier that makes 2x,
// final_shift the step to Q30.
Word16 chebyshev_reference(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                           Word32& overflow) {
    OperatorContext e(overflow);
    Word16 b0_h, b0_l, b1_h, b1_l;
    Word16 b2_h = one_hi;
    Word16 b2_l = 0;

    Word32 t0 = e.L_mult(x, two_x);
    t0 = e.L_mac(t0, f[1], 4096);  // 2x + f[1]
    e.L_Extract(t0, &b1_h, &b1_l);

    for (Word16 i = 2; i < n; i++) {
        t0 = e.Mpy_32_16(b1_h, b1_l, x);
        t0 = e.L_shl(t0, 1);  // 2x*b1
        t0 = e.L_mac(t0, b2_h, static_cast<Word16>(-32768));
        t0 = e.L_msu(t0, b2_l, 1);  // - b2
        t0 = e.L_mac(t0, f[i], 4096);  // + f[i]
        e.L_Extract(t0, &b0_h, &b0_l);
        b2_h = b1_h;
        b2_l = b1_l;
        b1_h = b0_h;
        b1_l = b0_l;
    }

    t0 = e.Mpy_32_16(b1_h, b1_l, x);  // x*b1, not doubled
    t0 = e.L_mac(t0, b2_h, static_cast<Word16>(-32768));
    t0 = e.L_msu(t0, b2_l, 1);
    t0 = e.L_mac(t0, f[n], 2048);  // + f[n]/2

    t0 = e.L_shl(t0, final_shift);  // saturating
    overflow = e.overflow_flag;
    return e.extract_h(t0);
}

Word16 chebyshev_scalar(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                        Word32& overflow) {
    auto magnitude = [](int32_t v) { return v < 0 ? -v : v; };
    // Bounds in units of 2^13: the sum of the magnitudes stays below 2^31.
    // The first step, 2x * two_x + 8192 f[1], stays within 2^29.
    constexpr int32_t kLimit = 1 << 18;
    if (magnitude(two_x) > 4096 || final_shift < 0 || final_shift > 15)
        return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);

    // b = 65536 hi + 2 lo, as L_Extract splits it (the lowest bit dropped).
    auto high = [](int32_t t) { return t >= 0 ? t >> 16 : ~(~t >> 16); };
    auto low = [](int32_t t) { return (t >= 0 ? t >> 1 : ~(~t >> 1)) & 0x7fff; };
    // x*b in Q15 as Mpy_32_16 forms it: 2 hi x + 2 floor(lo x / 2^15), lo >= 0.
    auto times_x = [&](int32_t t) {
        const int32_t p = low(t) * x;
        return 2 * high(t) * x + 2 * (p >= 0 ? p >> 15 : ~(~p >> 15));
    };
    auto split = [&](int32_t t) { return 65536 * high(t) + 2 * low(t); };

    int32_t b2 = 65536 * one_hi;
    int32_t b1 = split(2 * x * two_x + 8192 * f[1]);
    for (int i = 2; i < n; i++) {
        if (16 * magnitude(high(b1)) + 8 * magnitude(high(b2)) + magnitude(f[i]) + 24 >= kLimit)
            return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);
        const int32_t b0 = split(2 * times_x(b1) - b2 + 8192 * f[i]);
        b2 = b1;
        b1 = b0;
    }
    if (8 * magnitude(high(b1)) + 8 * magnitude(high(b2)) + (magnitude(f[n]) + 1) / 2 + 16 >= kLimit)
        return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);
    const int64_t t = static_cast<int64_t>(times_x(b1) - b2 + 4096 * f[n]) * (int64_t{1} << final_shift);

    // The last Mpy_32_16's mult wrote 0; only the final shift can set the flag.
    overflow = t > MAX_32 || t < MIN_32;
    const int32_t saturated = t > MAX_32 ? MAX_32 : t < MIN_32 ? MIN_32 : static_cast<int32_t>(t);
    return static_cast<Word16>(high(saturated));
}

}  // namespace brenvo
