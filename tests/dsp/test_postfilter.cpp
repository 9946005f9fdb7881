// The post-filter family: every level against the reference, on periodic and
// noisy signals from silent to full scale, the codec's and other factors.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level_check.h"
#include "postfilter.h"
#include "tab_ld8a.h"
#include "words.h"

using brenvo::DspTables;
using brenvo::Word16;
using brenvo::Word32;
using brenvo_test::random_words;

namespace pitch_and_tilt_tests {
constexpr int kHistory = 143;  // PIT_MAX
constexpr int kLength = kHistory + 40;

// signal with its history: kLength values, index kHistory is sample 0.
void expect_pit_pst_matches(const std::string& what, const std::vector<Word16>& signal, Word16 t0_min,
                            Word16 t0_max) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        std::vector<Word16> out(40, 0x5555);
        t.postfilter.pit_pst_filt(signal.data() + kHistory, t0_min, t0_max, out.data(), flag);
        return out;
    });
}

// A periodic signal plus noise, so that voiced and unvoiced subframes, gains
// below and above one come up; loud ones fail the bound and run the
// reference; windows of 1 to 8 delays (8 is beyond the SIMD search).
TEST(PitPstFilt, RandomSignalsAndWindowsMatchReference) {
    std::mt19937 rng(53);
    for (int amplitude : {0, 100, 3000, 20000, 32768})
        for (int period : {20, 41, 77, 140})
            for (int noise : {0, 1, 4})
                for (int width : {0, 6, 7}) {
                    std::vector<Word16> signal = random_words(rng, kLength, amplitude);
                    for (int i = period; i < kLength; i++)
                        signal[i] = static_cast<Word16>((signal[i - period] * 3 + signal[i] * noise) / (3 + noise));
                    const Word16 t0_min = static_cast<Word16>(period - 3 < 1 ? 1 : period - 3);
                    const Word16 t0_max = static_cast<Word16>(t0_min + width > kHistory ? kHistory : t0_min + width);
                    expect_pit_pst_matches("amplitude " + std::to_string(amplitude) + ", period " +
                                               std::to_string(period) + ", noise " + std::to_string(noise) +
                                               ", delays " + std::to_string(t0_min) + ".." + std::to_string(t0_max),
                                           signal, t0_min, t0_max);
                }
}

// The quarter-scaled signal the search runs on at the edges of the bound: a
// window energy of 2^30 - 1 (the chain from 1 ends at MAX_32) and of 2^30
// (the chain saturates; the fast versions must refuse it), -32768
// everywhere, correlations alternating between about -2^31 and 2^31 whose
// L_sub saturates (the flag). Each case gives the quarter values; the signal
// is four times them.
TEST(PitPstFilt, BoundEdgesAndSaturationMatchReference) {
    // values at sample 0 (when current) and delay samples back.
    const auto placed = [](std::vector<Word16> values, int delay, bool current) {
        std::vector<Word16> s(kLength, 0);
        for (size_t i = 0; i < values.size(); i++) {
            if (current) s[kHistory + i] = values[i];
            s[kHistory - delay + i] = values[i];
        }
        return s;
    };
    // 16 * 8191^2 + 511^2 + 31^2 + 6^2 + 3^2 = 2^30 - 1
    std::vector<Word16> at_limit(16, 8191);
    for (Word16 v : {511, 31, 6, 3}) at_limit.push_back(v);
    std::vector<Word16> past_limit = at_limit;
    past_limit.push_back(1);
    std::vector<Word16> alternating(kLength);
    for (int i = 0; i < kLength; i++) alternating[i] = static_cast<Word16>(i % 2 ? 5180 : -5180);
    std::vector<Word16> alternating_louder = alternating;
    alternating_louder[kHistory + 39] = 5181;
    const std::vector<Word16> min(kLength, -8192);
    // Each SIMD lane below 2^28 while the window's energy passes 2^30.
    const std::vector<Word16> level_past_bound(kLength, 5793);
    const struct {
        const char* name;
        std::vector<Word16> quarter;
        Word16 t0_min, t0_max;
    } cases[] = {
        {"energy 2^30 - 1", placed(at_limit, 50, true), 47, 53},
        {"energy 2^30", placed(past_limit, 50, true), 47, 53},
        {"delayed energy 2^30 - 1 only", placed(at_limit, 53, false), 47, 53},
        {"delayed energy 2^30 only", placed(past_limit, 53, false), 47, 53},
        {"-32768 everywhere", min, 40, 46},
        {"energy past 2^30 from small lanes", level_past_bound, 40, 46},
        {"correlations +-2^31, first negative", alternating, 41, 47},
        {"correlations +-2^31, first positive", alternating, 40, 46},
        {"correlations just past the bound", alternating_louder, 41, 47},
    };
    for (const auto& c : cases) {
        std::vector<Word16> signal(kLength);
        for (int i = 0; i < kLength; i++) signal[i] = static_cast<Word16>(4 * c.quarter[i]);
        expect_pit_pst_matches(c.name, signal, c.t0_min, c.t0_max);
    }
}

