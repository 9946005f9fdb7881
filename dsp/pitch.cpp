// The pitch family's fast portable versions, the parts the instruction-set
// versions share, and the family's init.
#include "pitch.h"

#include <initializer_list>

#include "operators.h"
#include "rare_path.h"

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

// ---- The multiply-accumulate chain ----

Word32 mac_chain_scalar(Word32 acc, const Word16* x, const Word16* y, int n, Word32& overflow) {
    return mac_chain_finish(MacChainSums{}, 0, acc, x, y, n, overflow);
}

// ---- Pitch_ol_fast ----

namespace {

constexpr int OL_HALF = (PIT_MAX + 1 + L_FRAME) / 2;  // samples of each parity in the fast search

// Four delays a pass share the loads of x; N is n when known at compile time
// (the codec's 40 terms), else 0.
template <int N>
void correlations_by_4(const Word16* x, const Word16* y, int n, int count, Word32* out) {
    if (N != 0) n = N;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        Word32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        const Word16* yk = y - k;
        for (int i = 0; i < n; i++) {
            const Word32 xi = x[i];
            s0 += xi * yk[i];
            s1 += xi * yk[i - 1];
            s2 += xi * yk[i - 2];
            s3 += xi * yk[i - 3];
        }
        out[k] = s0;
        out[k + 1] = s1;
        out[k + 2] = s2;
        out[k + 3] = s3;
    }
    for (; k < count; k++) {
        Word32 s = 0;
        for (int i = 0; i < n; i++) s += x[i] * y[i - k];
        out[k] = s;
    }
}

void correlations_scalar(const Word16* x, const Word16* y, int n, int count, Word32* out) {
    if (n == L_FRAME / 2)
        correlations_by_4<L_FRAME / 2>(x, y, n, count, out);
    else
        correlations_by_4<0>(x, y, n, count, out);
}

}  // namespace

Word16 pitch_ol_scalar(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    static constexpr OlKernels portable{correlations_scalar, pitch_ol_split_portable, pitch_ol_energy_portable,
                                          pitch_ol_first_max_portable};
    return pitch_ol_with(portable, signal, pit_max, L_frame, overflow);
}

void pitch_ol_split_portable(const Word16* signal, Word16* even, Word16* odd) {
    for (int m = 0; m < OL_HALF; m++) {
        if (m > 0) even[m] = signal[2 * m - 144];
        odd[m] = signal[2 * m - 143];
    }
}

int64_t pitch_ol_energy_portable(const Word16* v, int n) {
    int64_t e = 0;
    for (int i = 0; i < n; i++) e += v[i] * v[i];
    return e;
}

int pitch_ol_first_max_portable(const Word32* v, int n) {
    int best = 0;
    for (int i = 1; i < n; i++)
        if (v[i] > v[best]) best = i;
    return best;
}

