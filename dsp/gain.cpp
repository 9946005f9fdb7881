// The gains family's fast portable versions, the parts the instruction-set
// versions share, and the family's init.
#include "gain.h"

#include "dspfunc.h"
#include "operators.h"
#include "rare_path.h"
#include "tab_ld8a.h"

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

// ---- The gain correlations ----

// Plain sums under gain_correlations_bound; otherwise the reference.
void gain_correlations_scalar(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                              Word32& overflow) {
    if (count < 1 || count > 3) return gain_correlations_reference(x, y, acc, count, sums, overflow);
    int64_t ex = 0;
    for (int i = 0; i < L_SUBFR; i++) ex += x[i] * x[i];
    int64_t ey[3] = {}, xy[3] = {};
    for (int k = 0; k < count; k++) {
        for (int i = 0; i < L_SUBFR; i++) {
            ey[k] += y[k][i] * y[k][i];
            xy[k] += x[i] * y[k][i];
        }
    }
    if (!gain_correlations_bound(ex, ey, acc, count)) {
        gain_correlations_reference(x, y, acc, count, sums, overflow);
        return;
    }
    for (int k = 0; k < count; k++) sums[k] = static_cast<Word32>(acc[k] + 2 * xy[k]);
}

// ---- The search ----

namespace {

// L_add(a, b); out tells whether it saturated.
int32_t add_saturating(int32_t a, int32_t b, bool& out) {
    const int64_t v = int64_t{a} + b;
    out = v != static_cast<int32_t>(v);
    return v > MAX_32 ? MAX_32 : v < MIN_32 ? MIN_32 : static_cast<int32_t>(v);
}

// Mpy_32_16(hi, lo, n) = L_mult(hi, n) + 2 mult(lo, n) for lo 0..32767 and
// |n| <= 22215 (every gain product of the search): neither step can
// saturate, as |2 hi n| + 2 |n| < 2^31.
int32_t mpy_32_16(int32_t hi, int32_t lo, int32_t n) { return 2 * hi * n + 2 * detail::asr(lo * n, 15); }

}  // namespace

void note_tamed_pairs_skipped() { BRENVO_RARE_PATH(TamedGainPairSkipped); }

// The flag ends as the last pair leaves it: every pair starts with add() and
// mult() calls that write 0, so only its L_add chain and the comparison's
// L_sub count.
void gain_search_scalar(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                        Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow) {
    int32_t dist_min = MAX_32;
    *index1 = cand1;
    *index2 = cand2;
    bool flag = false;
    for (int r1 = cand1; r1 < cand1 + NCAN1; r1++) {
        for (int r2 = cand2; r2 < cand2 + NCAN2; r2++) {
            const int32_t g_pitch = gbk1[r1][0] + gbk2[r2][0];
            if (tameflag == 1 && g_pitch >= TAMED_PITCH_LIMIT) {
                BRENVO_RARE_PATH(TamedGainPairSkipped);
                flag = false;
                continue;
            }
            const int32_t tmp = (gbk1[r1][1] + gbk2[r2][1]) >> 1;
            const int32_t g_code = detail::asr(gcode0 * tmp, 15);
            const int32_t g2_pitch = (g_pitch * g_pitch) >> 15;
            const int32_t g2_code = (g_code * g_code) >> 15;
            const int32_t g_pit_cod = detail::asr(g_code * g_pitch, 15);

            bool add;
            int32_t dist = add_saturating(mpy_32_16(coeff[0], coeff_lo[0], g2_pitch),
                                          mpy_32_16(coeff[1], coeff_lo[1], g_pitch), add);
            dist = add_saturating(dist, mpy_32_16(coeff[2], coeff_lo[2], g2_code), add);
            dist = add_saturating(dist, mpy_32_16(coeff[3], coeff_lo[3], g_code), add);
            dist = add_saturating(dist, mpy_32_16(coeff[4], coeff_lo[4], g_pit_cod), add);
            const int64_t diff = int64_t{dist} - dist_min;
            flag = add || comparison_saturates(diff);
            if (diff < 0) {
                dist_min = dist;
                *index1 = static_cast<Word16>(r1);
                *index2 = static_cast<Word16>(r2);
            }
        }
    }
    overflow = flag;
}

// ---- Gain_predict ----

