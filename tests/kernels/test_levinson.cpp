#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "level_check.h"
#include "tab_ld8a.h"

using brenvo::KernelLevel;
using brenvo::KernelTable;
using brenvo::M;
using brenvo::MIN_16;
using brenvo::MP1;
using brenvo::Word16;
using brenvo::Word32;

namespace {

// Autocorrelations in split form, as the LP analysis hands them over.
struct Correlations {
    std::string name;
    std::vector<Word16> hi = std::vector<Word16>(MP1), lo = std::vector<Word16>(MP1);
};

// What the kernel leaves: stable or not, the filter (untouched when
// unstable: it starts as a marker) and the reflection coefficients.
using Result = std::tuple<bool, std::vector<Word16>, std::vector<Word16>>;

Result run(const KernelTable& t, const Correlations& c, Word32& flag) {
    std::vector<Word16> a(MP1, -7), rc(M, -7);
    const bool stable = t.levinson(c.hi.data(), c.lo.data(), a.data(), rc.data(), flag);
    return {stable, a, rc};
}

void expect_levinson_matches_reference(const Correlations& c) {
    brenvo_test::expect_levels_match_reference(c.name, [&](const KernelTable& t, Word32& flag) { return run(t, c, flag); });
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
    const KernelTable reference = brenvo::kernel_table(KernelLevel::reference);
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
        brenvo_test::expect_levels_match_reference(c.name, [&](const KernelTable& t, Word32& flag) {
            Correlations r = c;
            t.lag_window(r.hi.data(), r.lo.data(), w_h.data(), w_l.data(), M, flag);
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

}  // namespace
