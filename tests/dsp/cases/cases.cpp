// Running a case at every level.
#include "cases.h"

#include <sstream>

#include "tab_ld8a.h"

namespace dsp_cases {

std::vector<Word16> lp_filter(Words& w) {
    // A slowly varying frame is what a windowed stretch of speech looks like.
    const std::vector<Word16> x = w.words(brenvo::L_WINDOW);
    Word16 r_h[brenvo::MP1], r_l[brenvo::MP1], rc[brenvo::M];
    std::vector<Word16> a(brenvo::MP1, 0);
    // This flag stays local, so an overflow while the input is being made does not reach the flag
    // that the levels are compared on.
    Word32 flag = 0;
    brenvo::autocorr_reference(x.data(), brenvo::hamwindow, r_h, r_l, flag);
    brenvo::lag_window_reference(r_h, r_l, brenvo::lag_h, brenvo::lag_l, brenvo::M, flag);
    // When the recursion reports failure, its output is replaced by 4096 (1.0 in Q12) and zeros, a
    // filter that passes its input unchanged, so callers still get MP1 usable coefficients.
    if (!brenvo::levinson_reference(r_h, r_l, a.data(), rc, flag)) {
        a.assign(brenvo::MP1, 0);
        a[0] = 4096;
    }
    return a;
}

std::vector<brenvo::KernelLevel> fast_levels() {
    std::vector<brenvo::KernelLevel> levels;
    // The reference is left out because it is what the others are compared with. Unsupported
    // levels are skipped, since their tables could not be run here.
    for (brenvo::KernelLevel level :
         {brenvo::KernelLevel::scalar, brenvo::KernelLevel::sse2, brenvo::KernelLevel::avx2, brenvo::KernelLevel::neon})
        if (brenvo::kernel_level_supported(level)) levels.push_back(level);
    return levels;
}

const FamilyCases* family_cases(const std::string& family) {
    for (const FamilyCases* f : all_families())
        if (family == f->family) return f;
    return nullptr;
}

std::string first_difference(const Case& c, Word32 start) {
    const brenvo::DspTables reference = brenvo::dsp_tables(brenvo::KernelLevel::reference);
    Word32 expected_flag = start;
    c.call(reference, expected_flag);
    // The expected values are taken before another level runs, because all levels share the case's
    // state and the next call overwrites it.
    const std::vector<int64_t> expected = c.result();
    for (brenvo::KernelLevel level : fast_levels()) {
        Word32 flag = start;
        c.call(brenvo::dsp_tables(level), flag);
        const std::vector<int64_t> got = c.result();
        std::ostringstream what;
        // The sizes are compared first because the loop below indexes expected by got's length.
        if (got.size() != expected.size()) {
            what << brenvo::kernel_level_name(level) << ": " << got.size() << " values, reference " << expected.size();
            return what.str();
        }
        for (size_t i = 0; i < got.size(); i++)
            if (got[i] != expected[i]) {
                what << brenvo::kernel_level_name(level) << ": value " << i << " is " << got[i] << ", reference "
                     << expected[i];
                return what.str();
            }
        // The flag is checked after the values, so a kernel wrong in both is reported by its first
        // wrong value.
        if (flag != expected_flag) {
            what << brenvo::kernel_level_name(level) << ": flag " << flag << ", reference " << expected_flag
                 << " (from " << start << ")";
            return what.str();
        }
    }
    return {};
}

std::string fuzz_one_input(const FamilyCases& family, const uint8_t* data, size_t size) {
    FuzzWords words(data, size);
    // The range includes both ends: four entries give an index of 0 to 3. A family needs at least
    // one entry.
    const EntryCases& entry = family.entries[static_cast<size_t>(words.range(0, static_cast<int>(family.entries.size()) - 1))];
    const Word32 start = words.coin() ? 1 : 0;
    // The words are used in a fixed order: entry, starting flag, then inputs. Changing it gives
    // saved fuzz inputs another meaning.
    const std::string difference = first_difference(entry.make(words), start);
    return difference.empty() ? difference : std::string(family.family) + "." + entry.entry + ": " + difference;
}

}  // namespace dsp_cases
