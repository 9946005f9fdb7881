// Portable versions of the open-loop pitch search, and the fast search that
// every instruction set shares.
#include "pitch_ol.h"

#include <initializer_list>

#include "operators.h"
#include "rare_path.h"

namespace brenvo {

namespace {

constexpr int OL_BUF = PIT_MAX + L_FRAME;  // largest pit_max + L_frame accepted
constexpr int OL_HALF = (PIT_MAX + 1 + L_FRAME) / 2;  // samples of each parity in the fast search

// Section maximum times 1/sqrt(energy at its delay).
Word16 normalised(Operators& op, Word32 max, Word32 ener) {
    Word16 max_h, max_l, ener_h, ener_l;
    ener = op.Inv_sqrt(ener);
    op.L_Extract(max, &max_h, &max_l);
    op.L_Extract(ener, &ener_h, &ener_l);
    return op.extract_l(op.Mpy_32(max_h, max_l, ener_h, ener_l));
}

// The delay of the three sections' normalised maxima. Its last operator, a
// sub, writes the flag.
Word16 decide(Operators& op, Word16 T1, Word16 max1, Word16 T2, Word16 max2, Word16 T3, Word16 max3) {
    Word16 i, j;

    // Favour a shorter delay whose multiple is the longer one.
    i = op.sub(op.shl(T2, 1), T3);  // 2*T2 - T3
    j = op.sub(op.abs_s(i), 5);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourDouble2);
        max2 = op.add(max2, op.shr(max3, 2));
    }
    i = op.add(i, T2);  // 3*T2 - T3
    j = op.sub(op.abs_s(i), 7);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourTriple2);
        max2 = op.add(max2, op.shr(max3, 2));
    }

    i = op.sub(op.shl(T1, 1), T2);  // 2*T1 - T2
    j = op.sub(op.abs_s(i), 5);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourDouble1);
        max1 = op.add(max1, op.mult(max2, 6554));  // 0.2 in Q15
    }
    i = op.add(i, T1);  // 3*T1 - T2
    j = op.sub(op.abs_s(i), 7);
    if (j < 0) {
        BRENVO_RARE_PATH(PitchOlFavourTriple1);
        max1 = op.add(max1, op.mult(max2, 6554));
    }

    if (op.sub(max1, max2) < 0) {
        max1 = max2;
        T1 = T2;
    }
    if (op.sub(max1, max3) < 0) T1 = T3;
    BRENVO_RARE_PATH_ID(T1 < 40 ? RarePath::PitchOlRange1
                                : T1 < 80 ? RarePath::PitchOlRange2 : RarePath::PitchOlRange3);
    return T1;
}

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

// signal[-pit_max .. L_frame-1] is read; the result lies in 20..143.
// Every correlation and energy takes every second sample only.
Word16 pitch_ol_reference(const Word16* signal, Word16 pit_max, Word16 L_frame, Word32& overflow) {
    Operators op(overflow);
    Word16 scal_buf[OL_BUF];
    Word16* scal_sig = scal_buf + pit_max;  // indexed like signal
    Word16 i, T1, T2, T3, max1, max2, max3;
    Word32 sum, max, corr;

    // Scale so that the correlations neither saturate nor lose precision.
    op.overflow_flag = 0;
    sum = 0;
    for (i = static_cast<Word16>(-pit_max); i < L_frame; i = static_cast<Word16>(i + 2))
        sum = op.L_mac(sum, signal[i], signal[i]);

    if (op.overflow_flag == 1) {
        BRENVO_RARE_PATH(PitchOlOverflow);
        for (i = static_cast<Word16>(-pit_max); i < L_frame; i++) scal_sig[i] = op.shr(signal[i], 3);
    } else if (op.L_sub(sum, 1048576L) < 0) {  // below 2^20
        BRENVO_RARE_PATH(PitchOlQuiet);
        for (i = static_cast<Word16>(-pit_max); i < L_frame; i++) scal_sig[i] = op.shl(signal[i], 3);
    } else {
        for (i = static_cast<Word16>(-pit_max); i < L_frame; i++) scal_sig[i] = signal[i];
    }

    auto correlate = [&](Word16 d) {
        Word32 c = 0;
        for (Word16 k = 0; k < L_frame; k = static_cast<Word16>(k + 2))
            c = op.L_mac(c, scal_sig[k], scal_sig[k - d]);
        return c;
    };
    // The energy at the section's best delay starts at 1.
    auto normalise = [&](Word32 m, Word16 T) {
        Word32 ener = 1;
        for (Word16 k = 0; k < L_frame; k = static_cast<Word16>(k + 2))
            ener = op.L_mac(ener, scal_sig[k - T], scal_sig[k - T]);
        return normalised(op, m, ener);
    };
    // Strict comparison: of equal correlations the smaller delay stays.
    auto search = [&](Word16 first, Word16 last, Word16 step, Word32* best) {
        Word32 m = MIN_32;
        Word16 T = first;
        for (Word16 d = first; d <= last; d = static_cast<Word16>(d + step)) {
            const Word32 c = correlate(d);
            if (op.L_sub(c, m) > 0) {
                m = c;
                T = d;
            }
        }
        *best = m;
        return T;
    };

    T1 = search(20, 39, 1, &max);
    max1 = normalise(max, T1);

    T2 = search(40, 79, 1, &max);
    max2 = normalise(max, T2);

    // Even delays only, then the two odd neighbours of the winner (t+1 first).
    T3 = search(80, 142, 2, &max);
    i = T3;
    corr = correlate(static_cast<Word16>(i + 1));
    if (op.L_sub(corr, max) > 0) {
        max = corr;
        T3 = static_cast<Word16>(i + 1);
    }
    corr = correlate(static_cast<Word16>(i - 1));
    if (op.L_sub(corr, max) > 0) {
        max = corr;
        T3 = static_cast<Word16>(i - 1);
    }
    max3 = normalise(max, T3);

    T1 = decide(op, T1, max1, T2, max2, T3, max3);
    overflow = op.overflow_flag;
    return T1;
}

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
        scale([](Word16 x) { return static_cast<Word16>(x >= 0 ? x >> 3 : ~(~x >> 3)); });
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
        return normalised(op, m, e > MAX_32 ? MAX_32 : static_cast<Word32>(e));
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

    const Word16 T = decide(op, T1, max1, T2, max2, T3, max3);
    overflow = op.overflow_flag;
    return T;
}

}  // namespace brenvo
