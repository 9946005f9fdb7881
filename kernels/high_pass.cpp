// Portable versions of the second-order high-pass section.
#include "high_pass.h"

#include <cstring>

#include "operator_context.h"
#include "shared_filters.h"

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

inline int64_t floor_shift(int64_t v, int n) { return v >= 0 ? (v >> n) : ~((~v) >> n); }

inline int64_t magnitude64(int64_t v) { return v < 0 ? -v : v; }

// yh = hi * 32768 + lo = y >> 1 for a split state.
inline int64_t joined(Word16 hi, Word16 lo) { return static_cast<int64_t>(hi) * 32768 + lo; }

inline void split(int64_t yh, Word16& hi, Word16& lo) {
    hi = static_cast<Word16>(floor_shift(yh, 15));
    lo = static_cast<Word16>(yh & 0x7fff);
}

}  // namespace

void high_pass_reference(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                         int output_shift, HighPassMemory& mem, Word32& overflow) {
    OperatorContext op(overflow);
    for (int i = 0; i < lg; i++)
        signal[i] = high_pass_exact(signal[i], b, a, static_cast<Word16>(state_shift),
                                    static_cast<Word16>(output_shift), mem, op);
    overflow = op.overflow_flag;
}

HighPassSection high_pass_section(const Word16* b, const Word16* a, int state_shift, int output_shift) {
    HighPassSection s{};
    s.fast = a[1] != MIN_16 && a[2] != MIN_16 && b[0] != MIN_16 && b[1] != MIN_16 && b[2] != MIN_16 &&
             state_shift >= 0 && state_shift <= 15 && output_shift >= 0 && output_shift <= 15;
    s.a1 = a[1];
    s.a2 = a[2];
    s.b_sum = magnitude(b[0]) + magnitude(b[1]) + magnitude(b[2]);
    s.a_sum = magnitude(a[1]) + magnitude(a[2]);
    s.state_shift = state_shift;
    s.output_shift = output_shift;
    return s;
}

void high_pass_block_input(Word16* in, const Word16* signal, int n, const HighPassMemory& mem) {
    in[0] = mem.x1;
    in[1] = mem.x0;
    std::memcpy(in + 2, signal, sizeof(Word16) * static_cast<size_t>(n));
}

void high_pass_block(Word16* signal, int n, const Word16* in, const int32_t* fir, int32_t x_max,
                     const Word16* b, const Word16* a, const HighPassSection& section, HighPassMemory& mem,
                     Word32& flag) {
    // H: the largest |yh| of a fast sample's states; -1 when none qualifies.
    int64_t h = -1;
    if (high_pass_block_fits(section, x_max)) {
        const int64_t room = MAX_32 - 4 - 2 * x_max * section.b_sum;
        h = section.a_sum == 0 ? (int64_t{1} << 31) : room * 16384 / section.a_sum;
    }
    // The window on S: 2 S << (state_shift + output_shift) within
    // [MIN_32, MAX_32 - 32768] (no shift or rounding saturates) and
    // |S << state_shift| <= H (the next sample's states).
    const int ss = section.state_shift, k = section.state_shift + section.output_shift + 1;
    const int64_t h_s = h < 0 ? -1 : (h >> ss);
    const int64_t shifts_low = -(int64_t{1} << (31 - k)), shifts_high = (MAX_32 - 32768) >> k;
    const int64_t low = shifts_low > -h_s ? shifts_low : -h_s;
    const int64_t high = shifts_high < h_s ? shifts_high : h_s;
    const uint64_t span = static_cast<uint64_t>(high - low);  // unused when h < 0
    const int64_t a1 = section.a1, a2 = section.a2;

    int i = 0;
    while (i < n) {
        int64_t yh1 = joined(mem.y1_hi, mem.y1_lo), yh2 = joined(mem.y2_hi, mem.y2_lo);
        if (magnitude64(yh1) <= h && magnitude64(yh2) <= h) {
            const int start = i;
            for (; i < n; i++) {
                const int64_t s = floor_shift(yh1 * a1, 15) + floor_shift(yh2 * a2, 15) + fir[i];
                if (static_cast<uint64_t>(s - low) > span) break;
                signal[i] = static_cast<Word16>(floor_shift(s * (int64_t{1} << k) + 32768, 16));
                yh2 = yh1;
                yh1 = s * (int64_t{1} << ss);
            }
            if (i > start) {
                flag = 0;  // a fast sample's last mult writes 0 and nothing after it saturates
                mem.x1 = in[i];
                mem.x0 = in[i + 1];
                if (i - start >= 2) {
                    split(yh2, mem.y2_hi, mem.y2_lo);
                } else {
                    mem.y2_hi = mem.y1_hi;
                    mem.y2_lo = mem.y1_lo;
                }
                split(yh1, mem.y1_hi, mem.y1_lo);
            }
            if (i == n) break;
        }
        OperatorContext op(flag);
        signal[i] = high_pass_exact(in[i + 2], b, a, static_cast<Word16>(section.state_shift),
                                    static_cast<Word16>(section.output_shift), mem, op);
        flag = op.overflow_flag;
        i++;
    }
}

void high_pass_scalar(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                      int output_shift, HighPassMemory& mem, Word32& overflow) {
    const HighPassSection section = high_pass_section(b, a, state_shift, output_shift);
    if (!section.fast) return high_pass_reference(signal, lg, b, a, state_shift, output_shift, mem, overflow);
    Word32 flag = overflow;
    for (int start = 0; start < lg; start += kHighPassBlock) {
        const int n = lg - start < kHighPassBlock ? lg - start : kHighPassBlock;
        Word16 in[kHighPassBlock + 2];
        int32_t fir[kHighPassBlock];
        high_pass_block_input(in, signal + start, n, mem);
        int32_t x_max = 0;
        for (int k = 0; k < n + 2; k++) x_max = x_max > magnitude(in[k]) ? x_max : magnitude(in[k]);
        if (high_pass_block_fits(section, x_max))
            for (int k = 0; k < n; k++) fir[k] = in[k + 2] * b[0] + in[k + 1] * b[1] + in[k] * b[2];
        high_pass_block(signal + start, n, in, fir, x_max, b, a, section, mem, flag);
    }
    overflow = flag;
}

}  // namespace brenvo