// The fast versions' weights against the operators', from search results
// built for the edges: rounds that saturate (0x7fff8000 and up, voiced and
// unvoiced), a negative correlation, a gain above one, a zero sum of the
// halved terms, energies the search cannot give (the fallback), and random
// results over the whole range; the flag starting at 0 and at 1.
TEST(PitPstGains, PlainMatchesTheOperators) {
    using brenvo::PitchPostSearch;
    std::vector<PitchPostSearch> cases = {
        {0x7fff8000, 1, 1, 50},          {0, 0x7fff8000, 0x7fff8001, 50}, {0x7fff7fff, 0x7fff8001, 3, 50},
        {-5, 101, 99, 50},               {0, 1, 0x40000001, 50},          {3000, 1001, 1001, 50},
        {0x20000000, 0x20000001, 0x20000001, 50}, {0, 0, 5, 50}, {7, 5, -3, 50},
    };
    std::mt19937 rng(71);
    for (int n = 0; n < 2000; n++) {
        const int shift = static_cast<int>(rng() % 31);
        const auto value = [&] { return static_cast<Word32>(rng() >> (1 + shift)); };
        cases.push_back({static_cast<Word32>(value() - (rng() % 4 == 0 ? value() : 0)), value() | 1, value() | 1, 50});
    }
    std::vector<Word16> signal = random_words(rng, 40, 32768);
    for (const PitchPostSearch& c : cases)
        for (Word32 start : {0, 1}) {
            std::vector<Word16> out_ref(40, 0x5555), out_plain(40, 0x5555);
            Word16 g0_ref = -1, gain_ref = -1, g0_plain = -1, gain_plain = -1;
            Word32 flag_ref = start, flag_plain = start;
            const bool voiced_ref = brenvo::pit_pst_gains(c, signal.data(), out_ref.data(), g0_ref, gain_ref, flag_ref);
            const bool voiced_plain =
                brenvo::pit_pst_gains_plain(c, signal.data(), out_plain.data(), g0_plain, gain_plain, flag_plain);
            const std::string at = "cor_max " + std::to_string(c.cor_max) + ", ener " + std::to_string(c.ener) +
                                   ", ener0 " + std::to_string(c.ener0) + ", flag " + std::to_string(start);
            ASSERT_EQ(voiced_plain, voiced_ref) << at;
            EXPECT_EQ(flag_plain, flag_ref) << at;
            EXPECT_EQ(out_plain, out_ref) << at;
            if (voiced_ref) {
                EXPECT_EQ(g0_plain, g0_ref) << at;
                EXPECT_EQ(gain_plain, gain_ref) << at;
            }
        }
}

const std::initializer_list<std::pair<brenvo::KernelLevel, brenvo::AgcEnergy*>> kAgcEnergyVersions = {
    {brenvo::KernelLevel::scalar, brenvo::agc_energy_scalar},
#if defined(BRENVO_DSP_X86)
    {brenvo::KernelLevel::avx2, brenvo::agc_energy_avx2},
#endif
};

void expect_agc_energy_matches(const std::string& what, const std::vector<Word16>& x) {
    brenvo_test::expect_versions_match_reference(what, brenvo::agc_energy_reference, kAgcEnergyVersions,
                                                 [&](brenvo::AgcEnergy* version, Word32& flag) {
                                                     return version(x.data(), static_cast<int>(x.size()), flag);
                                                 });
}

// Subframes (the SIMD length) and other lengths, quiet and loud; the chain
// ending exactly at MAX_32 - 1 and the one that reaches 2^31 only at its
// last term; -32768 everywhere saturates early.
TEST(AgcEnergy, LengthsLevelsAndSaturationMatchReference) {
    std::mt19937 rng(59);
    for (int n : {0, 1, 23, 40, 80})
        for (int amplitude : {0, 4, 3000, 16000, 32768})
            expect_agc_energy_matches("n " + std::to_string(n) + ", amplitude " + std::to_string(amplitude),
                                      random_words(rng, n, amplitude));
    std::vector<Word16> at_limit(16, 4 * 8191);  // quarters squared: 16 * 8191^2 + 511^2 + 31^2 + 6^2 + 3^2 = 2^30 - 1
    for (Word16 quarter_value : {511, 31, 6, 3}) at_limit.push_back(static_cast<Word16>(4 * quarter_value));
    at_limit.resize(40, 0);
    std::vector<Word16> past_limit = at_limit;
    past_limit[39] = 4;
    expect_agc_energy_matches("doubled sum MAX_32 - 1", at_limit);
    expect_agc_energy_matches("doubled sum 2^31 at the last term", past_limit);
    expect_agc_energy_matches("-32768 everywhere", std::vector<Word16>(40, -32768));
}

