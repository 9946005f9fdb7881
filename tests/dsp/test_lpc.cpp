// The LP analysis family: every level against the reference, on speech-like
// and extreme frames, correlations and polynomials.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "G729AEncoder.h"
#include "level_check.h"
#include "tab_ld8a.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::KernelLevel;
using brenvo::L_WINDOW;
using brenvo::M;
using brenvo::MAX_16;
using brenvo::MIN_16;
using brenvo::MP1;
using brenvo::Word16;
using brenvo::Word32;

namespace autocorr_tests {
struct Frame {
    std::string name;
    std::vector<Word16> x;
    std::vector<Word16> window = std::vector<Word16>(brenvo::hamwindow, brenvo::hamwindow + L_WINDOW);
};

void expect_autocorr_matches_reference(const Frame& f) {
    brenvo_test::expect_levels_match_reference(f.name, [&](const DspTables& t, Word32& flag) {
        std::vector<Word16> r_h(MP1, -7), r_l(MP1, -7);
        t.lpc.autocorr(f.x.data(), f.window.data(), r_h.data(), r_l.data(), flag);
        return std::make_pair(r_h, r_l);
    });
}

// x starting with head, zeros after; the window -32768 makes the windowed
// frame -x (32767 for -32768, mult_r's one saturation), so the energy is exact.
Frame negated(std::string name, const std::vector<Word16>& head) {
    Frame f{std::move(name), std::vector<Word16>(L_WINDOW, 0), std::vector<Word16>(L_WINDOW, MIN_16)};
    std::copy(head.begin(), head.end(), f.x.begin());
    return f;
}

TEST(AutocorrKernel, RandomFramesOfEveryLoudness) {
    std::mt19937 rng(9);
    // Amplitudes from quiet through loud speech to full scale, where the
    // energy saturates once or more and the windowed samples are scaled down.
    for (int amplitude : {0, 1, 40, 700, 3000, 6000, 12000, 32768})
        for (int trial = 0; trial < 4; trial++)
            expect_autocorr_matches_reference(
                {"amplitude " + std::to_string(amplitude), brenvo_test::random_words(rng, L_WINDOW, amplitude)});
}

TEST(AutocorrKernel, FullScaleAndTheEnergyBound) {
    // sum x^2 = 2^30 - 1: the energy chain 1 + 2 sum y^2 ends at MAX_32
    // exactly; with large lags of either sign right up to it.
    const std::vector<Word16> at_bound = {16384, 16384, 16384, 16383, 181, 2, 1};
    const std::vector<Word16> at_bound_mixed = {16384, -16384, 16384, -16383, 181, -2, 1};
    // sum x^2 = 2^30: one past it, the retry.
    const std::vector<Word16> past_bound = {16384, 16384, 16384, 16384};
    for (const Frame& f : {negated("energy at the bound", at_bound), negated("alternating at the bound", at_bound_mixed),
                           negated("energy one past the bound", past_bound),
                           negated("-32768 under a window of -32768", {MIN_16}),
                           Frame{"all 32767", std::vector<Word16>(L_WINDOW, 32767)},
                           Frame{"all -32768", std::vector<Word16>(L_WINDOW, MIN_16)},
                           negated("all -32768, window -32768", std::vector<Word16>(L_WINDOW, MIN_16))})
        expect_autocorr_matches_reference(f);
}

}  // namespace autocorr_tests

namespace levinson_tests {
// Autocorrelations in split form, as the LP analysis hands them over.
struct Correlations {
    std::string name;
    std::vector<Word16> hi = std::vector<Word16>(MP1), lo = std::vector<Word16>(MP1);
};

// What the kernel leaves: stable or not, the filter (untouched when
// unstable: it starts as a marker) and the reflection coefficients.
using Result = std::tuple<bool, std::vector<Word16>, std::vector<Word16>>;

Result run(const DspTables& t, const Correlations& c, Word32& flag) {
    std::vector<Word16> a(MP1, -7), rc(M, -7);
    const bool stable = t.lpc.levinson(c.hi.data(), c.lo.data(), a.data(), rc.data(), flag);
    return {stable, a, rc};
}

void expect_levinson_matches_reference(const Correlations& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const DspTables& t, Word32& flag) { return run(t, c, flag); });
}

