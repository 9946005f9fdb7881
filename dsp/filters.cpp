// The filters family's fast portable versions, the parts the instruction-set
// versions share, and the family's init.
#include "filters.h"

#include <cstring>

#include "tab_ld8a.h"

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

using detail::largest_magnitude;
using detail::magnitude;

// ---- Syn_filt ----

namespace {

// mem is read whole before y is written, so y may be x and mem may lie in the same array.
void copy_out(const Word16* w, Word16* y, int lg, Word16* mem, int update) {
    if (lg > 0) std::memcpy(y, w + M, sizeof(Word16) * static_cast<size_t>(lg));
    if (update != 0) std::memcpy(mem, w + lg, sizeof(Word16) * M);  // y[lg - 10..lg - 1]
}

}  // namespace

int32_t syn_filt_rare_output(int64_t s, int32_t cap, Word32& flag, bool& exceeded) {
    int32_t v;
    if (s < -(int64_t{1} << 27) || s >= 0x07fff800) {
        flag = 1;
        v = s < 0 ? MIN_16 : MAX_16;
    } else {
        v = detail::asr(static_cast<int32_t>(s) + 2048, 12);
    }
    if (magnitude(v) > cap) exceeded = true;
    return v;
}

int syn_filt_fast_tail(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg, const SynFiltBound& b,
                       Word32& flag) {
    const int32_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7],
                  a8 = a[8], a9 = a[9], a10 = a[10];
    bool exceeded = false;
    while (done < lg && !exceeded) {
        const Word16* p = w.values + done;  // p[M - j] is y[i - j]
        const int32_t s = a0 * x[done] - a1 * p[9] - a2 * p[8] - a3 * p[7] - a4 * p[6] - a5 * p[5] -
                          a6 * p[4] - a7 * p[3] - a8 * p[2] - a9 * p[1] - a10 * p[0];
        w.values[M + done++] = static_cast<Word16>(syn_filt_output(s, b, flag, exceeded));
    }
    return done;
}

void syn_filt_finish(const Word16* a, const Word16* x, SynFiltBuffer& w, int done, int lg, Word32& flag, Word16* y,
                     Word16* mem, int update) {
    if (done < lg) syn_filt_reference_from(a, x, w.values, done, lg, flag);
    copy_out(w.values, y, lg, mem, update);
}

void syn_filt_scalar(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                     Word32& overflow) {
    SynFiltBuffer w;
    std::memcpy(w.values, mem, sizeof(Word16) * M);
    Word32 flag = overflow;
    const SynFiltBound bound = syn_filt_bound(a, largest_magnitude(x, lg), largest_magnitude(mem, M));
    const int done = bound.fast ? syn_filt_fast_tail(a, x, w, 0, lg, bound, flag) : 0;
    syn_filt_finish(a, x, w, done, lg, flag, y, mem, update);
    overflow = flag;
}

// ---- Residu ----

void residu_plain(const Word16* a, const Word16* x, Word16* y, int first, int lg, Word32& flag) {
    // The taps in locals and the sum written out: the compiler's own
    // vectorisation of an 11-term loop costs about three times as much.
    const int32_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7],
                  a8 = a[8], a9 = a[9], a10 = a[10];
    for (int i = first; i < lg; i++) {
        const Word16* p = x + (i - M);  // p[M - j] is x[i - j]
        const int32_t s = a0 * p[10] + a1 * p[9] + a2 * p[8] + a3 * p[7] + a4 * p[6] + a5 * p[5] + a6 * p[4] +
                          a7 * p[3] + a8 * p[2] + a9 * p[1] + a10 * p[0];
        y[i] = q12_filter_output(s, flag);
    }
}

void residu_scalar(const Word16* a, const Word16* x, Word16* y, int lg, Word32& overflow) {
    if (!residu_bounded(a, largest_magnitude(x - M, lg + M))) return residu_reference(a, x, y, lg, overflow);
    residu_plain(a, x, y, 0, lg, overflow);
}

// ---- Pred_lt_3 ----

