// The LP analysis family's fast portable versions, the parts the
// instruction-set versions share, and the family's init.
#include "lpc.h"

#include <cstring>

#include "rare_path.h"
#include "tab_ld8a.h"

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

// ---- Autocorr ----

void autocorr_finish(int64_t energy, const Word32* lag, Word16* r_h, Word16* r_l, Word32& overflow) {
    const int64_t r0 = 1 + 2 * energy;
    // r0 >= 1: norm_l is its leading zeros less one.
    const int norm = detail::count_leading_zeros(static_cast<UWord32>(r0)) - 1;
    for (int k = 0; k <= M; k++) {
        const Word32 r = k == 0 ? static_cast<Word32>(r0) : 2 * lag[k];
        const Word32 shifted = static_cast<Word32>(static_cast<UWord32>(r) << norm);  // |r| < r0: fits
        r_h[k] = static_cast<Word16>(detail::asr(shifted, 16));
        r_l[k] = static_cast<Word16>(detail::asr(shifted, 1) & 0x7fff);
    }
    overflow = 0;
}

void autocorr_note_retry() { BRENVO_RARE_PATH(AutocorrOverflow); }

void autocorr_scalar(const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32& overflow) {
    Word16 y[L_WINDOW + M] = {};  // M zeros after the frame, so every lag runs to its end
    int64_t energy = 0;
    for (int i = 0; i < L_WINDOW; i++) {
        // mult_r: only -32768 * -32768 saturates.
        const Word32 p = static_cast<Word32>(x[i]) * window[i];
        y[i] = p == (Word32{1} << 30) ? MAX_16 : static_cast<Word16>(detail::asr(p + 16384, 15));
        energy += y[i] * y[i];
    }
    // The energy chain saturates exactly when 1 + 2 energy passes MAX_32.
    while (1 + 2 * energy > MAX_32) {
        autocorr_note_retry();
        energy = 0;
        for (int i = 0; i < L_WINDOW; i++) {
            y[i] = static_cast<Word16>(detail::asr(y[i], 2));  // shr(y, 2)
            energy += y[i] * y[i];
        }
    }
    // Under the energy bound no lag's partial sum leaves 32 bits (lpc.h).
    Word32 lag[MP1] = {};
    for (int n = 0; n < L_WINDOW; n++) {
        const Word32 v = y[n];
#pragma GCC unroll 10
        for (int k = 1; k <= M; k++) lag[k] += v * y[n + k];
    }
    autocorr_finish(energy, lag, r_h, r_l, overflow);
}

// ---- Levinson and the lag window ----

bool levinson_scalar(const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32& overflow) {
    return levinson_plain::run<levinson_plain::ScalarSteps>(Rh, Rl, A, rc, overflow);
}

void lag_window_scalar(Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m, Word32& overflow) {
    bool plain = true;
    for (int i = 1; i <= m; i++)
        plain = plain && r_l[i] >= 0 && r_h[i] != MIN_16 && w_l[i - 1] >= 0 && w_h[i - 1] != MIN_16;
    if (!plain) return lag_window_reference(r_h, r_l, w_h, w_l, m, overflow);
    for (int i = 1; i <= m; i++) {
        const levinson_plain::Split r = levinson_plain::split(levinson_plain::product(r_h[i], r_l[i], w_h[i - 1], w_l[i - 1]));
        r_h[i] = r.hi;
        r_l[i] = r.lo;
    }
    // Each Mpy_32's mult writes 0 and, in this form, nothing saturates.
    if (m > 0) overflow = 0;
}

// ---- The LSP root search ----

