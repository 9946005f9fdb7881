// Dec_gain of a good subframe: both gains from the 7-bit index and the
// predicted code energy, the predictor memory moved on.
#include "dec_gain.h"

#include "decoder_loop.h"
#include "decoder_params.h"
#include "G729ACodecBase.h"
#include "tab_ld8a.h"

namespace brenvo {

namespace {

// The operators from the index to the pitch gain (Q14), and to the
// correction factor's sum L_gbk12 (Q13) and its half (Q12), shared by the
// reference and the table.
Word16 pitch_gain(Operators& op, Word16 index) {
    return op.add(gbk1[imap1[op.shr(index, 4)]][0], gbk2[imap2[index & 15]][0]);
}

Word16 code_factor(Operators& op, Word16 index, Word32& L_gbk12) {
    L_gbk12 = op.L_add(op.L_deposit_l(gbk1[imap1[op.shr(index, 4)]][1]), op.L_deposit_l(gbk2[imap2[index & 15]][1]));
    return op.extract_l(op.L_shr(L_gbk12, 1));
}

}  // namespace

namespace {
// The codec's toolkit on a flag of its own (the reference calls its routines).
struct Toolkit final : G729ACodecBase {
    explicit Toolkit(Word32 overflow) { overflow_flag = overflow; }
};
}  // namespace

void dec_gain_reference(Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en, Word16* gain_pit,
                        Word16* gain_cod, Word32& overflow) {
    Toolkit op(overflow);
    Word16 tmp, gcode0, exp_gcode0;
    Word32 L_gbk12, L_acc;

    *gain_pit = pitch_gain(op, index);

    gain_predict_reference(past_qua_en, code, L_subfr, &gcode0, &exp_gcode0, op.overflow_flag);

    // Correction factor: Q13 sum, Q12 for the product.
    tmp = code_factor(op, index, L_gbk12);
    L_acc = op.L_mult(tmp, gcode0);
    L_acc = op.L_shl(L_acc, op.add(op.negate(exp_gcode0), 4));
    *gain_cod = op.extract_h(L_acc);

    op.Gain_update(past_qua_en, L_gbk12);
    overflow = op.overflow_flag;
}

// Made once (thread-safe) by the same operators as the reference.
const GainIndexEntry* gain_index_entries() {
    struct Table {
        GainIndexEntry entries[kGainIndices];
        Table() {
            Toolkit op(0);
            for (int i = 0; i < kGainIndices; i++) {
                const Word16 index = static_cast<Word16>(i);
                Word32 L_gbk12;
                const Word16 gain_pit = pitch_gain(op, index), factor = code_factor(op, index, L_gbk12);
                Word16 memory[4] = {};
                op.Gain_update(memory, L_gbk12);
                entries[i] = {gain_pit, factor, memory[0]};
            }
        }
    };
    static const Table made;
    return made.entries;
}

void dec_gain_scalar(Word16 index, const Word16* code, int L_subfr, Word16* past_qua_en, Word16* gain_pit,
                     Word16* gain_cod, Word32& overflow) {
    detail::dec_gain_with(gain_predict_scalar, index, code, L_subfr, past_qua_en, gain_pit, gain_cod, overflow);
}

}  // namespace brenvo
