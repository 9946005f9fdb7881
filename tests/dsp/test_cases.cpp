// Every entry of every family on seeded cases made within its contract (the
// cases the differential fuzz targets and the kernel benchmark run too):
// each fast level against the reference, the flag starting at 0 and at 1.
#include <gtest/gtest.h>

#include <string>

#include "cases.h"

namespace {

constexpr int kCasesPerEntry = 1000;

TEST(DspCases, EveryEntryOfEveryFamilyMatchesTheReference) {
    ASSERT_FALSE(dsp_cases::all_families().empty());
    for (const dsp_cases::FamilyCases* family : dsp_cases::all_families()) {
        for (const dsp_cases::EntryCases& entry : family->entries) {
            dsp_cases::SeededWords words(static_cast<uint32_t>(std::hash<std::string>()(entry.entry)));
            for (int n = 0; n < kCasesPerEntry; n++) {
                const dsp_cases::Case c = entry.make(words);
                for (brenvo::Word32 start : {0, 1}) {
                    const std::string difference = dsp_cases::first_difference(c, start);
                    ASSERT_TRUE(difference.empty()) << family->family << "." << entry.entry << ", case " << n << ": "
                                                    << difference;
                }
            }
        }
    }
}

}  // namespace
