// The second-order pole-zero section of the input and output high-pass
// filters, in every version (see KernelTable::high_pass).
//
// The state y (32 bits) is kept split as hi = y >> 16, lo = (y >> 1) & 0x7fff,
// so Mpy_32_16(hi, lo, a) = 2 ((yh a) >> 15) with yh = hi * 32768 + lo, and a
// sample is L_tmp = 2 S with
//     S = ((yh1 a1) >> 15) + ((yh2 a2) >> 15) + x0 b0 + x1 b1 + x2 b2.
// The fast versions take the x terms (the FIR part) ahead of the recursion
// and run S in plain arithmetic. Sums of magnitudes bound every partial sum
// of the operators: with X the largest input magnitude of a block, no
// operator before the shifts saturates while |yh1|, |yh2| <= H,
//     H (|a1| + |a2|) / 16384 + 4 + 2 X (|b0| + |b1| + |b2|) <= MAX_32.
// One compare per sample keeps S in a window where the shifts and the
// rounding do not saturate either and the next yh (S << state_shift) stays
// within H. A sample outside it is made with the operators; the fast loop
// picks up again once both states are back within H. A coefficient of -32768
// (whose product with -32768 saturates alone) or a pair of shifts other than
// the encoder's (3, 0) and the decoder's (2, 1) sends the whole call to the
// reference; the fast loop is compiled for those two pairs.
#ifndef BRENVO_HIGH_PASS_H
#define BRENVO_HIGH_PASS_H

#include <cstdint>
#include <cstring>

#include "g729a_types.h"
#include "kernels.h"
#include "shared_filters.h"

namespace brenvo {



void high_pass_reference(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                         int output_shift, HighPassMemory& mem, Word32& overflow);
void high_pass_scalar(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                      int output_shift, HighPassMemory& mem, Word32& overflow);
void high_pass_sse2(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                    int output_shift, HighPassMemory& mem, Word32& overflow);
void high_pass_avx2(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                    int output_shift, HighPassMemory& mem, Word32& overflow);

// Samples per block of the fast versions (a frame).
constexpr int kHighPassBlock = 80;

// What the fast versions need of a call's coefficients and shifts.
struct HighPassSection {
    bool fast;           // no coefficient of -32768, shifts (3, 0) or (2, 1)
    int64_t a1, a2;
    int64_t b_sum;       // |b0| + |b1| + |b2|
    int64_t a_sum;       // |a1| + |a2|
    int state_shift;
    int output_shift;
};

inline HighPassSection high_pass_section(const Word16* b, const Word16* a, int state_shift, int output_shift) {
    HighPassSection s{};
    s.fast = a[1] != MIN_16 && a[2] != MIN_16 && b[0] != MIN_16 && b[1] != MIN_16 && b[2] != MIN_16 &&
             ((state_shift == 3 && output_shift == 0) || (state_shift == 2 && output_shift == 1));
    s.a1 = a[1];
    s.a2 = a[2];
    s.b_sum = magnitude(b[0]) + magnitude(b[1]) + magnitude(b[2]);
    s.a_sum = magnitude(a[1]) + magnitude(a[2]);
    s.state_shift = state_shift;
    s.output_shift = output_shift;
    return s;
}

// in[0..n+1] of a block of n samples (see high_pass_block).
void high_pass_block_input(Word16* in, const Word16* signal, int n, const HighPassMemory& mem);

// True when x_max leaves room for the fast loop.
static inline bool high_pass_block_fits(const HighPassSection& section, int32_t x_max) {
    return section.fast && 2 * int64_t{x_max} * section.b_sum + 4 <= MAX_32;
}

// A block's fast window: h the largest |yh| of a fast sample's states (-1
// when none qualifies, so the fast loop never runs), and the sums S that may
// run fast, [low, low + span]. low is within [-2^27, 0].
struct HighPassWindow {
    int64_t h;
    int64_t low;
    uint64_t span;
};

inline HighPassWindow high_pass_window(const HighPassSection& section, int32_t x_max) {
    HighPassWindow w{-1, 0, 0};
    if (!high_pass_block_fits(section, x_max)) return w;
    const int64_t room = MAX_32 - 4 - 2 * int64_t{x_max} * section.b_sum;
    w.h = section.a_sum == 0 ? (int64_t{1} << 31) : room * 16384 / section.a_sum;
    // The window on S: 2 S << K - 1 within [MIN_32, MAX_32 - 32768] (no shift
    // or rounding saturates) and |S << state_shift| <= H (the next sample's states).
    const int k = section.state_shift + section.output_shift + 1;
    const int64_t h_s = w.h >> section.state_shift;
    const int64_t shifts_low = -(int64_t{1} << (31 - k)), shifts_high = (MAX_32 - 32768) >> k;
    w.low = shifts_low > -h_s ? shifts_low : -h_s;
    const int64_t high = shifts_high < h_s ? shifts_high : h_s;
    w.span = high < w.low ? 0 : static_cast<uint64_t>(high - w.low);
    return w;
}

// One block of n <= kHighPassBlock samples: in[k + 2] is input k and in[0],
// in[1] are mem.x1, mem.x0; fir[k] = in[k + 2] b0 + in[k + 1] b1 + in[k] b2
// - window.low (the window's bias; it fits 32 bits as |FIR| <= 2^30; made
// only when window.h >= 0, else fir is not read). Writes the outputs to
// signal[0..n-1] and updates mem and flag as the operators would.
void high_pass_block(Word16* signal, int n, const Word16* in, const int32_t* fir, const HighPassWindow& window,
                     const Word16* b, const Word16* a, const HighPassSection& section, HighPassMemory& mem,
                     Word32& flag);

// The fast versions' driver, a block of kHighPassBlock samples at a time:
// largest(in, n + 2) gives the block's largest input magnitude and, when the
// window lets the fast loop run, fir(in, n, bias, out) makes out[0..n-1] as
// high_pass_block wants them; Pad zeroed samples follow in[n + 1] for steps
// that run past n, and out has Pad spare values.
template <int Pad, class Largest, class Fir>
void high_pass_blocks(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift, int output_shift,
                      HighPassMemory& mem, Word32& overflow, Largest largest, Fir fir) {
    const HighPassSection section = high_pass_section(b, a, state_shift, output_shift);
    if (!section.fast) return high_pass_reference(signal, lg, b, a, state_shift, output_shift, mem, overflow);
    Word32 flag = overflow;
    for (int start = 0; start < lg; start += kHighPassBlock) {
        const int n = lg - start < kHighPassBlock ? lg - start : kHighPassBlock;
        Word16 in[kHighPassBlock + 2 + Pad];
        alignas(32) int32_t out[kHighPassBlock + Pad];
        high_pass_block_input(in, signal + start, n, mem);
        const HighPassWindow window = high_pass_window(section, largest(in, n + 2));
        if (window.h >= 0) {
            std::memset(in + n + 2, 0, sizeof(Word16) * Pad);
            fir(in, n, static_cast<int32_t>(-window.low), out);
        }
        high_pass_block(signal + start, n, in, out, window, b, a, section, mem, flag);
    }
    overflow = flag;
}

}  // namespace brenvo

#endif
