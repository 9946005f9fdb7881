// Chebyshev series evaluation: the operator recursion and its plain twin.
#include "chebyshev.h"

#include <cstring>

#include "operators.h"
#include "rare_path.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

constexpr Word16 NC_POL = M / 2;  // order of the reduced sum/difference polynomials

// The roots of f1 and f2 found alternately on the cosine grid from +1
// towards -1; cheb(ip, j, x) is the series of f1 (ip 0) or f2 (ip 1) at x,
// which is grid[j] for j >= 0. Its last operator, a sub, writes the flag.
template <typename Cheb>
void root_search(Operators& op, Cheb cheb, Word16 lsp[], const Word16 old_lsp[]) {
    Word16 i, j, nf, ip;
    Word16 xlow, ylow, xhigh, yhigh, xmid, ymid, xint;
    Word16 x, y, sign, exp;
    Word32 t0;

    nf = 0;
    ip = 0;  // 0: looking for a root of f1, 1: of f2

    xlow = grid[0];
    ylow = cheb(ip, 0, xlow);

    j = 0;
    while ((nf < M) && (j < GRID_POINTS)) {
        j = op.add(j, 1);
        xhigh = xlow;
        yhigh = ylow;
        xlow = grid[j];
        ylow = cheb(ip, j, xlow);

        if (op.L_mult(ylow, yhigh) <= 0) {  // sign change, or a zero at either end
            for (i = 0; i < 2; i++) {
                xmid = op.add(op.shr(xlow, 1), op.shr(xhigh, 1));
                ymid = cheb(ip, -1, xmid);
                if (op.L_mult(ylow, ymid) <= 0) {
                    yhigh = ymid;
                    xhigh = xmid;
                } else {
                    ylow = ymid;
                    xlow = xmid;
                }
            }

            // Linear interpolation: xint = xlow - ylow*(xhigh-xlow)/(yhigh-ylow)
            x = op.sub(xhigh, xlow);
            y = op.sub(yhigh, ylow);
            if (y == 0) {
                xint = xlow;
            } else {
                sign = y;
                y = op.abs_s(y);
                exp = op.norm_s(y);
                y = op.shl(y, exp);
                y = op.div_s(16383, y);  // y >= 16384 here, so always a valid division
                t0 = op.L_mult(x, y);
                t0 = op.L_shr(t0, op.sub(20, exp));
                y = op.extract_l(t0);  // slope in Q11
                if (sign < 0) y = op.negate(y);
                t0 = op.L_mult(ylow, y);
                t0 = op.L_shr(t0, 11);
                xint = op.sub(xlow, op.extract_l(t0));
            }

            lsp[nf] = xint;
            xlow = xint;
            nf = op.add(nf, 1);

            ip = static_cast<Word16>(1 - ip);
            ylow = cheb(ip, -1, xlow);
        }
    }

    // Fewer than 10 roots: keep the previous vector whole.
    if (op.sub(nf, M) < 0) {
        BRENVO_RARE_PATH(AzLspRootFallback);
        op.Copy(old_lsp, lsp, M);
    }
}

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

}  // namespace

// T_n(x) + f[1]T_(n-1)(x) + ... + f[n-1]T_1(x) + f[n]/2 by the backward
// recursion b_k = 2x b_(k+1) - b_(k+2) + f[k], running terms in split form;
// one_hi is 1.0 as a high half, two_x the multiplier that makes 2x,
// final_shift the step to Q30.
Word16 chebyshev_reference(Word16 x, const Word16* f, Word16 n, Word16 one_hi, Word16 two_x, Word16 final_shift,
                           Word32& overflow) {
    Operators e(overflow);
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

namespace {

auto magnitude = [](int32_t v) { return v < 0 ? -v : v; };
auto high = [](int32_t t) { return t >= 0 ? t >> 16 : ~(~t >> 16); };  // L_Extract's high half
// Bounds in units of 2^13: a step stays within MAX_32 while its terms' sum
// of magnitudes is below 2^18 of them.
constexpr int32_t kLimit = 1 << 18;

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
        return 2 * static_cast<int32_t>(p >= 0 ? p >> 16 : ~(~p >> 16));
    };
    int32_t b2 = 65536 * one_hi;
    int32_t b1 = 2 * x * two_x + 8192 * f[1];
#pragma GCC unroll 4
    for (int i = 2; i < n; i++) {
        if (checked && 16 * magnitude(high(b1)) + 8 * magnitude(high(b2)) + magnitude(f[i]) + 24 >= kLimit)
            return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);
        const int32_t b0 = 2 * times_x(b1) - b2 + 8192 * f[i];
        b2 = b1;
        b1 = b0;
    }
    if (checked && 8 * magnitude(high(b1)) + 8 * magnitude(high(b2)) + (magnitude(f[n]) + 1) / 2 + 16 >= kLimit)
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
    if (magnitude(two_x) > 4096 || final_shift < 0 || final_shift > 15)
        return chebyshev_reference(x, f, n, one_hi, two_x, final_shift, overflow);
    return chebyshev_plain<true>(x, f, n, one_hi, two_x, final_shift, overflow);
}

bool chebyshev_bounded(const Word16* f, Word16 n, const ChebyshevScale& scale) {
    if (magnitude(scale.two_x) > 4096 || scale.final_shift < 0 || scale.final_shift > 15) return false;
    // Largest |b| of each step over every x, and the largest |hi| it gives.
    auto most_high = [](int64_t b) { return b / 65536 + 1; };
    int64_t b2 = int64_t{65536} * magnitude(scale.one_hi);
    int64_t b1 = int64_t{65536} * magnitude(scale.two_x) + 8192 * magnitude(f[1]) + 1;
    for (int i = 2; i < n; i++) {
        if (16 * most_high(b1) + 8 * most_high(b2) + magnitude(f[i]) + 24 >= kLimit) return false;
        const int64_t b0 = 131072 * (most_high(b1) + 1) + b2 + 8192 * magnitude(f[i]) + 1;
        b2 = b1;
        b1 = b0;
    }
    return 8 * most_high(b1) + 8 * most_high(b2) + (magnitude(f[n]) + 1) / 2 + 16 < kLimit;
}

Word16 chebyshev_unchecked(Word16 x, const Word16* f, Word16 n, const ChebyshevScale& scale, Word32& overflow) {
    // The root search's order as a constant, so that its steps unroll.
    if (n == NC_POL) return chebyshev_plain<false>(x, f, NC_POL, scale.one_hi, scale.two_x, scale.final_shift, overflow);
    return chebyshev_plain<false>(x, f, n, scale.one_hi, scale.two_x, scale.final_shift, overflow);
}

void lsp_roots_reference(const Word16* f1, const Word16* f2, const ChebyshevScale& scale, Word16* lsp,
                         const Word16* old_lsp, Word32& overflow) {
    Operators op(overflow);
    root_search(
        op,
        [&](int ip, int, Word16 x) {
            return chebyshev_reference(x, ip ? f2 : f1, NC_POL, scale.one_hi, scale.two_x, scale.final_shift,
                                       op.overflow_flag);
        },
        lsp, old_lsp);
    overflow = op.overflow_flag;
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
    const bool checkable = magnitude(scale.two_x) <= 4096 && scale.final_shift >= 0 && scale.final_shift <= 15;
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

}  // namespace brenvo