PredLt3Setup pred_lt_3_setup(const Word16* exc, int T0, int frac, int L_subfr) {
    PredLt3Setup s{};
    if (frac < -1 || frac > 1) return s;
    const int phase = frac == 1 ? 2 : -frac;  // the reference's frac after negate (and add)
    const int D = T0 + (frac == 1 ? 1 : 0);
    if (D < 18) return s;
    s.fast = true;
    s.phase = static_cast<Word16>(phase);
    s.x0 = exc - D;
    s.reach = D - 10;
    int32_t taps = 0;
    for (int i = 0; i < 10; i++) {
        s.w[9 - i] = inter_3l[phase + 3 * i];         // on x0[j - i]
        s.w[10 + i] = inter_3l[3 - phase + 3 * i];    // on x0[j + 1 + i]
        taps += magnitude(s.w[9 - i]) + magnitude(s.w[10 + i]);
    }
    s.cap = static_cast<int32_t>(detail::kUndoubledLimit / taps);
    // The history read: exc[-D-9 .. -1], or less when the call ends before it.
    const int last = L_subfr - 1 - D + 10 < -1 ? L_subfr - 1 - D + 10 : -1;
    s.history = exc - D - 9;
    s.history_length = last + D + 10;
    return s;
}

void pred_lt_3_finish(Word16* exc, PredLt3Setup& s, int first, int L_subfr, Word32& flag) {
    // The taps widened once, the sum written out and the running values in
    // locals: the compiler's own vectorisation of the 20-term loop, with
    // the largest magnitude and the flag kept in memory, costs about twice as much.
    int32_t w[20];
    for (int m = 0; m < 20; m++) w[m] = s.w[m];
    const Word16* x0 = s.x0;
    const int32_t cap = s.cap;
    int32_t largest = s.largest;
    Word32 f = flag;
    int j = first;
    for (; j < L_subfr && largest <= cap; j++) {
        const Word16* p = x0 + (j - 9);
        const int32_t sum = w[0] * p[0] + w[1] * p[1] + w[2] * p[2] + w[3] * p[3] + w[4] * p[4] + w[5] * p[5] +
                            w[6] * p[6] + w[7] * p[7] + w[8] * p[8] + w[9] * p[9] + w[10] * p[10] +
                            w[11] * p[11] + w[12] * p[12] + w[13] * p[13] + w[14] * p[14] + w[15] * p[15] +
                            w[16] * p[16] + w[17] * p[17] + w[18] * p[18] + w[19] * p[19];
        exc[j] = pred_lt_3_output(sum, f);
        largest = largest > magnitude(exc[j]) ? largest : magnitude(exc[j]);
    }
    s.largest = largest;
    if (j < L_subfr) pred_lt_3_reference_from(exc, x0, s.phase, j, L_subfr, f);
    flag = f;
}

void pred_lt_3_scalar(Word16* exc, int T0, int frac, int L_subfr, Word32& overflow) {
    PredLt3Setup s = pred_lt_3_setup(exc, T0, frac, L_subfr);
    if (!s.fast) return pred_lt_3_reference(exc, T0, frac, L_subfr, overflow);
    s.largest = largest_magnitude(s.history, s.history_length);
    Word32 flag = frac == 1 ? 0 : overflow;  // the reference's add writes the flag for this phase
    pred_lt_3_finish(exc, s, 0, L_subfr, flag);
    overflow = flag;
}

// ---- High_pass ----

void high_pass_block_input(Word16* in, const Word16* signal, int n, const HighPassMemory& mem) {
    in[0] = mem.x1;
    in[1] = mem.x0;
    if (n == kHighPassBlock)  // a fixed size: the compiler copies it inline, with no library call
        std::memcpy(in + 2, signal, sizeof(Word16) * kHighPassBlock);
    else
        std::memcpy(in + 2, signal, sizeof(Word16) * static_cast<size_t>(n));
}

