// Portable versions of the second-order high-pass section.
#include "high_pass.h"

#include "operator_context.h"

namespace brenvo {

namespace {

// One sample with the codec's operators.
Word16 high_pass_exact(Word16 input, const Word16* b, const Word16* a, Word16 state_shift, Word16 output_shift,
                       HighPassMemory& mem, OperatorContext& op) {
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

// 1 when v lies outside the 32-bit range.
inline uint64_t outside(int64_t v) { return (static_cast<uint64_t>(v) + 0x80000000u) >> 32; }

inline int64_t floor_shift(int64_t v, int n) { return v >= 0 ? (v >> n) : ~((~v) >> n); }

}  // namespace

void high_pass_reference(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                         int output_shift, HighPassMemory& mem, Word32& overflow) {
    OperatorContext op(overflow);
    for (int i = 0; i < lg; i++)
        signal[i] = high_pass_exact(signal[i], b, a, static_cast<Word16>(state_shift),
                                    static_cast<Word16>(output_shift), mem, op);
    overflow = op.overflow_flag;
}

void high_pass_scalar(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                      int output_shift, HighPassMemory& mem, Word32& overflow) {
    const bool plain_products = a[1] != MIN_16 && a[2] != MIN_16 && b[0] != MIN_16 && b[1] != MIN_16 &&
                                b[2] != MIN_16;
    if (!plain_products || state_shift < 0 || state_shift > 15 || output_shift < 0 || output_shift > 15)
        return high_pass_reference(signal, lg, b, a, state_shift, output_shift, mem, overflow);

    const int64_t a1 = a[1], a2 = a[2], b0 = b[0], b1 = b[1], b2 = b[2];
    HighPassMemory m = mem;
    Word32 flag = overflow;
    for (int i = 0; i < lg; i++) {
        const int64_t x0 = signal[i], x1 = m.x0, x2 = m.x1;
        // Mpy_32_16(hi, lo, n) = 2 hi n + 2 ((lo n) >> 15); its mults write the flag 0.
        const int64_t p1 = 2 * (m.y1_hi * a1 + floor_shift(m.y1_lo * a1, 15));
        const int64_t p2 = 2 * (m.y2_hi * a2 + floor_shift(m.y2_lo * a2, 15));
        const int64_t s1 = p1 + p2;
        const int64_t s2 = s1 + 2 * x0 * b0;
        const int64_t s3 = s2 + 2 * x1 * b1;
        const int64_t s4 = s3 + 2 * x2 * b2;
        const int64_t state = s4 * (int64_t{1} << state_shift);
        const int64_t scaled = state * (int64_t{1} << output_shift);
        if ((outside(s1) | outside(s2) | outside(s3) | outside(s4) | outside(state) | outside(scaled)) != 0 ||
            scaled > MAX_32 - 32768) {
            // Some operator saturates: this sample again with the operators.
            OperatorContext op(flag);
            signal[i] = high_pass_exact(signal[i], b, a, static_cast<Word16>(state_shift),
                                        static_cast<Word16>(output_shift), m, op);
            flag = op.overflow_flag;
            continue;
        }
        flag = 0;  // the last mult of the sample wrote 0 and nothing after it saturated
        signal[i] = static_cast<Word16>(floor_shift(scaled + 32768, 16));
        m.x1 = m.x0;
        m.x0 = static_cast<Word16>(x0);
        m.y2_hi = m.y1_hi;
        m.y2_lo = m.y1_lo;
        m.y1_hi = static_cast<Word16>(floor_shift(state, 16));
        m.y1_lo = static_cast<Word16>(floor_shift(state, 1) & 0x7fff);
    }
    mem = m;
    overflow = flag;
}

}  // namespace brenvo
