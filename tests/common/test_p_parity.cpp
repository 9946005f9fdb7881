/*
 * Checks the pitch index parity bit on worked values, then over all 256 indices with both the
 * right and the wrong bit.
 */
#include <gtest/gtest.h>

#include "codec_ops.h"

using brenvo::Word16;

namespace {

TEST(PitchParity, WorkedExamples) {
    CodecOps op;
    // The result is 1 for an even number of set bits among bits 2 to 7: 90 has three, giving 0.
    const Word16 cases[][2] = {{0, 1}, {4, 0}, {90, 0}, {255, 1}, {3, 1}, {7, 0}};
    for (const auto& c : cases) EXPECT_EQ(op.Parity_Pitch(c[0]), c[1]) << c[0];
}

TEST(PitchParity, CheckAcceptsItsOwnBitAndRejectsTheOther) {
    CodecOps op;
    for (Word16 index = 0; index < 256; index++) {
        const Word16 p = op.Parity_Pitch(index);
        EXPECT_EQ(op.Check_Parity_Pitch(index, p), 0) << index;
        EXPECT_EQ(op.Check_Parity_Pitch(index, static_cast<Word16>(1 - p)), 1) << index;
        // Bits 0..1 of the index are not covered.
        EXPECT_EQ(op.Parity_Pitch(static_cast<Word16>(index ^ 3)), p) << index;
    }
}

}  // namespace
