// Runs a command-line tool as a child process and captures what it prints.
#ifndef BRENVO_TEST_RUN_TOOL_H
#define BRENVO_TEST_RUN_TOOL_H

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tool_test {

struct ToolRun {
    int exit_code = -1;  // -1 if the tool did not exit normally
    int signal = 0;      // the signal that ended it, if one did
    std::string out;     // standard output (and standard error unless split)
    std::string err;     // standard error when split
};

struct RunOptions {
    long file_size_limit = -1;  // >= 0: writes beyond it fail with an error
    bool split = false;         // capture standard error apart from standard output
    bool close_stdin_stdout = false;  // start with descriptors 0 and 1 closed
    bool endless_input = false;       // standard input is a pipe of zeros that never ends
    std::string input;                // else this is standard input (empty: /dev/null)
    int signal = 0;                   // sent once interrupt_after appears in the output,
    std::string interrupt_after;      // or else once interrupt_after_ms have passed
    int interrupt_after_ms = -1;
    std::vector<std::string> environment;  // NAME=VALUE set for the tool
    // Cut to 0 bytes as soon as standard output shows anything: the tool has
    // opened its input by then, and a pipe that is not read meanwhile holds
    // it back from reading much further.
    std::string truncate_on_output;
};

// Whether the tools run natively, not under an emulator (a cross build's
// qemu-user): only then can a library be preloaded into them (out_of_memory)
// or their system calls be traced.
bool tools_run_natively();

// Adds option ("detect_leaks=0") to the AddressSanitizer options the tool
// gets (those of this process, if any); nothing to a build without it.
void add_asan_option(RunOptions& options, const std::string& option);

// Options under which the tool cannot make the codec objects named by which
// ("encoder", "decoder" or "both"): they run out of memory, everything else
// does not.
RunOptions out_of_memory(const std::string& which, RunOptions options = {});

// Runs program with args. A file_size_limit >= 0 caps the size of files the
// tool may write (the write then fails with an error instead of a signal).
ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 long file_size_limit = -1);

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options);

// A tool running beside the test (a receiver, a capture), its standard
// output and error read into one text while the test goes on. Every wait is
// bounded; a tool still running when the object goes is killed.
class BackgroundTool {
public:
    BackgroundTool(const std::string& program, const std::vector<std::string>& args);
    ~BackgroundTool();
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    // Reads its output until done(output) (true) or timeout_ms pass, or it
    // closes its output (false).
    bool wait_until(const std::function<bool(const std::string&)>& done, int timeout_ms);

    // Until text appears in its output.
    bool wait_for(const std::string& text, int timeout_ms);

    // What it has printed so far.
    const std::string& output() const { return out_; }

    void signal(int sig);
    int pid() const { return pid_; }

    // Waits up to timeout_ms for it to end, then kills it (signal SIGKILL
    // in the result); reads the rest of its output.
    ToolRun finish(int timeout_ms);

private:
    bool read_some(int timeout_ms);  // false once its output is closed

    int pid_ = -1;
    int out_fd_ = -1;
    std::string out_;
};

// A fresh empty directory for one test, removed with its contents on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

bool file_exists(const std::string& path);

// The names in a folder, without "." and "..".
std::set<std::string> directory_entries(const std::string& dir);

void write_file(const std::string& path, const std::vector<unsigned char>& bytes);

// What the file holds; empty when it cannot be read.
std::vector<unsigned char> file_bytes(const std::string& path);

}  // namespace tool_test

#endif