namespace {

constexpr Word16 NC_POL = M / 2;  // order of the reduced sum/difference polynomials

// root_search in plain arithmetic, each operator's saturation kept where it
// can occur. Returns the flag it leaves: its last operator, sub(nf, M),
// writes 0, so that is 0 whatever the evaluations in between did.
// mids(ip, x, y) evaluates the polynomial ip at x[0..2] (the midpoint of the
// interval, then the midpoints of its lower and upper halves) into y, or
// returns false to have the steps evaluate their points one at a time.
// unchanged(ip, j), from grid point j on, gives the last grid point j' >= j
// (at most GRID_POINTS) such that no two neighbours in j..j' change sign,
// where the values of ip on the grid are at hand, else j itself: the walk
// would only step over those points.
template <typename Cheb, typename Mids, typename Unchanged>
Word32 root_search_plain(Cheb cheb, Mids mids, Unchanged unchanged, Word16 lsp[], const Word16 old_lsp[]) {
    // The sign of L_mult(a, b), whose only saturation (-32768 * -32768) keeps it.
    auto not_positive = [](Word16 a, Word16 b) { return static_cast<int32_t>(a) * b <= 0; };
    int nf = 0;
    int ip = 0;
    Word16 xlow = grid[0];
    Word16 ylow = cheb(ip, 0, xlow);
    int j = 0;
    while (nf < M && j < GRID_POINTS) {
        j++;
        Word16 xhigh = xlow;
        Word16 yhigh = ylow;
        xlow = grid[j];
        ylow = cheb(ip, j, xlow);
        if (!not_positive(ylow, yhigh)) {
            const int last = unchanged(ip, j);
            if (last != j) {
                j = last;
                xlow = grid[j];
                ylow = cheb(ip, j, xlow);
            }
            continue;
        }
        // Halves of two Q15 values: their sum never saturates.
        auto mid = [](Word16 a, Word16 b) { return static_cast<Word16>(detail::asr(a, 1) + detail::asr(b, 1)); };
        auto step = [&](Word16 xmid, Word16 ymid) {
            const bool lower = not_positive(ylow, ymid);
            if (lower) {
                yhigh = ymid;
                xhigh = xmid;
            } else {
                ylow = ymid;
                xlow = xmid;
            }
            return lower;
        };
        Word16 xm[3], ym[3];
        xm[0] = mid(xlow, xhigh);
        xm[1] = mid(xlow, xm[0]);
        xm[2] = mid(xm[0], xhigh);
        if (mids(ip, xm, ym)) {
            const int next = step(xm[0], ym[0]) ? 1 : 2;
            step(xm[next], ym[next]);
        } else {
            for (int i = 0; i < 2; i++) {
                const Word16 xmid = mid(xlow, xhigh);
                step(xmid, cheb(ip, -1, xmid));
            }
        }
        const Word16 x = detail::clamp16(xhigh - xlow);
        Word16 y = detail::clamp16(yhigh - ylow);
        Word16 xint = xlow;
        if (y != 0) {
            const Word16 sign = y;
            const int32_t magnitude_y = y == MIN_16 ? MAX_16 : y < 0 ? -y : y;  // abs_s
            const int exp = detail::count_leading_zeros(static_cast<UWord32>(magnitude_y)) - 17;  // norm_s
            // div_s(16383, y << exp), y << exp >= 16384: its quotient.
            const int32_t inverse = (int32_t{16383} << 15) / (magnitude_y << exp);
            // L_mult(x, inverse): inverse is positive, so no saturation.
            y = detail::low16(detail::asr(2 * x * inverse, 20 - exp));  // slope in Q11
            if (sign < 0) y = y == MIN_16 ? MAX_16 : static_cast<Word16>(-y);  // negate
            const Word32 t0 = ylow == MIN_16 && y == MIN_16 ? MAX_32 : 2 * ylow * y;  // L_mult
            xint = detail::clamp16(xlow - detail::low16(detail::asr(t0, 11)));
        }
        lsp[nf] = xint;
        xlow = xint;
        nf++;
        ip = 1 - ip;
        ylow = cheb(ip, -1, xlow);
    }

    // Fewer than 10 roots: keep the previous vector whole.
    if (nf < M) {
        BRENVO_RARE_PATH(AzLspRootFallback);
        for (int i = 0; i < M; i++) lsp[i] = old_lsp[i];
    }
    return 0;
}

// L_Extract's high half.
inline int32_t high(int32_t t) { return detail::asr(t, 16); }

// The recursion in plain arithmetic, with or without the step checks. Every
// term the reference adds is a doubled product, so the running terms stay
// even and L_Extract's split (65536 hi + 2 lo, the lowest bit dropped) keeps
// b whole; Mpy_32_16 of the split b and x, 2 hi x + 2 floor(lo x / 2^15),
// is then 2 floor(x b / 2^16).
template <bool checked>
inline Word16 chebyshev_plain(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                              Word32& overflow) {
    auto times_x = [&](int32_t b) {
        const int64_t p = static_cast<int64_t>(x) * b;
        return 2 * static_cast<int32_t>(detail::asr64(p, 16));
    };
    int32_t b2 = 65536 * one_hi;
    int32_t b1 = 2 * x * two_x + 8192 * f[1];
#pragma GCC unroll 4
    for (int i = 2; i < n; i++) {
        if (checked && 16 * detail::magnitude(high(b1)) + 8 * detail::magnitude(high(b2)) + detail::magnitude(f[i]) + 24 >= kChebyshevLimit)
            return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);
        const int32_t b0 = 2 * times_x(b1) - b2 + 8192 * f[i];
        b2 = b1;
        b1 = b0;
    }
    if (checked && 8 * detail::magnitude(high(b1)) + 8 * detail::magnitude(high(b2)) + (detail::magnitude(f[n]) + 1) / 2 + 16 >= kChebyshevLimit)
        return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);
    const int64_t t = static_cast<int64_t>(times_x(b1) - b2 + 4096 * f[n]) * (int64_t{1} << final_shift);

    // The last Mpy_32_16's mult wrote 0; only the final shift can set the flag.
    overflow = t > MAX_32 || t < MIN_32;
    const int32_t saturated = t > MAX_32 ? MAX_32 : t < MIN_32 ? MIN_32 : static_cast<int32_t>(t);
    return static_cast<Word16>(high(saturated));
}

}  // namespace

