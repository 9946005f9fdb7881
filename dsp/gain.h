// The gains family: the correlations the encoder's gain quantizer starts
// from, its search over the pre-selected codebook rows, the prediction of
// the fixed-codebook gain (both codecs) and the decoder's gains of a good
// subframe.
//
// Each entry's reference version is the codec's own statement of the routine
// (the correlations in encoder/g729aen_cor_func.cpp, the search in
// encoder/g729aen_qua_gain.cpp, Gain_predict in common/gainpred.cpp,
// Dec_gain in decoder/g729ade_dec_gain.cpp); the fast portable versions are
// in gain.cpp, the instruction-set versions in x86/gain_<isa>.cpp.
#ifndef BRENVO_DSP_GAIN_H
#define BRENVO_DSP_GAIN_H

#include <cstdint>

#include "level.h"
#include "plain_arith.h"
#include "versions.h"

namespace brenvo {

class Operators;

// The chains of G_pitch and Corr_xy2, which share one operand x: sums[k] =
// acc[k] + L_mac over i < 40 of x[i] y[k][i], for k < count (1..3; only
// y[0..count-1] and sums[0..count-1] are touched), one chain after the
// other. overflow as they leave it (they only ever set it).
using GainCorrelations = void(const Word16* x, const Word16* const* y, const Word32* acc, int count, Word32* sums,
                              Word32& overflow);
// Qua_gain's search: of rows cand1..cand1+3 of gbk1 (cand1 0..4) and
// cand2..cand2+7 of gbk2 (cand2 0..8), pairs with a pitch part of 16383 or
// more skipped when tameflag is 1, the first pair with the smallest error
// given the five error terms coeff/coeff_lo (split form, coeff_lo
// 0..32767) and the predicted code gain gcode0; cand1, cand2 when none is
// tried. The flag as the last pair's operators leave it (each pair's add()
// and mult() calls write 0; its L_add chain and the comparison's L_sub may
// set it).
using GainSearch = void(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                        Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow);
// Gain_predict: the predicted gain gcode0 * 2^-exp_gcode0 of the codevector
// code[0..L_subfr-1] from the memory past_qua_en (4 values, Q10), which is
// only read. Its last operator, sub(14, exp), writes the flag: it ends at 0.
using GainPredict = void(const Word16* past_qua_en, const Word16* code, int L_subfr, Word16* gcode0,
                         Word16* exp_gcode0, Word32& overflow);
// Dec_gain of a good subframe: gain_pit (Q14) and gain_cod (Q1) from the
// 7-bit index (0..127) and code[0..L_subfr-1], past_qua_en (4 values, Q10)
// moved on. The last operator, Gain_update's mult by 24660, cannot saturate
// and writes 0: the flag ends at 0.
using DecGain = void(Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en, Word16* gain_pit,
                     Word16* gain_cod, Word32& overflow);

// The table (gain.cpp fills it): its entries, in its order.
#define BRENVO_DSP_GAIN_ENTRIES(X) \
    X(GainCorrelations, gain_correlations) \
    X(GainSearch, gain_search) \
    X(GainPredict, gain_predict) \
    X(DecGain, dec_gain)
BRENVO_DSP_TABLE(GainKernels, gain, BRENVO_DSP_GAIN_ENTRIES);

// ---- The gain correlations ----
// With |acc[k]| <= 1 and ex ey[k] < 2^60 (products_bound) every partial sum
// of chain k stays within 1 + 2 (2^30 - 1) = MAX_32, so no chain saturates
// and the flag stays as it is.
static inline bool gain_correlations_bound(int64_t ex, const int64_t* ey, const Word32* acc, int count) {
    for (int k = 0; k < count; k++)
        if (acc[k] < -1 || acc[k] > 1 || !detail::products_bound(ex, ey[k])) return false;
    return true;
}

// ---- The search ----
// The fast versions run the reference's arithmetic without the operators:
// the table parts are small and non-negative, so their sums and the four
// gain products cannot saturate (g_pitch is 0..22215, tmp 0..20719, g_code
// within +-20720, and the products below 22215 in magnitude), nor can the
// five error terms (coeff_lo is 0..32767, as L_Extract makes it); only their
// sums and the comparison saturate, either way.

constexpr Word16 TAMED_PITCH_LIMIT = 16383;  // Q14: tamed quantized pitch gains stay below

// Counts the rare path of tamed pairs skipped, for versions that skip
// several at once (gain.cpp).
void note_tamed_pairs_skipped();

// The flag the reference's comparison L_sub(dist, dist_min) leaves: set when
// the difference leaves 32 bits, on either side.
static inline bool comparison_saturates(int64_t diff) { return diff > MAX_32 || diff < MIN_32; }

// ---- Gain_predict ----
// The fast versions make the codevector's energy (the L_mac chain over the
// squares) from its plain sum and run everything after it in plain
// arithmetic (gain.cpp).

// The chain of L_mac over squares only grows: it ends at min(2 sum, MAX_32)
// (a -32768 square, which L_mult clamps, takes the sum past MAX_32 anyway).
static inline Word32 codevector_energy(int64_t sum_of_squares) { return detail::clamp32(2 * sum_of_squares); }

// Everything after the energy.
void gain_predict_from_energy(Word32 L_energy, const Word16* past_qua_en, Word16* gcode0, Word16* exp_gcode0,
                              Word32& overflow);

// ---- Dec_gain ----
// What depends on the gain index alone comes from a table made once by the
// reference's own steps, the rest from the Gain_predict version given.

// The reference's steps from the index (decoder/g729ade_dec_gain.cpp): the
// pitch gain (Q14), and the correction factor (Q12) with its sum L_gbk12 (Q13).
Word16 dec_gain_pitch(Operators& op, Word16 index);
Word16 dec_gain_factor(Operators& op, Word16 index, Word32& L_gbk12);
// Gain_update (common/gainpred.cpp): the memory moved on with 20 log10 of
// the correction factor L_gbk12 (Q13) in Q10.
void gain_update(Operators& op, Word16* past_qua_en, Word32 L_gbk12);

// Per 7-bit gain index: the pitch gain (Q14), the code gain's correction
// factor halved (Q12) and the quantized energy Gain_update stores (Q10).
struct GainIndexEntry {
    Word16 gain_pit, factor, qua_en;
};
constexpr int kGainIndices = 128;
const GainIndexEntry* gain_index_entries();

// Dec_gain of a good subframe as the reference makes it: the index's entry,
// the prediction, gain_cod = extract_h(L_shl(L_mult(factor, gcode0), 4 -
// exp_gcode0)), the memory moved on. The index is a 7-bit field, 0..127 (as
// the reference's table lookups need).
template <typename GainPredictVersion>
static void dec_gain_with(GainPredictVersion gain_predict, Word16 index, const Word16* code, int L_subfr,
                          Word16* past_qua_en, Word16* gain_pit, Word16* gain_cod, Word32& overflow) {
    const GainIndexEntry& e = gain_index_entries()[index];
    Word16 gcode0, exp_gcode0;
    Word32 unread = 0;
    gain_predict(past_qua_en, code, L_subfr, &gcode0, &exp_gcode0, unread);
    const Word32 product = detail::doubled_product(e.factor, gcode0, unread);
    *gain_pit = e.gain_pit;
    *gain_cod = static_cast<Word16>(detail::asr(detail::shifted_left(product, 4 - exp_gcode0), 16));
    past_qua_en[3] = past_qua_en[2];
    past_qua_en[2] = past_qua_en[1];
    past_qua_en[1] = past_qua_en[0];
    past_qua_en[0] = e.qua_en;
    overflow = 0;
}

}  // namespace brenvo

#endif
