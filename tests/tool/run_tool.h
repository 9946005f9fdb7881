// Runs a command-line tool as a child process and captures what it prints.
#ifndef BRENVO_TEST_RUN_TOOL_H
#define BRENVO_TEST_RUN_TOOL_H

#include <string>
#include <vector>

namespace tool_test {

struct ToolRun {
    int exit_code = -1;  // -1 if the tool did not exit normally
    std::string out;     // standard output and standard error, interleaved
};

// Runs program with args. A file_size_limit >= 0 caps the size of files the
// tool may write (the write then fails with an error instead of a signal).
ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 long file_size_limit = -1);

// A fresh empty directory for one test, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

bool file_exists(const std::string& path);

void write_file(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace tool_test

#endif
