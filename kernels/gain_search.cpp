// Portable versions of the gain quantizer's search over its pre-selected rows.
#include "operators.h"
#include "rare_path.h"
#include "subframe_search.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

constexpr Word16 TAMED_PITCH_LIMIT = 16383;  // Q14: tamed quantized pitch gains stay below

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

// Strict comparison: of equal distances the first pair in search order stays.
void gain_search_reference(const Word16* coeff, const Word16* coeff_lo, Word16 gcode0, Word16 cand1, Word16 cand2,
                           Word16 tameflag, Word16* index1, Word16* index2, Word32& overflow) {
    Operators op(overflow);
    Word16 i, j, tmp;
    Word16 g_pitch, g2_pitch, g_code, g2_code, g_pit_cod;
    Word32 L_tmp, L_dist_min, L_temp, L_acc;

    L_dist_min = MAX_32;
    *index1 = cand1;
    *index2 = cand2;

    for (i = 0; i < NCAN1; i++) {
        for (j = 0; j < NCAN2; j++) {
            const Word16 r1 = op.add(cand1, i);
            const Word16 r2 = op.add(cand2, j);
            g_pitch = op.add(gbk1[r1][0], gbk2[r2][0]);  // Q14
            if (tameflag == 1 && g_pitch >= TAMED_PITCH_LIMIT) {
                BRENVO_RARE_PATH(TamedGainPairSkipped);
                continue;
            }

            L_acc = op.L_deposit_l(gbk1[r1][1]);
            L_acc = op.L_add(L_acc, op.L_deposit_l(gbk2[r2][1]));  // Q13
            tmp = op.extract_l(op.L_shr(L_acc, 1));                // Q12
            g_code = op.mult(gcode0, tmp);
            g2_pitch = op.mult(g_pitch, g_pitch);
            g2_code = op.mult(g_code, g_code);
            g_pit_cod = op.mult(g_code, g_pitch);

            L_tmp = op.Mpy_32_16(coeff[0], coeff_lo[0], g2_pitch);
            L_temp = op.Mpy_32_16(coeff[1], coeff_lo[1], g_pitch);
            L_tmp = op.L_add(L_tmp, L_temp);
            L_temp = op.Mpy_32_16(coeff[2], coeff_lo[2], g2_code);
            L_tmp = op.L_add(L_tmp, L_temp);
            L_temp = op.Mpy_32_16(coeff[3], coeff_lo[3], g_code);
            L_tmp = op.L_add(L_tmp, L_temp);
            L_temp = op.Mpy_32_16(coeff[4], coeff_lo[4], g_pit_cod);
            L_tmp = op.L_add(L_tmp, L_temp);

            if (op.L_sub(L_tmp, L_dist_min) < 0) {
                L_dist_min = L_tmp;
                *index1 = r1;
                *index2 = r2;
            }
        }
    }
    overflow = op.overflow_flag;
}

// The reference's arithmetic without the operators: the table parts are
// small and non-negative, so their sums and the four gain products cannot
// saturate (g_pitch is 0..22215, tmp 0..20719, g_code within +-20720, and
// the products below 22215 in magnitude), nor can the five error terms
// (coeff_lo is 0..32767, as L_Extract makes it); only their sums saturate.
// The flag ends as the last pair leaves it: every pair starts with add() and
// mult() calls that write 0, so only its last L_add and the comparison's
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
            flag = add || diff < MIN_32;
            if (diff < 0) {
                dist_min = dist;
                *index1 = static_cast<Word16>(r1);
                *index2 = static_cast<Word16>(r2);
            }
        }
    }
    overflow = flag;
}

}  // namespace brenvo
