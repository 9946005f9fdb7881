// The filters family: the LP synthesis and inverse filters, the
// fractional-delay interpolation of the past excitation, the second-order
// high-pass section and the bandwidth expansion of an LP filter.
//
// Each entry's reference version is the codec's own statement of the routine
// (common/filter.cpp); the fast portable versions are in filters.cpp, the
// instruction-set versions in x86/filters_<isa>.cpp. Every version gives the
// reference's outputs and leaves the overflow flag as the reference does, on
// every input the entry's contract allows.
#ifndef BRENVO_DSP_FILTERS_H
#define BRENVO_DSP_FILTERS_H

#include <cstdint>
#include <cstring>

#include "level.h"
#include "plain_arith.h"
#include "versions.h"

namespace brenvo {

// Memory of a second-order high-pass section: the outputs y[n-1], y[n-2] in
// split form (31 significant bits) and the inputs x[n-1], x[n-2].
struct HighPassMemory {
    Word16 y2_hi = 0, y2_lo = 0, y1_hi = 0, y1_lo = 0, x0 = 0, x1 = 0;
};

// Syn_filt: y[0..lg-1] = x through 1/A(z) (a: 11 Q12 values) from mem (10
// values, oldest first); mem = the last 10 outputs when update != 0.
// lg <= 90; mem is read whole before y is written, so y may be x and mem may
// lie in the same array. Only ever sets overflow, like the operators it runs,
// so callers can clear the flag and test it after.
using SynFilt = void(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                     Word32& overflow);
// Residu: y[0..lg-1] = x through A(z) (a: 11 Q12 values), x[-10..-1]
// readable, y apart from x[-10..lg-1]. Only ever sets overflow.
using Residu = void(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow);
// Pred_lt_3: exc[0..L_subfr-1] = the past excitation read T0 + frac/3
// back (frac -1..1, T0 >= 10), ascending, each sample stored before the
// next is made: delays shorter than the subframe read the call's own
// outputs, which repeats the excitation periodically. Reads
// exc[-T0-10 .. L_subfr-1]. overflow as its operators leave it.
using PredLt3 = void(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow);
// High_pass: lg samples in place through the section b/a (3 values each)
// from mem, which it updates: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] +
// a1 y[n-1] + a2 y[n-2], the sum shifted left by state_shift to the scale
// kept as the next y[n-1] and only the emitted sample by the further
// output_shift. overflow as its operators leave it.
using HighPass = void(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift, int output_shift,
                      HighPassMemory& mem, Word32& overflow);
// Weight_Az: ap[i] = a[i] gamma^i (the powers rounded one after the other),
// i = 0..m, 1 <= m <= M. Only ever sets overflow.
using WeightAz = void(const Word16* a, Word16 gamma, int m, Word16* ap, Word32& overflow);

// The table (filters.cpp fills it): its entries, in its order.
#define BRENVO_DSP_FILTERS_ENTRIES(X) \
    X(SynFilt, syn_filt) \
    X(Residu, residu) \
    X(PredLt3, pred_lt_3) \
    X(HighPass, high_pass) \
    X(WeightAz, weight_az)
BRENVO_DSP_TABLE(FilterKernels, filters, BRENVO_DSP_FILTERS_ENTRIES);

// ---- Syn_filt ----
// The recursion feeds each rounded output back, so it stays sample by
// sample; the fast versions drop the saturating operators instead. Every
// sum is s = a0 x[i] - sum a[j] y[i-j] with 16-bit outputs fed back, so
// while |a0| max|x| + sum |a[1..10]| * max|y| <= MAX_32 / 2 no product or
// partial sum of the doubled chain saturates and plain arithmetic is exact.
// The outputs are not known in advance: the fast loops check each new
// output against the largest magnitude the bound allows (the cap) and
// finish the call with the exact operators from the first output beyond it.

// 10 memory values, at most 90 outputs, and room for a vector load past the end.
struct SynFiltBuffer {
    Word16 values[M + 90 + 8] = {};
};

// The reference's outputs first..lg-1 into w[M + first..] (common/filter.cpp):
// w[0..M-1] is the memory and w[M..M+first-1] the outputs already made.
void syn_filt_reference_from(const Word16* a, const Word16* x, Word16* w, int first, int lg, Word32& overflow);

struct SynFiltBound {
    bool fast;      // the bound holds for the inputs and the memory
    int32_t cap;    // largest output magnitude that keeps it holding
    int64_t low;    // sums s in [low, low + span) give outputs within the cap,
    uint64_t span;  // without saturation, as (s + 2048) >> 12
};

// The bound of a call whose inputs and memory have the given largest magnitudes.
static inline SynFiltBound syn_filt_bound(const Word16* a, int32_t x_max, int32_t mem_max) {
    int32_t fed = 0;  // sum |a[1..10]| <= 10 * 32768
    for (int j = 1; j <= M; j++) fed += detail::magnitude(a[j]);
    const int64_t head = static_cast<int64_t>(detail::magnitude(a[0])) * x_max;
    if (head > detail::kUndoubledLimit) return {false, 0, 0, 0};  // L_mult doubles every product
    const int64_t room = fed == 0 ? 32768 : (detail::kUndoubledLimit - head) / fed;
    const int32_t cap = static_cast<int32_t>(room < 32768 ? room : 32768);
    if (mem_max > cap) return {false, 0, 0, 0};
    // 16 s (the reference's L_shl(2 s, 3)) leaves 32 bits below -2^27 and
    // rounds with saturation from 0x07fff800 on; (s + 2048) >> 12 stays
    // within the cap from -4096 cap - 2048 up to 4096 (cap + 1) - 2048.
    const int64_t low = -4096 * static_cast<int64_t>(cap) - 2048;
    const int64_t high = 4096 * (static_cast<int64_t>(cap) + 1) - 2048;
    const int64_t fast_low = low > -(int64_t{1} << 27) ? low : -(int64_t{1} << 27);
    const int64_t fast_high = high < 0x07fff800 ? high : 0x07fff800;
    return {true, cap, fast_low, static_cast<uint64_t>(fast_high - fast_low)};
}

// The output of a sum outside the fast range: saturation sets flag, an
// output beyond the cap sets exceeded.
int32_t syn_filt_rare_output(int64_t s, int32_t cap, Word32& flag, bool& exceeded);

// round(L_shl(2 s, 3)) for the plain sum s of a call within its bound.
static inline int32_t syn_filt_output(int64_t s, const SynFiltBound& b, Word32& flag, bool& exceeded) {
#if defined(__GNUC__) || defined(__clang__)
    if (__builtin_expect(static_cast<uint64_t>(s - b.low) < b.span, 1)) {
#else
    if (static_cast<uint64_t>(s - b.low) < b.span) {
#endif
        return static_cast<int32_t>(detail::asr64(s + 2048, 12));
    }
    return syn_filt_rare_output(s, b.cap, flag, exceeded);
}

// Outputs done..lg-1 into w in plain arithmetic while they stay within the
// cap; returns the number of outputs made (one beyond the cap included).
int syn_filt_fast_tail(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg, const SynFiltBound& b,
                       Word32& flag);

// Outputs done..lg-1 with the reference, then y and mem from w (which
// starts with the memory).
void syn_filt_finish(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg, Word32& flag, Word16* y,
                     Word16* mem, int update);

// ---- Residu ----
// Output i is s = sum a[j] x[i-j], j = 0..10, doubled by the operators; with
// sum |a| * max |x[-10..lg-1]| <= MAX_32 / 2 no product or partial sum
// saturates and plain arithmetic (any order, any lane) is exact. Only the
// final shift and rounding can saturate then. Other inputs take the
// reference.

// True when the bound holds for a and the largest magnitude of x[-10..lg-1].
static inline bool residu_bounded(const Word16* a, int32_t x_max) {
    int64_t taps = 0;
    for (int j = 0; j <= M; j++) taps += detail::magnitude(a[j]);
    return taps * x_max <= detail::kUndoubledLimit;
}

// round(L_shl(2 * s, 3)) for the plain sum s of a Q12 filter whose doubled
// chain did not saturate (|s| <= kUndoubledLimit); sets flag when the shift
// or the rounding saturates. 16 s stays inside 32 bits for
// -2^27 <= s < 2^27 and rounds without saturating below 0x07fff800.
static inline Word16 q12_filter_output(int32_t s, Word32& flag) {
    if (static_cast<uint32_t>(s + (1 << 27)) >= 0x07fff800u + (1u << 27)) flag = 1;
    return detail::clamp16(detail::asr(s + 2048, 12));
}

// Outputs first..lg-1 in plain arithmetic (the bound must hold).
void residu_plain(const Word16* a, const Word16* x, Word16* y, int first, int lg, Word32& flag);

// ---- Pred_lt_3 ----
// Output j is the 20-tap filter sum_m w[m] x0[j - 9 + m] (w from inter_3l
// for the phase) of the samples around exc[j - D], D = T0 or T0 + 1. With
// sum |w| <= 59398, no product or partial sum of the doubled chain
// saturates while every sample read has a magnitude up to
// (MAX_32 / 2) / sum |w| (the cap), and plain arithmetic is exact. For
// D < 28 the call reads its own outputs: blocks of outputs then never reach
// past D - 10 outputs, and every output joins the largest magnitude read.
// Calls the fast versions cannot bound (a sample beyond the cap, D < 18,
// a phase outside -1..1) go on with the exact operators.

// The reference's outputs first..L_subfr-1 (common/filter.cpp), from x0 and
// the phase frac as the reference sets them up.
void pred_lt_3_reference_from(Word16* exc, const Word16* x0, Word16 frac, int first, int L_subfr, Word32& overflow);

struct PredLt3Setup {
    bool fast;          // a phase of -1..1 and D >= 18
    Word16 phase;       // the reference's frac after negate (and add): 0, 1 or 2
    const Word16* x0;   // exc - D
    int reach;          // outputs a block may make without reading its own: D - 10
    int32_t cap;        // largest sample magnitude the bound allows
    int32_t largest;    // largest magnitude read so far (history, then outputs)
    const Word16* history;  // the samples before exc that the call reads, for largest
    int history_length;
    Word16 w[20];       // taps on x0[j - 9 .. j + 10]
};

// The taps and the bound of a call; largest is left to the caller (the history).
PredLt3Setup pred_lt_3_setup(const Word16* exc, int T0, int frac, int L_subfr);

// round(2 s) for the plain sum s of an output within the bound (|s| <= 2^30):
// the rounding saturates from 0x3fffc000 on.
static inline Word16 pred_lt_3_output(int32_t s, Word32& flag) {
    if (s >= 0x3fffc000) {
        flag = 1;
        return MAX_16;
    }
    flag = 0;
    return static_cast<Word16>(detail::asr(s + 0x4000, 15));
}

// Outputs first..L_subfr-1, one at a time: plain arithmetic while the
// largest magnitude read stays within the cap, then the exact operators.
// flag: the reference's flag after output first - 1 (it is rewritten per output).
void pred_lt_3_finish(Word16* exc, PredLt3Setup& s, int first, int L_subfr, Word32& flag);

// ---- High_pass ----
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

// One sample of the reference (common/filter.cpp).
Word16 high_pass_reference_sample(Word16 input, const Word16* b, const Word16* a, int state_shift, int output_shift,
                                  HighPassMemory& mem, Word32& overflow);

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

static inline HighPassSection high_pass_section(const Word16* b, const Word16* a, int state_shift, int output_shift) {
    using detail::magnitude;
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

static inline HighPassWindow high_pass_window(const HighPassSection& section, int32_t x_max) {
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
static void high_pass_blocks(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift,
                             int output_shift, HighPassMemory& mem, Word32& overflow, Largest largest, Fir fir) {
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

// ---- Weight_Az ----
// The powers gamma^1 .. gamma^M of the codec's own bandwidth-expansion
// factors, made at compile time exactly as Weight_Az makes them one after the
// other (each the rounding of 2 fac gamma), so a call with one of these
// factors needs no serial chain of products. With gamma > -32768 every power
// fac has |fac| <= |gamma| < 32768, so no L_mult sees -32768 * -32768 and
// 2 x fac stays within -2^31 + 65536 .. 2^31 - 65536: round never saturates
// either. Both only ever set the flag, so the fast versions leave it alone;
// each value is (2 x fac + 32768) >> 16.

struct GammaPowers {
    Word16 gamma;
    alignas(32) Word16 values[16];  // values[i] = gamma^i in Q15 for i = 1..M, the rest 0
};

// For gamma > 0 every power is positive, so >> is the floor the operators take.
static constexpr GammaPowers gamma_powers(Word16 gamma) {
    GammaPowers p{gamma, {}};
    int32_t fac = gamma;
    for (int i = 1; i <= M; i++) {
        p.values[i] = static_cast<Word16>(fac);
        fac = (2 * fac * gamma + 32768) >> 16;
    }
    return p;
}

static_assert(GAMMA1 > 0 && GAMMA1 <= MAX_16 && GAMMA1_PST > 0 && GAMMA2_PST > 0, "positive factors");

// The powers of gamma if it is one of the codec's factors, else nullptr.
static inline const Word16* known_gamma_powers(Word16 gamma) {
    static constexpr GammaPowers kKnown[] = {gamma_powers(static_cast<Word16>(GAMMA1)), gamma_powers(GAMMA1_PST),
                                             gamma_powers(GAMMA2_PST)};
    for (const GammaPowers& p : kKnown)
        if (p.gamma == gamma) return p.values;
    return nullptr;
}

}  // namespace brenvo

#endif
