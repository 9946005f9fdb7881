// Checks every fast level of a DSP entry against its reference version.
//
// A test writes its inputs once and a call through the DSP tables; the check
// runs that call with the tables of each level this CPU supports and with the
// flag starting at 0 and at 1, and expects the result and the final flag of
// the reference tables, value for value.
#ifndef BRENVO_TEST_DSP_LEVEL_CHECK_H
#define BRENVO_TEST_DSP_LEVEL_CHECK_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dsp.h"

namespace brenvo_test {

// The levels above reference that this build and CPU can run.
inline std::vector<brenvo::KernelLevel> fast_levels() {
    std::vector<brenvo::KernelLevel> levels;
    for (brenvo::KernelLevel level :
         {brenvo::KernelLevel::scalar, brenvo::KernelLevel::sse2, brenvo::KernelLevel::avx2, brenvo::KernelLevel::neon})
        if (brenvo::kernel_level_supported(level)) levels.push_back(level);
    return levels;
}

// call(const DspTables&, Word32& flag) returns anything comparable with ==
// and printable by GoogleTest.
template <typename Call>
void expect_levels_match_reference(const std::string& what, Call call) {
    const brenvo::DspTables reference = brenvo::dsp_tables(brenvo::KernelLevel::reference);
    for (brenvo::Word32 start : {0, 1}) {
        brenvo::Word32 expected_flag = start;
        const auto expected = call(reference, expected_flag);
        for (brenvo::KernelLevel level : fast_levels()) {
            brenvo::Word32 flag = start;
            const auto got = call(brenvo::dsp_tables(level), flag);
            EXPECT_EQ(got, expected) << what << ", level " << brenvo::kernel_level_name(level)
                                     << ", flag starting at " << start;
            EXPECT_EQ(flag, expected_flag) << what << ", level " << brenvo::kernel_level_name(level)
                                           << ", flag starting at " << start;
        }
    }
}

// As expect_levels_match_reference; returns true when the reference's flag,
// starting at 0, ends non-zero: the case reached a saturating operator (a
// test collects these to show its fallback is among the cases checked).
template <typename Call>
bool expect_levels_match_reference_saturating(const std::string& what, Call call) {
    expect_levels_match_reference(what, call);
    brenvo::Word32 flag = 0;
    call(brenvo::dsp_tables(brenvo::KernelLevel::reference), flag);
    return flag != 0;
}

// A family function outside the tables (the tests call its versions
// directly): call(version, flag) for the reference and for each fast
// version of a level this CPU supports, the flag starting at 0 and at 1.
template <typename Function, typename Call>
void expect_versions_match_reference(const std::string& what, Function* reference,
                                     std::initializer_list<std::pair<brenvo::KernelLevel, Function*>> versions,
                                     Call call) {
    for (brenvo::Word32 start : {0, 1}) {
        brenvo::Word32 expected_flag = start;
        const auto expected = call(reference, expected_flag);
        for (const auto& [level, version] : versions) {
            if (!brenvo::kernel_level_supported(level)) continue;
            brenvo::Word32 flag = start;
            const auto got = call(version, flag);
            EXPECT_EQ(got, expected) << what << ", level " << brenvo::kernel_level_name(level)
                                     << ", flag starting at " << start;
            EXPECT_EQ(flag, expected_flag) << what << ", level " << brenvo::kernel_level_name(level)
                                           << ", flag starting at " << start;
        }
    }
}

}  // namespace brenvo_test

#endif