// r[0..10] of x (r[0] plus 1, as the analysis starts its energy at 1),
// normalised so that r[0] lies in 2^30..2^31-1, then split.
Correlations correlations_of(std::string name, const std::vector<double>& x) {
    std::vector<int64_t> s(x.size());
    for (size_t i = 0; i < x.size(); i++) s[i] = std::lround(std::fmax(-32768.0, std::fmin(32767.0, x[i])));
    int64_t r[MP1] = {};
    for (int k = 0; k <= M; k++)
        for (size_t i = k; i < s.size(); i++) r[k] += s[i] * s[i - k];
    r[0] += 1;
    auto scaled = [](int64_t v, int shift) { return shift >= 0 ? v * (int64_t{1} << shift) : v >> -shift; };
    int shift = 0;
    while (scaled(r[0], shift) < (int64_t{1} << 30)) shift++;
    while (scaled(r[0], shift) >= (int64_t{1} << 31)) shift--;
    Correlations c{std::move(name)};
    for (int k = 0; k <= M; k++) {
        const int64_t v = scaled(r[k], shift);
        c.hi[k] = static_cast<Word16>(v >> 16);
        c.lo[k] = static_cast<Word16>((v >> 1) & 0x7fff);
    }
    return c;
}

// r[k] = r0 rho[k] (rho[0] = 1), split; rho may be any sequence.
Correlations from_rho(std::string name, const std::vector<double>& rho, double r0 = 2147483000.0) {
    Correlations c{std::move(name)};
    for (int k = 0; k <= M; k++) {
        const int64_t v = std::llround(r0 * (k < static_cast<int>(rho.size()) ? rho[k] : 0.0));
        const int64_t r = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v;
        c.hi[k] = static_cast<Word16>(r >> 16);
        c.lo[k] = static_cast<Word16>((r >> 1) & 0x7fff);
    }
    return c;
}

// The correlations of count tones of random frequencies (all low ones when
// clustered), the zero lag raised by a fraction load: singular for load 0,
// so the recursion meets its stability limit at a step that depends on the
// count; small loads leave sharp filters with large coefficients.
Correlations tone_rho(std::mt19937& rng, int count, double load, bool clustered) {
    std::uniform_real_distribution<double> freq(clustered ? 0.02 : 0.05, clustered ? 0.3 : 3.1);
    std::vector<double> w(count), rho(MP1, 0.0);
    for (double& wi : w) wi = freq(rng);
    for (int k = 0; k <= M; k++)
        for (double wi : w) rho[k] += std::cos(wi * k) / count / (1 + load);
    rho[0] = 1;
    return from_rho(std::to_string(count) + " tones, load " + std::to_string(load) +
                        (clustered ? ", clustered" : ""),
                    rho);
}

// White noise through an all-pole filter of the given reflection
// coefficients, 240 samples.
std::vector<double> ar_signal(std::mt19937& rng, const std::vector<double>& k, double gain) {
    std::vector<double> a(1, 1.0);
    for (double ki : k) {  // step-up to direct form
        std::vector<double> next(a.size() + 1, 0.0);
        for (size_t j = 0; j < a.size(); j++) next[j] += a[j], next[a.size() - j] += ki * a[j];
        a = next;
    }
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> y(240 + 100, 0.0);
    for (size_t n = 0; n < y.size(); n++) {
        double v = noise(rng) * gain;
        for (size_t j = 1; j < a.size() && j <= n; j++) v -= a[j] * y[n - j];
        y[n] = v;
    }
    return std::vector<double>(y.end() - 240, y.end());
}

std::vector<double> tones(std::mt19937& rng, int count, double amplitude, double noise_level) {
    std::uniform_real_distribution<double> freq(0.01, 3.1), phase(0, 6.3);
    std::normal_distribution<double> noise(0.0, noise_level);
    std::vector<double> w, p;
    for (int i = 0; i < count; i++) w.push_back(freq(rng)), p.push_back(phase(rng));
    std::vector<double> x(240);
    for (int n = 0; n < 240; n++) {
        for (int i = 0; i < count; i++) x[n] += amplitude / count * std::cos(w[i] * n + p[i]);
        x[n] += noise(rng);
    }
    return x;
}