// From the codevector's energy (the L_mac chain's result) on: every
// operator written out in 64-bit arithmetic, each saturation kept as a clamp where one is possible (the energy, L_shl, the L_mac chain, the
// table interpolations), so the values are the reference's for any input.
// Log2's normalisation is a count of leading zeros. The flag: the last
// operator, sub(14, exp), writes 0 and cannot saturate (|exp| <= 21 as
// gcode0 * 5439 * 2 >> 8 stays below 2^21), so it always ends at 0.
void gain_predict_from_energy(Word32 L_energy, const Word16* past_qua_en, Word16* gcode0, Word16* exp_gcode0,
                              Word32& overflow) {
    int32_t exp, frac;
    detail::log2_plain(L_energy, exp, frac);
    int64_t L_tmp = 2 * (int64_t{exp} * -24660 + detail::asr(frac * -24660, 15)) + 2 * 32588 * 32;
    L_tmp = detail::clamp32(L_tmp * 1024);
    for (int i = 0; i < 4; i++) {
        Word32 unread = 0;  // the flag ends at 0 whatever saturates here (below)
        L_tmp = detail::clamp32(L_tmp + detail::doubled_product(pred[i], past_qua_en[i], unread));
    }
    const int32_t gain_db = detail::asr(static_cast<Word32>(L_tmp), 16);  // Q8

    const Word32 L_pow = detail::asr(2 * gain_db * 5439, 8);  // Q16
    const int32_t pow_exp = detail::asr(L_pow, 16), pow_frac = detail::asr(L_pow, 1) & 0x7fff;
    *gcode0 = detail::low16(detail::pow2_plain(14, pow_frac));
    *exp_gcode0 = static_cast<Word16>(14 - pow_exp);
    overflow = 0;
}

void gain_predict_scalar(const Word16* past_qua_en, const Word16* code, int L_subfr, Word16* gcode0,
                         Word16* exp_gcode0, Word32& overflow) {
    int64_t sum = 0;
    for (int i = 0; i < L_subfr; i++) sum += int32_t{code[i]} * code[i];
    gain_predict_from_energy(codevector_energy(sum), past_qua_en, gcode0, exp_gcode0, overflow);
}

// ---- Dec_gain ----

// Made once (thread-safe) by the same operators as the reference.
const GainIndexEntry* gain_index_entries() {
    struct Table {
        GainIndexEntry entries[kGainIndices];
        Table() {
            Operators op(0);
            for (int i = 0; i < kGainIndices; i++) {
                const Word16 index = static_cast<Word16>(i);
                Word32 L_gbk12;
                const Word16 gain_pit = dec_gain_pitch(op, index), factor = dec_gain_factor(op, index, L_gbk12);
                Word16 memory[4] = {};
                gain_update(op, memory, L_gbk12);
                entries[i] = {gain_pit, factor, memory[0]};
            }
        }
    };
    static const Table made;
    return made.entries;
}

void dec_gain_scalar(Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en, Word16* gain_pit,
                     Word16* gain_cod, Word32& overflow) {
    dec_gain_with(gain_predict_scalar, index, code, L_subfr, past_qua_en, gain_pit, gain_cod, overflow);
}

// ---- The family's versions per level ----

void init_gain(GainKernels& t, KernelLevel level) {
    BRENVO_DSP_GAIN_ENTRIES(BRENVO_DSP_PORTABLE)
    BRENVO_DSP_USE(level, avx2, t.gain_correlations, gain_correlations_avx2);
    BRENVO_DSP_USE(level, avx2, t.gain_search, gain_search_avx2);
    BRENVO_DSP_USE(level, avx2, t.gain_predict, gain_predict_avx2);
    BRENVO_DSP_USE(level, avx2, t.dec_gain, dec_gain_avx2);
}

#if defined(BRENVO_DSP_CHECK)
void check_gain(GainKernels& t, const GainKernels& reference) {
    using dsp_check::Regions;
    BRENVO_DSP_CHECK_ENTRY(t, reference, gain_correlations,
                           [](Regions& r, const Word16* x, const Word16* const* y, const Word32* acc, int count,
                              Word32* sums, Word32&) {
                               r.in(x, L_SUBFR);
                               r.in(y, count);
                               for (int k = 0; k < count; k++) r.in(y[k], L_SUBFR);
                               r.in(acc, count);
                               r.out(sums, count);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, gain_search,
                           [](Regions& r, const Word16* coeff, const Word16* coeff_lo, Word16, Word16, Word16, Word16,
                              Word16* index1, Word16* index2, Word32&) {
                               r.in(coeff, 5);
                               r.in(coeff_lo, 5);
                               r.out(index1, 1);
                               r.out(index2, 1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, gain_predict,
                           [](Regions& r, const Word16* past_qua_en, const Word16* code, int L_subfr, Word16* gcode0,
                              Word16* exp_gcode0, Word32&) {
                               r.in(past_qua_en, 4);
                               r.in(code, L_subfr);
                               r.out(gcode0, 1);
                               r.out(exp_gcode0, 1);
                           });
    BRENVO_DSP_CHECK_ENTRY(t, reference, dec_gain,
                           [](Regions& r, Word16, const Word16* code, int L_subfr, Word16* past_qua_en,
                              Word16* gain_pit, Word16* gain_cod, Word32&) {
                               r.in(code, L_subfr);
                               r.out(past_qua_en, 4);
                               r.out(gain_pit, 1);
                               r.out(gain_cod, 1);
                           });
}
#endif

}  // namespace brenvo