void expect_preemphasis_matches(const std::string& what, const std::vector<Word16>& x, Word16 g, Word16 mem) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        std::vector<Word16> out = x;
        t.postfilter.preemphasis(out.data(), g, static_cast<int>(out.size()), mem, flag);
        return out;
    });
}

// Subframes (the SIMD length) and other lengths; full-scale samples of
// alternating sign saturate the difference, in the middle or only at sample
// 0 (whose saturation is the flag); a negative g takes the reference.
TEST(Preemphasis, FactorsLengthsAndSaturationMatchReference) {
    std::mt19937 rng(67);
    std::vector<Word16> alternating(40);
    for (int i = 0; i < 40; i++) alternating[i] = static_cast<Word16>(i % 2 ? 32767 : -32768);
    std::vector<Word16> quiet_then_loud(40, 5);
    quiet_then_loud[0] = -32768;
    for (Word16 g : {0, 1, 6554, 26214, 32767, -1, -32768})
        for (Word16 mem : {0, 32767, -32768}) {
            const std::string tag = ", g " + std::to_string(g) + ", mem " + std::to_string(mem);
            for (int n : {1, 5, 40})
                for (int amplitude : {100, 32768})
                    expect_preemphasis_matches("n " + std::to_string(n) + ", amplitude " + std::to_string(amplitude) + tag,
                                               random_words(rng, n, amplitude), g, mem);
            expect_preemphasis_matches("alternating full scale" + tag, alternating, g, mem);
            expect_preemphasis_matches("sample 0 only loud" + tag, quiet_then_loud, g, mem);
        }
}

void expect_tilt_matches(const std::string& what, const std::vector<Word16>& h) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        std::vector<Word32> r(2);
        t.postfilter.tilt_correlations(h.data(), static_cast<int>(h.size()), r.data(), flag);
        return r;
    });
}

// Impulse responses of the post-filter's length (22) and shorter, quiet and
// loud; an energy of exactly 2^30 - 1 (chain ends at MAX_32 - 1) and 2^30
// (saturates: the reference), -32768 everywhere.
TEST(TiltCorrelations, ResponsesAndSaturationMatchReference) {
    std::mt19937 rng(71);
    for (int n : {1, 2, 11, 22})
        for (int amplitude : {0, 4096, 12000, 32768})
            expect_tilt_matches("n " + std::to_string(n) + ", amplitude " + std::to_string(amplitude),
                                random_words(rng, n, amplitude));
    std::vector<Word16> at_limit = {32767, 255, 22, 5};  // squares sum to 2^30 - 1
    at_limit.resize(22, 0);
    std::vector<Word16> past_limit = at_limit;
    past_limit[21] = 1;
    // Energy just below 2^30, the neighbours' chain down at about -1.6 * 2^30.
    std::vector<Word16> neighbours_negative = {-16383, 16383, -16383, 16383};
    neighbours_negative.resize(22, 0);
    expect_tilt_matches("energy 2^30 - 1", at_limit);
    expect_tilt_matches("energy 2^30", past_limit);
    expect_tilt_matches("neighbours strongly negative", neighbours_negative);
    expect_tilt_matches("-32768 everywhere", std::vector<Word16>(22, -32768));
}

}  // namespace pitch_and_tilt_tests

namespace agc_scale_tests {
// agc's parts are no table entries (agc runs them within itself): their
// fast versions called directly.
const std::initializer_list<std::pair<brenvo::KernelLevel, brenvo::AgcScale*>> kAgcScaleVersions = {
    {brenvo::KernelLevel::scalar, brenvo::agc_scale_scalar},
#if defined(BRENVO_DSP_X86)
    {brenvo::KernelLevel::avx2, brenvo::agc_scale_avx2},
#endif
};

void expect_agc_matches(const std::string& what, const std::vector<Word16>& sig, Word16 gain, Word16 g0) {
    brenvo_test::expect_versions_match_reference(what, brenvo::agc_scale_reference, kAgcScaleVersions,
                                                 [&](brenvo::AgcScale* version, Word32& flag) {
                                                     std::vector<Word16> out = sig;
                                                     const Word16 last = version(out.data(), static_cast<int>(out.size()),
                                                                                 gain, g0, flag);
                                                     return std::make_pair(out, last);
                                                 });
}

// Gains 0..32767 with g0 up to 3277 run the plain loop; the rest (never made
// by the decoder) the reference. Loud samples saturate the shift, in the
// middle or only at the last sample, which decides the flag.
TEST(AgcScale, GainsSignalsAndSaturationMatchReference) {
    std::mt19937 rng(47);
    std::vector<Word16> loud_last(40, 10), loud_middle(40, 10);
    loud_last[39] = -32768;
    loud_middle[20] = 32767;
    for (Word16 gain : {0, 1, 4096, 30000, 32767, -1, -32768})
        for (Word16 g0 : {0, 1, 3275, 3277, 3278, 32767, -1}) {
            const std::string tag = ", gain " + std::to_string(gain) + ", g0 " + std::to_string(g0);
            for (int amplitude : {100, 4000, 32768})
                expect_agc_matches("amplitude " + std::to_string(amplitude) + tag, random_words(rng, 40, amplitude),
                                   gain, g0);
            expect_agc_matches("saturates at the last sample" + tag, loud_last, gain, g0);
            expect_agc_matches("saturates in the middle" + tag, loud_middle, gain, g0);
            expect_agc_matches("no samples" + tag, {}, gain, g0);
        }
}

}  // namespace agc_scale_tests

