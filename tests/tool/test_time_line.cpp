// The encoder tool's closing time line ("\n%2.1f seconds\n") reports the
// processor time of its coding loop in seconds: checked against the
// processor time that the child process used, as the system counts it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_tool.h"
#include "speech_corpus.h"

using namespace tool_test;

namespace {

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// User plus system time of the children waited for so far.
double children_cpu_seconds() {
    rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return seconds_of(u.ru_utime) + seconds_of(u.ru_stime);
}

TEST(ToolTimeLine, ReportsTheProcessorTimeOfTheRunInSeconds) {
    // The speech corpus, repeated until the run takes at least half a second
    // of processor time: long enough that a wrong unit or factor cannot hide
    // in the rounding, however fast the coder or the machine.
    std::vector<short> corpus;
    ASSERT_TRUE(brenvo_test::read_corpus(corpus));
    std::vector<unsigned char> once;
    for (short s : corpus) {
        once.push_back(static_cast<unsigned char>(s & 0xff));
        once.push_back(static_cast<unsigned char>((s >> 8) & 0xff));
    }
    TempDir dir;
    std::vector<unsigned char> bytes = once;
    ToolRun run;
    double used = 0;
    for (;;) {
        write_file(dir.path("in"), bytes);
        const double before = children_cpu_seconds();
        run = run_tool(BRENVO_ENCODER_TOOL, {dir.path("in"), dir.path("out")});
        used = children_cpu_seconds() - before;
        ASSERT_EQ(run.exit_code, 0) << run.out.substr(0, 300);
        if (used >= 0.5 || bytes.size() >= 64 * once.size()) break;
        // Doubling keeps the total work under twice the final run's.
        const std::vector<unsigned char> copy = bytes;
        bytes.insert(bytes.end(), copy.begin(), copy.end());
    }

    const size_t end = run.out.rfind(" seconds\n");
    ASSERT_NE(end, std::string::npos) << "no time line";
    const size_t start = run.out.rfind('\n', end);
    ASSERT_NE(start, std::string::npos);
    double printed = -1;
    ASSERT_EQ(std::sscanf(run.out.c_str() + start + 1, "%lf", &printed), 1);

    std::printf("time line %.1f s, processor time used %.3f s\n", printed, used);
    ASSERT_GT(used, 0.2) << "too short a run to judge the time line";
    // The line leaves out start-up and file opening and is rounded to 0.1 s.
    EXPECT_NEAR(printed, used, 0.06 + 0.15 * used);
}

}  // namespace