Word16 pitch_ol_with(const OlKernels& isa, const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    if (pit_max != PIT_MAX || L_frame != L_FRAME) return pitch_ol_reference(signal, pit_max, L_frame, overflow);
    constexpr int kHalf = OL_HALF;        // 112 samples of each parity
    constexpr int kTerms = L_FRAME / 2;   // 40 products per correlation
    constexpr int kFrame = kHalf - kTerms;  // even[72]: sample 0

    // The signal split by parity: even[m] is sample 2m - 144 (even[0] and the
    // pad before it are 0, read only by correlations whose results are not
    // kept), odd[m] sample 2m - 143.
    Word16 even_store[1 + kHalf], odd[kHalf];
    Word16* even = even_store + 1;
    even[-1] = even[0] = 0;
    isa.split(signal, even, odd);

    // Overflow test of the decimated energy (the odd samples): its chain only
    // grows, so it saturates exactly when the plain sum passes MAX_32.
    const int64_t decimated = isa.energy(odd, kHalf);
    int64_t odd_all = decimated;
    auto scale = [&](auto f) {
        for (int m = 0; m < kHalf; m++) {
            even[m] = f(even[m]);
            odd[m] = f(odd[m]);
        }
        odd_all = isa.energy(odd, kHalf);
    };
    if (2 * decimated > MAX_32) {
        BRENVO_RARE_PATH(PitchOlOverflow);
        scale([](Word16 x) { return static_cast<Word16>(detail::asr(x, 3)); });
    } else if (2 * decimated < 1048576L) {  // below 2^20
        BRENVO_RARE_PATH(PitchOlQuiet);
        scale([](Word16 x) { return static_cast<Word16>(x > 4095 ? MAX_16 : x < -4096 ? MIN_16 : x * 8); });
    }

    const int64_t frame = isa.energy(even + kFrame, kTerms);
    const int64_t even_all = isa.energy(even, kHalf);
    const int64_t most = even_all > odd_all ? even_all : odd_all;
    if (frame > MAX_32 || most > MAX_32 ||
        static_cast<uint64_t>(frame) * static_cast<uint64_t>(most) > (uint64_t{1} << 60) - (uint64_t{1} << 30))
        return pitch_ol_reference(signal, pit_max, L_frame, overflow);

    // The delay d reads even[kFrame - d/2 ..] for even d, odd[(143 - d)/2 ..] for odd d.
    auto lagged = [&](int d) { return d % 2 == 0 ? even + kFrame - d / 2 : odd + (PIT_MAX - d) / 2; };
    Word32 even_corr[62], odd_corr[30];  // delays 20, 22, .., 142 and 21, 23, .., 79
    const Word16* x = even + kFrame;
    isa.correlations(x, lagged(20), kTerms, 62, even_corr);
    isa.correlations(x, lagged(21), kTerms, 30, odd_corr);
    // The delay of the largest correlation, of equal ones the smaller delay;
    // even delays from even_corr[e ..], odd ones from odd_corr[o ..], n of each.
    // The correlations are doubled below: the order is the same.
    auto search = [&](int first, int e, int o, int n, Word32* best) {
        const int ie = e + isa.first_max(even_corr + e, n);
        if (o < 0) {
            *best = 2 * even_corr[ie];
            return first + 2 * (ie - e);
        }
        const int io = o + isa.first_max(odd_corr + o, n);
        const bool odd_wins = odd_corr[io] > even_corr[ie] || (odd_corr[io] == even_corr[ie] && io < ie);
        *best = 2 * (odd_wins ? odd_corr[io] : even_corr[ie]);
        return odd_wins ? first + 1 + 2 * (io - o) : first + 2 * (ie - e);
    };
    auto corr = [&](int d) {
        Word32 c;
        if (d < 80 && d % 2 != 0) return 2 * odd_corr[(d - 21) / 2];
        isa.correlations(x, lagged(d), kTerms, 1, &c);
        return 2 * c;
    };
    Operators op(overflow);
    // The energy chain at the best delay starts at 1 and only grows.
    auto normalise = [&](Word32 m, Word16 T) {
        const int64_t e = 1 + 2 * isa.energy(lagged(T), kTerms);
        return pitch_ol_normalised(op, m, e > MAX_32 ? MAX_32 : static_cast<Word32>(e));
    };

    Word32 max;
    const Word16 T1 = static_cast<Word16>(search(20, 0, 0, 10, &max));  // delays 20..39
    const Word16 max1 = normalise(max, T1);
    const Word16 T2 = static_cast<Word16>(search(40, 10, 10, 20, &max));  // 40..79
    const Word16 max2 = normalise(max, T2);
    const int t = search(80, 30, -1, 32, &max);  // even delays 80..142
    Word16 T3 = static_cast<Word16>(t);
    for (int d : {t + 1, t - 1}) {
        const Word32 c = corr(d);
        if (c > max) {
            max = c;
            T3 = static_cast<Word16>(d);
        }
    }
    const Word16 max3 = normalise(max, T3);

    const Word16 T = pitch_ol_decide(op, T1, max1, T2, max2, T3, max3);
    overflow = op.overflow_flag;
    return T;
}

// ---- Pitch_fr3_fast's integer delay ----

// Plain sums under products_bound for dn and every sample the delays read.
Word16 pitch_search_scalar(const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32& overflow) {
    if (t_max < t_min) return t_min;
    int64_t e_dn = 0, e_exc = 0;
    for (int i = 0; i < L_SUBFR; i++) e_dn += static_cast<int32_t>(dn[i]) * dn[i];
    for (int i = -t_max; i < L_SUBFR - t_min; i++) e_exc += static_cast<int32_t>(exc[i]) * exc[i];
    if (!detail::products_bound(e_dn, e_exc)) return pitch_search_reference(dn, exc, t_min, t_max, overflow);
    int32_t corr[PIT_MAX + 1];
    for (int t = t_min; t <= t_max; t++) {
        int32_t s = 0;
        for (int i = 0; i < L_SUBFR; i++) s += dn[i] * exc[i - t];
        corr[t - t_min] = 2 * s;
    }
    return pitch_choice(corr, t_min, t_max, overflow);
}

// ---- The family's versions per level ----

void init_pitch(PitchKernels& t, KernelLevel level) {
    BRENVO_DSP_PITCH_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, sse2, t.mac_chain, mac_chain_sse2);
    BRENVO_DSP_USE(level, avx2, t.mac_chain, mac_chain_avx2);
    BRENVO_DSP_USE(level, avx2, t.pitch_ol, pitch_ol_avx2);
    BRENVO_DSP_USE(level, avx2, t.pitch_search, pitch_search_avx2);
    BRENVO_DSP_USE(level, neon, t.mac_chain, mac_chain_neon);
    BRENVO_DSP_USE(level, neon, t.pitch_ol, pitch_ol_neon);
}

#if defined(BRENVO_DSP_CHECK)
void check_pitch(PitchKernels& t, const PitchKernels& reference) {
    using dsp_check::Regions;
    BRENVO_DSP_CHECK_ENTRY(t, reference, mac_chain, [](Regions& r, Word32, const Word16* x, const Word16* y, int n, Word32&) {
        r.in(x, n);
        r.in(y, n);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, pitch_ol, [](Regions& r, const Word16* signal, Word16 pit_max, Word16 L_frame, Word32&) {
        r.in(signal - pit_max, pit_max + L_frame);
    });
    BRENVO_DSP_CHECK_ENTRY(t, reference, pitch_search,
                           [](Regions& r, const Word16* dn, const Word16* exc, Word16 t_min, Word16 t_max, Word32&) {
                               r.in(dn, L_SUBFR);
                               r.in(exc - t_max, L_SUBFR - t_min + t_max);
                           });
}
#endif

}  // namespace brenvo
