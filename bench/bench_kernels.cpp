// Time per call of every DSP entry at every level this build and CPU run
// (Google Benchmark), on the cases the DSP tests and fuzz targets make
// (tests/dsp/cases/) with ordinary inputs only (no saturating edge values,
// which would send the fast versions to their exact fallbacks): a fixed set
// per entry, cycled through, each call on fresh copies of its inputs.
// Names are FAMILY.ENTRY/LEVEL, so --benchmark_filter='syn_filt' compares
// one kernel's levels and --benchmark_filter='/avx2' one level's kernels.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cases.h"

namespace {

constexpr int kCases = 32;

void register_kernels() {
    std::vector<brenvo::KernelLevel> levels = {brenvo::KernelLevel::reference};
    for (brenvo::KernelLevel level : dsp_cases::fast_levels()) levels.push_back(level);
    for (const dsp_cases::FamilyCases* family : dsp_cases::all_families())
        for (const dsp_cases::EntryCases& entry : family->entries) {
            // The same cases at every level of the entry.
            dsp_cases::SeededWords words(static_cast<uint32_t>(std::hash<std::string>()(entry.entry)), true);
            std::vector<dsp_cases::Case> cases;
            for (int n = 0; n < kCases; n++) cases.push_back(entry.make(words));
            for (brenvo::KernelLevel level : levels) {
                const std::string name =
                    std::string(family->family) + "." + entry.entry + "/" + brenvo::kernel_level_name(level);
                const brenvo::DspTables tables = brenvo::dsp_tables(level);
                benchmark::RegisterBenchmark(name.c_str(), [cases, tables](benchmark::State& state) {
                    size_t n = 0;
                    brenvo::Word32 flag = 0;
                    for (auto _ : state) {
                        cases[n].call(tables, flag);
                        n = n + 1 == cases.size() ? 0 : n + 1;
                    }
                    benchmark::DoNotOptimize(flag);
                });
            }
        }
}

}  // namespace

int main(int argc, char** argv) {
    register_kernels();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