Word16 chebyshev_scalar(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                        Word32& overflow) {
    // The first step, 2x * two_x + 8192 f[1], stays within 2^29.
    if (detail::magnitude(two_x) > 4096 || final_shift < 0 || final_shift > 15)
        return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);
    return chebyshev_plain<true>(x, f, n, one_hi, two_x, final_shift, overflow);
}

bool chebyshev_bounded(const Word16* f, Word16 n, const ChebyshevScale& scale) {
    if (detail::magnitude(scale.two_x) > 4096 || scale.final_shift < 0 || scale.final_shift > 15) return false;
    // Largest |b| of each step over every x, and the largest |hi| it gives.
    auto most_high = [](int64_t b) { return b / 65536 + 1; };
    int64_t b2 = int64_t{65536} * detail::magnitude(scale.one_hi);
    int64_t b1 = int64_t{65536} * detail::magnitude(scale.two_x) + 8192 * detail::magnitude(f[1]) + 1;
    for (int i = 2; i < n; i++) {
        if (16 * most_high(b1) + 8 * most_high(b2) + detail::magnitude(f[i]) + 24 >= kChebyshevLimit) return false;
        const int64_t b0 = 131072 * (most_high(b1) + 1) + b2 + 8192 * detail::magnitude(f[i]) + 1;
        b2 = b1;
        b1 = b0;
    }
    return 8 * most_high(b1) + 8 * most_high(b2) + (detail::magnitude(f[n]) + 1) / 2 + 16 < kChebyshevLimit;
}

Word16 chebyshev_unchecked(Word16 x, const Word16* f, Word16 n, const ChebyshevScale& scale, Word32& overflow) {
    // The root search's order as a constant, so that its steps unroll.
    if (n == NC_POL) return chebyshev_plain<false>(x, f, NC_POL, scale.one_hi, scale.two_x, scale.final_shift, overflow);
    return chebyshev_plain<false>(x, f, n, scale.one_hi, scale.two_x, scale.final_shift, overflow);
}

void lsp_roots_scalar(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                      const Word16* old_lsp, Word32& overflow) {
    lsp_roots_with(nullptr, f1, f2, scale, lsp, old_lsp, overflow);
}