// Speech-like filters of every order and sharpness, and tones that take the
// recursion to its stability limit at different steps. The table has to
// reach every way out: stable with the flag left at 0 and at 1 (a coefficient
// past the Q12 range), and unstable.
TEST(Levinson, FiltersAndTonesMatchReference) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> order(1, M);
    std::uniform_real_distribution<double> sharpness(0.3, 0.999), unit(-1.0, 1.0);
    std::vector<Correlations> cases;
    for (int n = 0; n < 400; n++) {
        std::vector<double> k(order(rng));
        const double limit = sharpness(rng);
        for (double& ki : k) ki = limit * unit(rng);
        cases.push_back(correlations_of("filter " + std::to_string(n), ar_signal(rng, k, 1000.0)));
    }
    for (int n = 0; n < 100; n++)
        cases.push_back(correlations_of("tones " + std::to_string(n),
                                        tones(rng, 1 + n % 4, 20000.0, n % 3 == 0 ? 0.0 : std::pow(10.0, n % 5 - 1))));
    for (int n = 0; n < 300; n++)
        cases.push_back(tone_rho(rng, 1 + n % 5, n % 4 == 0 ? 0.0 : std::pow(10.0, -(n % 8)), n % 3 == 0));
    // Smooth signals (noise through cascaded low-pass poles, polynomials):
    // their best filters have binomial coefficients far past 16, so the
    // sums and the coefficients saturate.
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int n = 0; n < 60; n++) {
        std::vector<double> x(240 + 200);
        const double pole = 0.7 + 0.005 * n;
        for (double& v : x) v = noise(rng);
        for (int stage = 0; stage < 1 + n % M; stage++)
            for (size_t i = 1; i < x.size(); i++) x[i] += pole * x[i - 1];
        double peak = 1e-9;
        for (double v : x) peak = std::fmax(peak, std::fabs(v));
        for (double& v : x) v *= 30000.0 / peak;
        cases.push_back(correlations_of("low-pass " + std::to_string(n), std::vector<double>(x.end() - 240, x.end())));
    }
    for (int degree = 1; degree < M; degree++) {
        std::vector<double> x(240);
        for (int i = 0; i < 240; i++) x[i] = 30000.0 * std::pow((i - 120) / 120.0, degree) + 0.5 * noise(rng);
        cases.push_back(correlations_of("polynomial of degree " + std::to_string(degree), x));
    }
    // Sequences no signal has (|R[1]| below R[0] keeps the first step valid):
    // the sums of the later steps go past the 32-bit range.
    for (int n = 0; n < 300; n++) {
        std::vector<double> rho(MP1, 1.0);
        const double scale = 0.2 + 0.3 * (n % 4);
        for (int k = 1; k <= M; k++) rho[k] = std::fmax(-0.99, std::fmin(0.99, scale * unit(rng)));
        cases.push_back(from_rho("random sequence " + std::to_string(n), rho));
    }
    int stable = 0, unstable = 0, flagged = 0;
    const DspTables reference = brenvo::dsp_tables(KernelLevel::reference);
    for (const Correlations& c : cases) {
        expect_levinson_matches_reference(c);
        Word32 flag = 0;
        const bool ok = std::get<0>(run(reference, c, flag));
        (ok ? stable : unstable)++;
        flagged += ok && flag;
    }
    EXPECT_GT(stable, 0);
    EXPECT_GT(unstable, 0);
    EXPECT_GT(flagged, 0);
}

// The exact correlations of an all-pole model with reflection coefficients
// k (the recursion run backwards), so the recursion stays stable through
// every step while its coefficients grow.
std::vector<double> rho_of_reflections(const std::vector<double>& k) {
    std::vector<double> a(1, 1.0), rho(MP1, 0.0);
    rho[0] = 1;
    double error = 1;
    for (size_t m = 1; m <= k.size() && m <= static_cast<size_t>(M); m++) {
        double r = -k[m - 1] * error;
        for (size_t j = 1; j < m; j++) r -= a[j] * rho[m - j];
        rho[m] = r;
        std::vector<double> next(m + 1, 0.0);
        for (size_t j = 0; j < m; j++) next[j] += a[j], next[m - j] += k[m - 1] * a[j];
        a = next;
        error *= 1 - k[m - 1] * k[m - 1];
    }
    return rho;
}

