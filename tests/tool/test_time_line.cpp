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
    // The whole speech corpus: long enough (about a second of processor
    // time) that a wrong unit or factor cannot hide in the rounding.
    std::vector<short> corpus;
    ASSERT_TRUE(brenvo_test::read_corpus(corpus));
    std::vector<unsigned char> bytes;
    for (short s : corpus) {
        bytes.push_back(static_cast<unsigned char>(s & 0xff));
        bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xff));
    }
    TempDir dir;
    write_file(dir.path("in"), bytes);

    const double before = children_cpu_seconds();
    const ToolRun run = run_tool(BRENVO_ENCODER_TOOL, {dir.path("in"), dir.path("out")});
    const double used = children_cpu_seconds() - before;
    ASSERT_EQ(run.exit_code, 0) << run.out.substr(0, 300);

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
