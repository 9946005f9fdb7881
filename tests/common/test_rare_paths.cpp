// Proof that the rare-path net reaches what it pins: every rare-path counter
// (common/rare_path.h) is entered by the streams of tests/support/
// synthetic_cases.h. Built only with BRENVO_RARE_PATH_COUNTERS=ON.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "G729AEncoder.h"
#include "rare_path.h"
#include "synthetic_cases.h"

using brenvo::RarePath;
namespace rare_path = brenvo::rare_path;

namespace {

// No input signal reaches these two, so they are entered directly:
// - the lag window and the white-noise correction keep every reflection
//   coefficient of the encoder's LP analysis at or below 0.99879 (reached by
//   a tone at 0 Hz or 4 kHz), under the 0.99945 that Levinson rejects;
// - the adaptive vector is the past excitation through the interpolation
//   filter, so it is never proportional to a four-pulse codevector, which is
//   what it takes for the gain quantizer's denominator to vanish.
const std::set<RarePath> kDrivenDirectly = {RarePath::LevinsonUnstable,
                                            RarePath::GainDenominatorDegenerate};

void drive_directly() {
    brenvo::G729AEncoder enc;
    // r[2] = -r[0] (almost): the second reflection coefficient is about 0.9998.
    const brenvo::Word16 r_h[11] = {16384, 0, -16380, 0, 0, 0, 0, 0, 0, 0, 0};
    const brenvo::Word16 r_l[11] = {};
    brenvo::Word16 a[11], rc[10];
    enc.Levinson(r_h, r_l, a, rc);

    // c0 = c2 = 1 and c4 = 2 (y2 proportional to y1): 4 c0 c2 - c4^2 = 0.
    const brenvo::Word16 code[40] = {8191};
    const brenvo::Word16 c[5] = {16384, -16384, 16384, -16384, 16384};
    const brenvo::Word16 e[5] = {14, 13, 14, 13, 13};
    brenvo::Word16 gain_pit, gain_cod;
    enc.Qua_gain(code, c, e, 40, &gain_pit, &gain_cod, 0);
}

TEST(RarePaths, TheNetReachesEveryPath) {
    rare_path::reset();
    testing::internal::CaptureStdout();  // LSP stability warnings
    const std::vector<brenvo_test::NetStream> streams = brenvo_test::net_streams();
    brenvo_test::decode_net(streams, [](const std::string&, const brenvo_test::NetStream&,
                                        const std::vector<short>&) {});
    testing::internal::GetCapturedStdout();
    for (const auto& s : streams) ASSERT_FALSE(s.bits.empty()) << s.name << " could not be made";

    std::printf("%-28s %10s  %s\n", "rare path", "entries", "what it does");
    for (int i = 0; i < brenvo::kRarePathCount; i++) {
        const RarePath id = static_cast<RarePath>(i);
        std::printf("%-28s %10lu  %s\n", rare_path::name(id), rare_path::count(id), rare_path::description(id));
        if (kDrivenDirectly.count(id) == 0) {
            EXPECT_GT(rare_path::count(id), 0u) << rare_path::name(id) << ": " << rare_path::description(id);
        }
    }
}

TEST(RarePaths, PathsNoInputReachesAreEnteredDirectly) {
    rare_path::reset();
    drive_directly();
    for (RarePath id : kDrivenDirectly) EXPECT_EQ(rare_path::count(id), 1u) << rare_path::name(id);
}

}  // namespace