// Strong reflection coefficients of one sign: the coefficients pass 16 and a
// step's sum of products passes the 32-bit range part way, where every
// L_add saturates and later terms bring the sum back.
TEST(Levinson, SumsThatSaturatePartWayMatchReference) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> strength(0.5, 0.999);
    for (int n = 0; n < 300; n++) {
        std::vector<double> k(M);
        const double sign = n % 2 ? 1.0 : -1.0;
        for (int j = 0; j < M; j++) k[j] = (n % 3 == 0 && j % 2 ? -sign : sign) * strength(rng);
        expect_levinson_matches_reference(from_rho("reflections " + std::to_string(n), rho_of_reflections(k)));
    }
}

// An R[0] of 16383 (div_s of equal values), and inputs the plain arithmetic
// hands to the reference whole: low halves outside 0..32767, high halves of
// -32768, a first reflection coefficient of -32768 (R[1] next to R[0]), whose
// square saturates.
TEST(Levinson, InputsOutsideTheSplitFormTakeTheReference) {
    const std::vector<double> rho = {1, 0.8, 0.5, 0.2, -0.1, -0.3, -0.35, -0.3, -0.2, -0.1, 0};
    std::vector<Correlations> cases;
    for (double r0 : {16383 * 65536.0, 16383 * 65536.0 + 65535}) {
        cases.push_back(from_rho("R[0] " + std::to_string(r0), rho, r0));
        cases.push_back(from_rho("R[0] " + std::to_string(r0) + ", one tone", {1, 0.3, -0.82, -0.79, 0.3, 1}, r0));
    }
    for (int lag : {0, 1, 4, M}) {
        Correlations c = from_rho("negative low half at lag " + std::to_string(lag), rho);
        c.lo[lag] = static_cast<Word16>(-1 - lag * 3000);
        cases.push_back(c);
    }
    for (double rho1 : {0.99999, 0.999995, 0.99997})
        cases.push_back(from_rho("R[1] " + std::to_string(rho1) + " R[0]", {1, rho1, 0.9999, 0.9995}));
    cases.push_back(from_rho("high half of -32768 at lag 2", {1, 0, -1, 0, 1, 0, -1, 0, 1, 0, -1}));
    cases.push_back(from_rho("high half of -32768 at lag 7", {1, 0.3, 0.1, 0, 0, 0, 0, -1}));
    for (const Correlations& c : cases) expect_levinson_matches_reference(c);
}

// The lag window on correlations in split form: the codec's window and
// random ones, then values outside the plain form (a negative low half, a
// high half of -32768, where Mpy_32 saturates on -32768 * -32768).
TEST(LagWindow, MatchesReference) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> hi(MIN_16, 32767), lo(0, 32767);
    auto run = [](const Correlations& c, const std::vector<Word16>& w_h, const std::vector<Word16>& w_l) {
        brenvo_test::expect_levels_match_reference(c.name, [&](const DspTables& t, Word32& flag) {
            Correlations r = c;
            t.lpc.lag_window(r.hi.data(), r.lo.data(), w_h.data(), w_l.data(), M, flag);
            return std::make_pair(r.hi, r.lo);
        });
    };
    const std::vector<Word16> lag_h(brenvo::lag_h, brenvo::lag_h + M), lag_l(brenvo::lag_l, brenvo::lag_l + M);
    for (int n = 0; n < 40; n++) {
        Correlations c{"random " + std::to_string(n)};
        std::vector<Word16> w_h(M), w_l(M);
        for (int k = 0; k <= M; k++) {
            c.hi[k] = static_cast<Word16>(hi(rng));
            c.lo[k] = static_cast<Word16>(lo(rng));
        }
        for (int k = 0; k < M; k++) {
            w_h[k] = static_cast<Word16>(hi(rng));
            w_l[k] = static_cast<Word16>(lo(rng));
        }
        if (n % 4 == 1) c.lo[1 + n % M] = static_cast<Word16>(-1 - n);
        if (n % 4 == 2) c.hi[1 + n % M] = MIN_16;
        if (n % 4 == 3) c.hi[1 + n % M] = w_h[n % M] = MIN_16;  // the product saturates
        run(c, lag_h, lag_l);
        run(c, w_h, w_l);
    }
}

}  // namespace levinson_tests

