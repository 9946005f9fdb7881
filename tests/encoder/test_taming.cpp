/*
 * Checks the encoder's four-entry error memory from both sides: test_err reads it to decide
 * whether a delay needs taming, and update_exc_err enters a new worst-case error at entry 0 and
 * moves the older ones down. Entries are in Q14 and start at 1.0 (16384). The earlier tests
 * exercise one of the two methods alone, writing the memory directly where they need other values;
 * the last one loops both until taming turns on.
 */
#include <gtest/gtest.h>

#include "G729AEncoder.h"

using brenvo::G729AEncoder;
using brenvo::Word16;
using brenvo::Word32;

namespace {

constexpr Word32 THRESHOLD = 983040000;  // 60000 in Q14

TEST(TestErr, FreshStateNeverAsksForTaming) {
    G729AEncoder enc;
    for (Word32 e : enc.L_exc_err) EXPECT_EQ(e, 16384);
    for (Word16 T0 = 20; T0 <= 143; T0++)
        for (Word16 frac = -1; frac <= 1; frac++) EXPECT_EQ(enc.test_err(T0, frac), 0);
}

// The zones read run from (T0 + [frac > 0] - 50) / 40 to (T0 + [frac > 0] + 8) / 40.
TEST(TestErr, ReadsOnlyTheZonesTheDelayReaches) {
    struct Case {
        Word16 T0, frac;
        bool zone[4];
    };
    const Case cases[] = {
        {20, 0, {true, false, false, false}},   // 0 .. 28
        {31, 0, {true, false, false, false}},   // 39 is still zone 0
        {31, 1, {true, true, false, false}},    // 32 + 8 = 40 reaches zone 1
        {89, 0, {true, true, true, false}},     // 39 .. 97
        {143, 1, {false, false, true, true}},   // 94 .. 152
        {143, 0, {false, false, true, true}},   // 93 .. 151
        {90, -1, {false, true, true, false}},   // 40 .. 98
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; k++) {
            // A new encoder per zone leaves the other three at 1.0, so a result of 1 can only come
            // from zone k.
            G729AEncoder enc;
            enc.L_exc_err[k] = THRESHOLD + 1;
            const int t1 = c.T0 + (c.frac > 0);
            const bool reached = k >= std::max(t1 - 50, 0) / 40 && k <= (t1 + 8) / 40;
            ASSERT_EQ(reached, c.zone[k]) << "case table, T0 " << c.T0;
            EXPECT_EQ(enc.test_err(c.T0, c.frac), c.zone[k] ? 1 : 0)
                << "T0 " << c.T0 << " frac " << c.frac << " zone " << k;
        }
    }
}

TEST(TestErr, ThresholdIsStrict) {
    G729AEncoder enc;
    enc.L_exc_err[0] = THRESHOLD;
    EXPECT_EQ(enc.test_err(20, 0), 0);
    enc.L_exc_err[0] = THRESHOLD + 1;
    EXPECT_EQ(enc.test_err(20, 0), 1);
}

// Each zone the delay reads gives 1.0 + gain * its error (Q14); with gain 1.0
// and errors divisible by 4 that is exact. The worst enters at entry 0.
TEST(UpdateExcErr, WorstGrownErrorEntersTheMemory) {
    struct Case {
        Word16 gain, T0;
        Word32 before[4];
        Word32 entered;
    };
    // At T0 20 the growth gives 1.0 + 1.0 = 2.0, then 1.0 + 2.0 = 3.0, which is 49152. From T0 40
    // up the zones run from (T0 - 40) / 40 to (T0 - 1) / 40, so 100 reads 1 and 2.
    const Case cases[] = {
        {16384, 20, {16384, 16384, 16384, 16384}, 49152},  // T0 < 40: applied twice
        {16384, 39, {40000, 0, 0, 0}, 16384 + 16384 + 40000},
        {16384, 40, {100, 65536, 4, 8}, 16384 + 100},       // delays 0..39: zone 0 only
        {16384, 79, {100, 65536, 4000000, 8}, 16384 + 65536},  // zones 0 and 1
        {16384, 143, {100, 65536, 40000, 1000000}, 16384 + 1000000},  // zones 2 and 3
        {0, 143, {100, 65536, 40000, 1000000}, 16384},
        {8192, 60, {0, 32768, 0, 0}, 16384 + 16384},        // gain 0.5
        {16384, 100, {0, 2147483644, 2147483644, 0}, brenvo::MAX_32},  // saturates
    };
    for (const Case& c : cases) {
        G729AEncoder enc;
        std::copy(c.before, c.before + 4, enc.L_exc_err);
        enc.update_exc_err(c.gain, c.T0);
        EXPECT_EQ(enc.L_exc_err[0], c.entered) << "gain " << c.gain << " T0 " << c.T0;
        // The old entry 3 drops out, even when it was the worst.
        EXPECT_TRUE(std::equal(c.before, c.before + 3, enc.L_exc_err + 1)) << "T0 " << c.T0;
    }
}

TEST(UpdateExcErr, RepeatedHighGainsOnShortDelaysTurnTamingOn) {
    G729AEncoder enc;
    int subframes = 0;
    // Delay 30 reads only entry 0, the newest. Applied twice, gain 1.2 turns an error E into 2.2 +
    // 1.44 E, which passes 60000 after about 26 rounds; the cap of 100 ends the loop if growth
    // stalls.
    while (enc.test_err(30, 0) == 0 && subframes < 100) {
        enc.update_exc_err(19661, 30);  // 1.2: the error grows without bound
        subframes++;
    }
    EXPECT_GT(subframes, 1);
    EXPECT_LT(subframes, 100);
    enc.Init_exc_err();
    for (Word32 e : enc.L_exc_err) EXPECT_EQ(e, 16384);
}

}  // namespace