void lsp_roots_with(ChebyshevPoints on_points, const Word16* f1, const Word16* f2, const ChebyshevScale& scale,
                    Word16* lsp, const Word16* old_lsp, Word32& overflow) {
    // Each polynomial's values on the whole grid where it is bounded for
    // every x (and on_grid exists), else every point on its own.
    const Word16* const f[2] = {f1, f2};
    const bool bounded[2] = {chebyshev_bounded(f1, NC_POL, scale), chebyshev_bounded(f2, NC_POL, scale)};
    // What chebyshev_scalar asks of the scale before its checked recursion.
    const bool checkable = detail::magnitude(scale.two_x) <= 4096 && scale.final_shift >= 0 && scale.final_shift <= 15;
    const bool batch[2] = {on_points != nullptr && (bounded[0] || checkable),
                           on_points != nullptr && (bounded[1] || checkable)};
    constexpr int kPadded = (GRID_POINTS + 1 + 7) / 8 * 8;  // the grid padded to a multiple of 8
    Word16 values[2][kPadded];
    bool on_table[2] = {false, false};
    if (batch[0] || batch[1]) {
        alignas(16) Word16 points[kPadded] = {};
        std::memcpy(points, grid, sizeof(Word16) * (GRID_POINTS + 1));
        for (int ip = 0; ip < 2; ip++)
            if (batch[ip]) on_table[ip] = on_points(f[ip], scale, !bounded[ip], points, GRID_POINTS + 1, values[ip]);
    }
    Word32 flag = overflow;  // what the evaluations leave is overwritten at the end
    overflow = root_search_plain(
        [&](int ip, int j, Word16 x) {
            if (j >= 0 && on_table[ip]) return values[ip][j];
            if (!bounded[ip])
                return chebyshev_scalar(x, f[ip], NC_POL, scale.one_hi, scale.two_x, scale.final_shift, flag);
            return chebyshev_unchecked(x, f[ip], NC_POL, scale, flag);
        },
        [&](int ip, const Word16* x, Word16* y) {
            if (!batch[ip]) return false;
            const Word16 points[3] = {x[0], x[1], x[2]};  // a copy keeps the search's own in registers
            return on_points(f[ip], scale, !bounded[ip], points, 3, y);
        },
        [&](int ip, int j) {
            if (!on_table[ip]) return j;
            // L_mult's sign is the product's, -32768 * -32768 included.
            const Word16* v = values[ip];
            while (j < GRID_POINTS && static_cast<int32_t>(v[j]) * v[j + 1] > 0) j++;
            return j;
        },
        lsp, old_lsp);
}

// ---- The family's versions per level ----

void init_lpc(LpcKernels& t, KernelLevel level) {
    BRENVO_DSP_LPC_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, avx2, t.autocorr, autocorr_avx2);
    BRENVO_DSP_USE(level, avx2, t.levinson, levinson_avx2);
    BRENVO_DSP_USE(level, avx2, t.lsp_roots, lsp_roots_avx2);
}

#if defined(BRENVO_DSP_CHECK)
void check_lpc(LpcKernels& t, const LpcKernels& reference) {
    using dsp_check::Regions;
    BRENVO_DSP_CHECK_ENTRY(t, reference, autocorr,
                           [](Regions& r, const Word16* x, const Word16* window, Word16* r_h, Word16* r_l, Word32&) {
                               r.in(x, L_WINDOW);
                               r.in(window, L_WINDOW);
                               r.out(r_h, MP1);
                               r.out(r_l, MP1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lag_window,
                           [](Regions& r, Word16* r_h, Word16* r_l, const Word16* w_h, const Word16* w_l, int m,
                              Word32&) {
                               r.out(r_h, m + 1);
                               r.out(r_l, m + 1);
                               r.in(w_h, m);
                               r.in(w_l, m);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, levinson,
                           [](Regions& r, const Word16* Rh, const Word16* Rl, Word16* A, Word16* rc, Word32&) {
                               r.in(Rh, MP1);
                               r.in(Rl, MP1);
                               r.out(A, MP1);
                               r.out(rc, M);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, lsp_roots,
                           [](Regions& r, const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                              const Word16* old_lsp, Word32&) {
                               r.in(f1, NC + 1);
                               r.in(f2, NC + 1);
                               r.in(&scale, 1);
                               r.out(lsp, M);
                               r.in(old_lsp, M);
                           });
}
#endif

}  // namespace brenvo