namespace lsp_roots_tests {
using Poly = std::array<Word16, 6>;  // f[0..5]; f[0] is not read

// The root search's two sets of constants: Q11 and Q10 coefficients.
struct Scale {
    const char* name;
    Word16 one_hi, two_x, final_shift;
};
constexpr Scale kScales[] = {{"Q11", 256, 512, 6}, {"Q10", 128, 256, 7}};

// The series is no table entry (the root search runs it within itself):
// its one fast version against the reference.
void expect_chebyshev_matches_reference(const std::string& name, Word16 x, const Poly& f, Word16 n = 5) {
    for (const Scale& s : kScales)
        brenvo_test::expect_versions_match_reference(
            name + ", " + s.name + ", x " + std::to_string(x), brenvo::chebyshev_reference,
            {{KernelLevel::scalar, brenvo::chebyshev_scalar}}, [&](brenvo::Chebyshev* version, Word32& flag) {
                return version(x, f.data(), n, s.one_hi, s.two_x, s.final_shift, flag);
            });
}

const Word16 kPoints[] = {MIN_16, -32760, -20000, -1, 0, 1, 16384, 32760, MAX_16};

// Coefficients of the size real filters give (a few units in Q11, whose
// values run from small to saturating the Q14 result), and any 16-bit ones.
TEST(Chebyshev, RandomPolynomialsMatchReference) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> point(MIN_16, MAX_16);
    for (int range : {2000, 12000, 32768}) {
        std::uniform_int_distribution<int> coefficient(-range, range - 1);
        for (int n = 0; n < 150; n++) {
            Poly f{};
            for (int i = 1; i < 6; i++) f[i] = static_cast<Word16>(coefficient(rng));
            const std::string name = "coefficients within " + std::to_string(range) + ", " + std::to_string(n);
            expect_chebyshev_matches_reference(name, static_cast<Word16>(point(rng)), f);
            expect_chebyshev_matches_reference(name, kPoints[n % 9], f);
        }
    }
}

// Full-scale coefficients: saturated shifts and sums inside the recursion,
// -32768 high halves, final values at and beyond the Q14 range, other orders.
TEST(Chebyshev, SaturatingPolynomialsMatchReference) {
    const struct {
        std::string name;
        Poly f;
        Word16 n;
    } cases[] = {
        {"all 32767", {0, MAX_16, MAX_16, MAX_16, MAX_16, MAX_16}, 5},
        {"all -32768", {0, MIN_16, MIN_16, MIN_16, MIN_16, MIN_16}, 5},
        {"alternating full scale", {0, MAX_16, MIN_16, MAX_16, MIN_16, MAX_16}, 5},
        {"zero", {}, 5},
        {"just inside the Q14 range at x = 1", {0, 0, 0, 0, 0, 2040}, 5},
        {"large middle term", {0, 100, -32768, 100, 0, 0}, 5},
        {"order 2", {0, 30000, -30000, 0, 0, 0}, 2},
        {"order 3", {0, -2000, 3000, 4000, 0, 0}, 3},
    };
    for (const auto& c : cases)
        for (Word16 x : kPoints) expect_chebyshev_matches_reference(c.name, x, c.f, c.n);
}

// Full-scale coefficients at x = 1: the reference's doubling of 2x*b1
// saturates in the middle of the recursion and the result comes back to
// 16507, where the plain recursion (exact 64-bit sums) ends far above the
// Q14 range and clamps at 32767. Only the fallback gives the right value.
TEST(Chebyshev, FallbackIsTakenAndExact) {
    const Poly f = {0, MAX_16, MAX_16, MAX_16, MAX_16, MAX_16};
    Word32 flag = 0;
    const Word16 exact = brenvo::chebyshev_reference(MAX_16, f.data(), 5, 256, 512, 6, flag);
    EXPECT_NE(exact, MAX_16) << "the plain recursion is right here: the fallback proves nothing";
    expect_chebyshev_matches_reference("full scale", MAX_16, f);
}

using Lsp = std::array<Word16, M>;

const Lsp kOldLsp = {30001, 26001, 21001, 15001, 8001, 1, -7999, -14999, -20999, -25999};

