// An output file is replaced only when that is wanted: never when it is
// read-only (the rename would bypass its permissions), and with
// Existing::Keep never at all, not even when the file appears while the
// new output is being written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "output_file.h"
#include "run_tool.h"

using brenvo::fileio::Existing;
using brenvo::fileio::OutputFile;
using namespace tool_test;

namespace {

const std::vector<unsigned char> kOld(10, 'o'), kNew(20, 'n');

// Writes kNew through an OutputFile and commits it; false when either fails.
bool write_new(OutputFile& out) {
    std::FILE* stream = out.stream();
    return stream != nullptr && std::fwrite(kNew.data(), 1, kNew.size(), stream) == kNew.size() && out.commit();
}

}  // namespace

TEST(OutputFile, ReadOnlyFilesAreNeverReplaced) {
    TempDir dir;
    const std::string path = dir.path("out");
    ASSERT_EQ(symlink("out", dir.path("link").c_str()), 0);
    // No write permission for anyone: refused for root too, who could write it.
    for (const mode_t mode : {0444, 0400, 0555}) {
        for (const char* name : {"out", "link"}) {
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
            write_file(path, kOld);
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            OutputFile out;
            EXPECT_FALSE(out.open(dir.path(name), false));
            EXPECT_STREQ(out.refusal(), brenvo::fileio::kReadOnly);
            ASSERT_EQ(chmod(path.c_str(), 0644), 0);
            EXPECT_TRUE(file_bytes(path) == kOld);
        }
    }
    EXPECT_EQ(directory_entries(dir.dir()), (std::set<std::string>{"link", "out"}));

    // Writable by its owner only: replaced, and keeps its mode.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    OutputFile out;
    ASSERT_TRUE(out.open(path, false));
    EXPECT_TRUE(write_new(out));
    EXPECT_TRUE(file_bytes(path) == kNew);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(OutputFile, KeepNeverReplacesAFile) {
    TempDir dir;
    const std::string path = dir.path("out");
    write_file(path, kOld);
    OutputFile refused;
    EXPECT_FALSE(refused.open(path, false, Existing::Keep));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(refused.refusal(), nullptr);
    EXPECT_TRUE(file_bytes(path) == kOld);

    // A file that appears while the output is written stays, and the new
    // output is gone with its temporary.
    const std::string later = dir.path("later");
    OutputFile out;
    ASSERT_TRUE(out.open(later, false, Existing::Keep));
    write_file(later, kOld);
    EXPECT_FALSE(write_new(out));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(file_bytes(later) == kOld);
    EXPECT_EQ(directory_entries(dir.dir()), (std::set<std::string>{"later", "out"}));

    // Where nothing is, it writes as usual.
    OutputFile fresh;
    ASSERT_TRUE(fresh.open(dir.path("fresh"), false, Existing::Keep));
    EXPECT_TRUE(write_new(fresh));
    EXPECT_TRUE(file_bytes(dir.path("fresh")) == kNew);
}