namespace agc_and_weighting_tests {
// The whole agc: scaled signal, returned gain and flag.
void expect_agc_matches(const std::string& what, const std::vector<Word16>& in, const std::vector<Word16>& out,
                        Word16 past_gain) {
    brenvo_test::expect_levels_match_reference(what, [&](const DspTables& t, Word32& flag) {
        std::vector<Word16> scaled = out;
        const Word16 gain = t.postfilter.agc(in.data(), scaled.data(), static_cast<int>(scaled.size()), past_gain, flag);
        scaled.push_back(gain);
        return scaled;
    });
}

// Levels of the reference and of the filtered signal from silent (0, and
// values of -1..1 whose >> 2 is nearly silent) to full scale and -32768
// throughout (its energy saturates): a loud output over a quiet reference
// shifts E_out/E_in left past 32 bits, a quiet output over a loud one
// takes it to 0 (Inv_sqrt's largest value, whose shift saturates); then a
// sweep of the reference's level over a fixed output for the division.
TEST(Agc, SignalLevelsAndPastGainsMatchReference) {
    std::mt19937 rng(81);
    const auto signal = [&rng](int amplitude) {
        if (amplitude < 0) return std::vector<Word16>(brenvo::L_SUBFR, brenvo::MIN_16);
        return brenvo_test::random_words(rng, brenvo::L_SUBFR, amplitude);
    };
    const int amplitudes[] = {0, 1, 4, 100, 3000, 32767, -1};
    for (const int a_in : amplitudes)
        for (const int a_out : amplitudes)
            for (const Word16 past_gain : {0, 1000, 20000}) {
                const std::string what =
                    "in " + std::to_string(a_in) + ", out " + std::to_string(a_out) + ", gain " + std::to_string(past_gain);
                expect_agc_matches(what, signal(a_in), signal(a_out), past_gain);
            }
    const std::vector<Word16> out = signal(3000), shape = signal(32767);
    for (int k = 1; k <= 256; k++) {
        std::vector<Word16> in(shape);
        for (Word16& v : in) v = static_cast<Word16>(v * k / 256);
        expect_agc_matches("reference at " + std::to_string(k) + "/256", in, out, 4096);
    }
}

// Both weightings at once: the post-filter's factors (and the encoder's),
// a factor with no table and -32768 (the scalar and reference fallback,
// whose products saturate), on random and full-scale filters; the output
// arrays have a guard word after ap[M] that must stay.
TEST(WeightAzPair, FactorsAndFiltersMatchReference) {
    std::mt19937 rng(82);
    const Word16 gammas[][2] = {{brenvo::GAMMA2_PST, brenvo::GAMMA1_PST},
                                {brenvo::GAMMA1_PST, static_cast<Word16>(brenvo::GAMMA1)},
                                {brenvo::GAMMA2_PST, 20000},
                                {brenvo::MIN_16, brenvo::GAMMA1_PST}};
    std::vector<std::vector<Word16>> filters = {std::vector<Word16>(brenvo::MP1, brenvo::MIN_16),
                                                std::vector<Word16>(brenvo::MP1, brenvo::MAX_16)};
    for (int amplitude : {4096, 32768}) filters.push_back(brenvo_test::random_words(rng, brenvo::MP1, amplitude));
    for (const auto& g : gammas)
        for (const auto& a : filters)
            brenvo_test::expect_levels_match_reference(
                "factors " + std::to_string(g[0]) + " " + std::to_string(g[1]) + ", a[1] " + std::to_string(a[1]),
                [&](const DspTables& t, Word32& flag) {
                    std::vector<Word16> ap1(brenvo::MP1 + 1, 77), ap2(brenvo::MP1 + 1, 77);
                    t.postfilter.weight_az_pair(a.data(), g[0], g[1], ap1.data(), ap2.data(), flag);
                    ap1.insert(ap1.end(), ap2.begin(), ap2.end());
                    return ap1;
                });
}

}  // namespace agc_and_weighting_tests
