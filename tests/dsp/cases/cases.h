// Calls of the DSP entries with their inputs made within each entry's
// contract, from biased words (words.h): the same cases for the tests, the
// differential fuzz targets (fuzz/fuzz_dsp.cpp) and the per-kernel
// benchmark (bench/bench_kernels.cpp).
#ifndef BRENVO_TEST_DSP_CASES_H
#define BRENVO_TEST_DSP_CASES_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp.h"
#include "words.h"

namespace dsp_cases {

// One call of one entry. call runs it through the tables given on fresh
// copies of the inputs (the copies' buffers are made once, so a call
// allocates nothing); result gives everything the last call wrote and its
// return value, so that two levels' calls compare with ==.
struct Case {
    std::function<void(const brenvo::DspTables&, Word32& flag)> call;
    std::function<std::vector<int64_t>()> result;
};

// Makes a case of one entry within its contract.
using CaseMaker = Case (*)(Words&);

struct EntryCases {
    const char* entry;
    CaseMaker make;
};

struct FamilyCases {
    const char* family;
    std::vector<EntryCases> entries;
};

// Every family's cases (the registry is made from dsp/sources.cmake's list).
const std::vector<const FamilyCases*>& all_families();
const FamilyCases* family_cases(const std::string& family);

// A case from a state with call(tables, flag) and result() members.
template <class State>
Case make_case(State state) {
    auto s = std::make_shared<State>(std::move(state));
    return {[s](const brenvo::DspTables& t, Word32& flag) { s->call(t, flag); }, [s] { return s->result(); }};
}

// What a call wrote, gathered for comparison.
class Result {
public:
    template <class T>
    Result& add(const std::vector<T>& v) {
        for (const T& x : v) values_.push_back(static_cast<int64_t>(x));
        return *this;
    }
    template <class T>
    Result& add(const T* v, int n) {
        for (int i = 0; i < n; i++) values_.push_back(static_cast<int64_t>(v[i]));
        return *this;
    }
    Result& add(int64_t x) {
        values_.push_back(x);
        return *this;
    }
    std::vector<int64_t> values() const { return values_; }

private:
    std::vector<int64_t> values_;
};

// A stable LP filter (11 Q12 coefficients) as the codec's analysis makes it,
// of a speech-like frame (the reference versions' autocorrelation, lag
// window and recursion).
std::vector<Word16> lp_filter(Words& w);

// The levels above reference this build and CPU run.
std::vector<brenvo::KernelLevel> fast_levels();

// Runs c at the reference and at every fast level, the flag starting at
// start; empty when all agree, else what differs first (level, what).
std::string first_difference(const Case& c, Word32 start);

// One input of a family's differential fuzz target (fuzz/fuzz_dsp.cpp): its
// first bits pick the entry and the flag it starts from, the rest make the
// entry's inputs. Empty when every level agrees with the reference, else
// the entry and what differs.
std::string fuzz_one_input(const FamilyCases& family, const uint8_t* data, size_t size);

}  // namespace dsp_cases

#endif