namespace {

// yh = hi * 32768 + lo = y >> 1 for a split state.
inline int64_t joined(Word16 hi, Word16 lo) { return static_cast<int64_t>(hi) * 32768 + lo; }

inline void split(int64_t yh, Word16& hi, Word16& lo) {
    hi = static_cast<Word16>(detail::asr64(yh, 15));
    lo = static_cast<Word16>(yh & 0x7fff);
}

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
        if (magnitude(yh1) <= h && magnitude(yh2) <= h) {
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
        signal[i] = high_pass_reference_sample(in[i + 2], b, a, SS, K - SS - 1, mem, flag);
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

void high_pass_scalar(Word16* signal, int lg, const Word16* b, const Word16* a, int state_shift, int output_shift,
                      HighPassMemory& mem, Word32& overflow) {
    const auto fir = [b](const Word16* in, int n, int32_t bias, int32_t* out) {
        for (int k = 0; k < n; k++) out[k] = in[k + 2] * b[0] + in[k + 1] * b[1] + in[k] * b[2] + bias;
    };
    high_pass_blocks<0>(signal, lg, b, a, state_shift, output_shift, mem, overflow, largest_magnitude, fir);
}

// ---- Weight_Az ----

void weight_az_scalar(const Word16* a, Word16 gamma, int m, Word16* ap, Word32& overflow) {
    if (gamma == MIN_16) {
        weight_az_reference(a, gamma, m, ap, overflow);
        return;
    }
    const auto rounded = [](int32_t x, int32_t y) { return static_cast<Word16>(detail::asr(2 * x * y + 32768, 16)); };
    ap[0] = a[0];
    if (const Word16* powers = known_gamma_powers(gamma); powers != nullptr && m >= 1 && m <= M) {
        for (int i = 1; i <= m; i++) ap[i] = rounded(a[i], powers[i]);
        return;
    }
    int32_t fac = gamma;
    for (int i = 1; i < m; i++) {
        ap[i] = rounded(a[i], fac);
        fac = rounded(fac, gamma);
    }
    ap[m] = rounded(a[m], fac);
}

// ---- The family's versions per level ----

void init_filters(FilterKernels& t, KernelLevel level) {
    BRENVO_DSP_FILTERS_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, sse2, t.syn_filt, syn_filt_sse2);
    BRENVO_DSP_USE(level, sse2, t.residu, residu_sse2);
    BRENVO_DSP_USE(level, sse2, t.pred_lt_3, pred_lt_3_sse2);
    BRENVO_DSP_USE(level, sse2, t.high_pass, high_pass_sse2);
    BRENVO_DSP_USE(level, avx2, t.syn_filt, syn_filt_avx2);
    BRENVO_DSP_USE(level, avx2, t.residu, residu_avx2);
    BRENVO_DSP_USE(level, avx2, t.pred_lt_3, pred_lt_3_avx2);
    BRENVO_DSP_USE(level, avx2, t.high_pass, high_pass_avx2);
    BRENVO_DSP_USE(level, avx2, t.weight_az, weight_az_avx2);
}

#if defined(BRENVO_DSP_CHECK)
void check_filters(FilterKernels& t, const FilterKernels& reference) {
    using dsp_check::Regions;
    BRENVO_DSP_CHECK_ENTRY(t, reference, syn_filt,
                           [](Regions& r, const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, int update,
                              Word32&) {
                               r.in(a, MP1);
                               r.in(x, lg);
                               r.out(y, lg);
                               if (update != 0)
                                   r.out(mem, M);
                               else
                                   r.in(mem, M);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, residu, [](Regions& r, const Word16* a, const Word16* x, Word16* y, int lg, Word32&) {
        r.in(a, MP1);
        r.in(x - M, lg + M);
        r.out(y, lg);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, pred_lt_3, [](Regions& r, Word16* exc, int T0, int, int L_subfr, Word32&) {
        // Reads exc[-T0-10 .. L_subfr-T0+9], writes exc[0 .. L_subfr-1].
        const int end = L_subfr > L_subfr - T0 + 10 ? L_subfr : L_subfr - T0 + 10;
        r.out(exc - T0 - 10, end + T0 + 10);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, high_pass,
                           [](Regions& r, Word16* signal, int lg, const Word16* b, const Word16* a, int, int,
                              HighPassMemory& mem, Word32&) {
                               r.out(signal, lg);
                               r.in(b, 3);
                               r.in(a, 3);
                               r.out(&mem, 1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, weight_az, [](Regions& r, const Word16* a, Word16, int m, Word16* ap, Word32&) {
        r.in(a, m + 1);
        r.out(ap, m + 1);
    });
}
#endif

}  // namespace brenvo
