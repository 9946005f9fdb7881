#include "synthetic_signals.h"

#include <algorithm>

namespace brenvo_test {

namespace {

constexpr int kSamplesPerMs = 8;

short clip16(int64_t v) { return static_cast<short>(std::min<int64_t>(32767, std::max<int64_t>(-32768, v))); }

// x / 2^shift rounded half away from zero, without shifting a negative value.
int64_t round_shift(int64_t x, int shift) {
    const int64_t half = int64_t(1) << (shift - 1);
    return x >= 0 ? (x + half) >> shift : -((-x + half) >> shift);
}

// Phase step per sample of a frequency in millihertz: 2^32 * f / 8000 Hz.
uint32_t phase_step(int64_t millihertz) {
    return static_cast<uint32_t>((static_cast<uint64_t>(millihertz) << 32) / 8000000u);
}

// Numerical Recipes' generator: the same numbers on every host.
struct Lcg {
    uint32_t state;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
    int below(int n) { return static_cast<int>((next() >> 8) % static_cast<uint32_t>(n)); }
};

using Samples = std::vector<short>;

void append(Samples& to, const Samples& from) { to.insert(to.end(), from.begin(), from.end()); }

// Full-scale square: the first half of each period high, the second low.
Samples square(int period, int ms) {
    Samples x(ms * kSamplesPerMs);
    for (size_t i = 0; i < x.size(); i++) x[i] = (i % period) < static_cast<size_t>(period / 2) ? 32767 : -32768;
    return x;
}

// One impulse of the given height every period samples.
Samples pulses(int period, short height, int ms) {
    Samples x(ms * kSamplesPerMs, 0);
    for (size_t i = 0; i < x.size(); i += period) x[i] = height;
    return x;
}

// Impulses that grow by 5/4 per period from 4 up to full scale, then start
// again: a pitch gain above 1 for seconds, which builds the taming error up.
Samples rising_pulses(int period, int ms) {
    Samples x(ms * kSamplesPerMs, 0);
    int64_t height = 4;
    for (size_t i = 0; i < x.size(); i += period) {
        x[i] = clip16(height);
        height = height * 5 / 4;
        if (height > 32767) height = 4;
    }
    return x;
}

// Sum of equal tones with phases from the generator, scaled to amplitude;
// frequencies in millihertz. A chirp when the two ends of a tone differ.
Samples tones(const std::vector<int64_t>& from_mhz, const std::vector<int64_t>& to_mhz, int amplitude,
              int ms, uint32_t seed) {
    Samples x(ms * kSamplesPerMs);
    std::vector<uint32_t> phase(from_mhz.size());
    Lcg lcg{seed};
    for (uint32_t& p : phase) p = lcg.next();
    const int64_t n = static_cast<int64_t>(x.size());
    for (int64_t i = 0; i < n; i++) {
        int64_t sum = 0;  // Q30
        for (size_t k = 0; k < phase.size(); k++) {
            sum += sine_q30(phase[k]);
            phase[k] += phase_step(from_mhz[k] + (to_mhz[k] - from_mhz[k]) * i / n);
        }
        x[i] = clip16(round_shift(sum / static_cast<int64_t>(phase.size()) * amplitude, 30));
    }
    return x;
}

Samples tone(int64_t mhz, int amplitude, int ms) { return tones({mhz}, {mhz}, amplitude, ms, 1); }

// n equal tones evenly spaced from lo to hi: a spectrum whose LP filter
// needs coefficients beyond Q11 in the LSP search.
Samples comb(int64_t lo_mhz, int64_t hi_mhz, int n, int ms) {
    std::vector<int64_t> f(n);
    for (int k = 0; k < n; k++) f[k] = lo_mhz + (hi_mhz - lo_mhz) * k / (n - 1);
    return tones(f, f, 24000, ms, 99);
}

// Full-scale and intermediate levels held for 37..400 samples each.
Samples steps(int ms) {
    static const short levels[] = {32767, -32768, 0, 16384, -16384, 32767, -32768};
    Samples x;
    Lcg lcg{7};
    const size_t n = ms * kSamplesPerMs;
    while (x.size() < n) {
        const short level = levels[lcg.below(7)];
        x.insert(x.end(), 37 + lcg.below(364), level);
    }
    x.resize(n);
    return x;
}

// Samples of alternating sign (4 kHz) under a triangular envelope 0 .. 32767 .. 0.
Samples alternating(int ms) {
    Samples x(ms * kSamplesPerMs);
    const int64_t half = static_cast<int64_t>(x.size()) / 2;
    for (int64_t i = 0; i < static_cast<int64_t>(x.size()); i++) {
        const int64_t env = 32767 * (i < half ? i : 2 * half - i) / half;
        x[i] = static_cast<short>(i % 2 ? -env : env);
    }
    return x;
}

// Uniform noise in -amplitude..amplitude.
Samples noise(int amplitude, int ms, uint32_t seed) {
    Samples x(ms * kSamplesPerMs);
    Lcg lcg{seed};
    for (short& v : x) v = static_cast<short>(lcg.below(2 * amplitude + 1) - amplitude);
    return x;
}

std::vector<SyntheticSignal> make_all() {
    std::vector<SyntheticSignal> all;
    auto add = [&all](const char* name, Samples s) { all.push_back({name, std::move(s)}); };

    add("silence", Samples(1000 * kSamplesPerMs, 0));
    {
        Samples s;
        for (int period : {2, 6, 20, 40, 57, 100, 143, 160, 290, 1000}) append(s, square(period, 250));
        add("squares", s);
    }
    {
        Samples s;
        short height = 32767;
        for (int period : {20, 21, 25, 30, 39, 40, 41, 57, 60, 79, 80, 81, 100, 120, 142, 143}) {
            append(s, pulses(period, height, 250));
            height = static_cast<short>(height == 32767 ? -32768 : 32767);
        }
        add("pulse_trains", s);
    }
    {
        Samples s;
        for (int period : {20, 30, 40}) append(s, rising_pulses(period, 1000));
        add("rising_pulses", s);
    }
    add("sweep_up", tones({50000}, {3950000}, 30000, 3000, 1));
    add("sweep_down_quiet", tones({3950000}, {50000}, 300, 2000, 2));
    {
        Samples s;
        for (int64_t mhz : {1000, 5000, 20000, 60000, 150000}) append(s, tone(mhz, 32000, 400));
        add("tones_near_0hz", s);
    }
    {
        Samples s;
        for (int64_t mhz : {3700000, 3900000, 3990000, 3999000}) append(s, tone(mhz, 32000, 500));
        add("tones_near_4khz", s);
    }
    {
        Samples s;
        const int64_t pairs[][2] = {{300000, 310000}, {1000000, 1025000}, {3000000, 3025000}, {3500000, 3510000}};
        for (const auto& p : pairs) append(s, tones({p[0], p[1]}, {p[0], p[1]}, 30000, 500, 3));
        add("tone_pairs", s);
    }
    {
        Samples s;
        append(s, comb(1933000, 3667000, 5, 500));
        append(s, comb(2142000, 3761000, 6, 500));
        append(s, comb(255000, 2096000, 8, 500));
        append(s, comb(48000, 2055000, 7, 500));
        add("tone_combs", s);
    }
    add("steps", steps(2000));
    add("alternating", alternating(2000));
    {
        Samples s;
        append(s, noise(1, 1000, 11));
        append(s, noise(3, 1000, 12));
        append(s, noise(8, 1000, 13));
        add("quiet_noise", s);
    }
    return all;
}

}  // namespace

int32_t sine_q30(uint32_t phase) {
    // Odd Taylor series to x^11 on the first quadrant, mirrored into the others.
    const uint32_t quadrant = phase >> 30;
    int64_t frac = phase & 0x3fffffff;
    if (quadrant & 1) frac = (int64_t(1) << 30) - frac;
    const int64_t one = int64_t(1) << 30;
    const int64_t x = (frac * 1686629713LL) >> 30;  // radians in Q30 (1686629713 = pi/2 in Q30)
    const int64_t x2 = (x * x) >> 30;
    int64_t t = one;
    for (int k : {110, 72, 42, 20, 6}) t = one - ((x2 * t) >> 30) / k;  // 1 - x^2/6 (1 - x^2/20 (...))
    const int32_t v = static_cast<int32_t>((x * t) >> 30);
    return (quadrant & 2) ? -v : v;
}

const std::vector<SyntheticSignal>& synthetic_signals() {
    static const std::vector<SyntheticSignal> all = make_all();
    return all;
}

}  // namespace brenvo_test