void expect_roots_match_reference(const std::string& name, const Poly& f1, const Poly& f2) {
    for (const brenvo::ChebyshevScale* scale : {&brenvo::kChebyshevQ11, &brenvo::kChebyshevQ10})
        brenvo_test::expect_levels_match_reference(
            name + (scale == &brenvo::kChebyshevQ11 ? ", Q11" : ", Q10"), [&](const DspTables& t, Word32& flag) {
                Lsp lsp{};
                t.lpc.lsp_roots(f1.data(), f2.data(), *scale, lsp.data(), kOldLsp.data(), flag);
                return lsp;
            });
}

// The reduced polynomials of the filter with these LSPs, as the root search
// gets them (sum and difference of mirrored coefficients, halved, with the
// trivial roots removed), scaled by 2^shift against Q11.
std::pair<Poly, Poly> polynomials(const Lsp& lsp, int shift) {
    brenvo::G729AEncoder enc;
    Word16 a[M + 1];
    enc.Lsp_Az(lsp.data(), a);
    Poly f1{}, f2{};
    f1[0] = f2[0] = static_cast<Word16>(2048 >> shift);
    for (int i = 0; i < 5; i++) {
        f1[i + 1] = static_cast<Word16>(((a[i + 1] + a[M - i]) >> (1 + shift)) - f1[i]);
        f2[i + 1] = static_cast<Word16>(((a[i + 1] - a[M - i]) >> (1 + shift)) + f2[i]);
    }
    return {f1, f2};
}

// Real filters (from random ordered LSPs, some with close pairs), in both
// scales, and polynomials of any coefficients, which mostly have fewer than
// ten roots and break the bound at some grid points.
TEST(LspRoots, FiltersAndRandomPolynomialsMatchReference) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> angle(300, 32000), any(MIN_16, MAX_16);
    for (int n = 0; n < 150; n++) {
        std::array<int, M> w;
        for (int& v : w) v = angle(rng);
        std::sort(w.begin(), w.end());
        if (n % 3 == 0) w[4] = w[5] - 40;  // a narrow formant
        Lsp lsp;
        for (int i = 0; i < M; i++) lsp[i] = static_cast<Word16>(32767 * std::cos(w[i] * M_PI / 32768));
        const auto [f1, f2] = polynomials(lsp, n % 2);
        expect_roots_match_reference("filter " + std::to_string(n), f1, f2);
    }
    for (int n = 0; n < 60; n++) {
        Poly f1{}, f2{};
        for (int i = 1; i < 6; i++) {
            f1[i] = static_cast<Word16>(any(rng) >> (n % 4 * 2));
            f2[i] = static_cast<Word16>(any(rng) >> (n % 4 * 2));
        }
        expect_roots_match_reference("random coefficients " + std::to_string(n), f1, f2);
    }
}

// Full-scale coefficients break the bound at grid points (see the fallback
// of the evaluation above): the fast search must not take that polynomial's
// grid values from its table but evaluate it point by point. With the first
// pair below, the plain values would find ten roots where the exact search
// finds fewer and keeps the old vector.
TEST(LspRoots, FallbackIsTakenAndExact) {
    const Poly f1 = {2048, MIN_16, MAX_16, MIN_16, MIN_16, MAX_16}, f2 = {2048, 3591, 3672, 7186, 8089, 5865};
    Lsp lsp{};
    Word32 flag = 0;
    brenvo::dsp_tables(brenvo::KernelLevel::reference)
        .lpc.lsp_roots(f1.data(), f2.data(), brenvo::kChebyshevQ11, lsp.data(), kOldLsp.data(), flag);
    EXPECT_EQ(lsp, kOldLsp);
    expect_roots_match_reference("a full-scale polynomial and a real one", f1, f2);

    const Poly full = {0, MAX_16, MAX_16, MAX_16, MAX_16, MAX_16};
    const auto [g1, g2] = polynomials({30000, 26000, 21000, 15000, 8000, 0, -8000, -15000, -21000, -26000}, 0);
    expect_roots_match_reference("first polynomial full scale", full, g2);
    expect_roots_match_reference("second polynomial full scale", g1, full);
}

}  // namespace lsp_roots_tests
