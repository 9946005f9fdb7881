/*
 * Starts tools as child processes with fork and exec, and collects their output through pipes.
 * run_tool blocks until the tool has ended, and one poll loop feeds its input, drains its output
 * and sends the signal asked for. BackgroundTool returns at once and reads only while a caller
 * waits in it, so its output gathers in the pipe between calls. Both build argv with command_line
 * before the fork and hand the child to exec_child. The rest is small file and folder helpers,
 * which the tests use to prepare inputs and look at results.
 */
#include "run_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace tool_test {

namespace {

// The child's side: descriptors, limits and default signal actions (the
// test runner may ignore some, and ignored signals stay ignored across exec).
[[noreturn]] void exec_child(std::vector<char*>& argv, const RunOptions& o, int in_fd, int out_fd, int err_fd) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    // putenv keeps the pointer instead of a copy, so the strings have to live until exec; a later
    // entry for the same name replaces an earlier one.
    for (const std::string& e : o.environment) putenv(const_cast<char*>(e.c_str()));
    dup2(in_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    // This drops the pipe ends inherited from the parent. If the child kept the write end of its
    // own input pipe, it would never see the end of its input.
    for (int fd = 3; fd < 1024; fd++) close(fd);
    // Comes after the dup2 calls, which would otherwise open both descriptors again.
    if (o.close_stdin_stdout) {
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
    }
    if (o.file_size_limit >= 0) {
        signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes fail with EFBIG
        const rlimit lim = {static_cast<rlim_t>(o.file_size_limit), static_cast<rlim_t>(o.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Returns only on failure. _exit then leaves without running the test process's exit handlers
    // or flushing its copied stdio buffers a second time.
    execvp(argv[0], argv.data());  // a bare launcher name is looked up in PATH
    _exit(127);
}

// The program's argv: the launcher's words (a cross build's emulator and
// its options) come first. words keeps the strings argv points into.
std::vector<char*> command_line(const std::string& program, const std::vector<std::string>& args,
                                std::vector<std::string>& words) {
#ifdef BRENVO_TOOL_LAUNCHER
    std::istringstream launcher(BRENVO_TOOL_LAUNCHER);
    for (std::string w; launcher >> w;) words.push_back(w);
#endif
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once words is complete, since a push_back may move the strings. The
    // caller must keep words alive and unchanged as long as it uses argv.
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

bool tools_run_natively() {
#ifdef BRENVO_TOOL_LAUNCHER
    return false;
#else
    return true;
#endif
}

void add_asan_option(RunOptions& options, const std::string& option) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already set stay in front, joined by a colon: "detect_leaks=1" and
    // "verify_asan_link_order=0" become "ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0".
    options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan + std::string(":") : "") +
                                  option);
}

RunOptions out_of_memory(const std::string& which, RunOptions options) {
    // Here BRENVO_FAIL_CODEC_ALLOC is a macro with the library to preload; inside the quotes on
    // the next line it is the name of an environment variable that carries which.
    options.environment.push_back(std::string("LD_PRELOAD=") + BRENVO_FAIL_CODEC_ALLOC);
    options.environment.push_back("BRENVO_FAIL_CODEC_ALLOC=" + which);
    // The sanitizer runtime would insist on being loaded first.
    add_asan_option(options, "verify_asan_link_order=0");
    return options;
}

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args, long file_size_limit) {
    RunOptions o;
    o.file_size_limit = file_size_limit;
    return run_tool(program, args, o);
}

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args, const RunOptions& o) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> words;
    std::vector<char*> argv = command_line(program, args, words);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) exec_child(argv, o, in_pipe[0], out_pipe[1], o.split ? err_pipe[1] : out_pipe[1]);
    // The parent gives up the child's ends. While it held a write end of an output pipe, read
    // would never report the end of the output and the loop below would not finish.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (!o.split) close(err_pipe[0]);

    // Feeding standard input must not take a SIGPIPE when the tool is gone.
    struct sigaction ignore = {}, old_pipe;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_pipe);

    ToolRun run;
    const std::string zeros(65536, '\0');
    std::size_t fed = 0;
    bool signalled = false, truncated = false;
    int in_fd = in_pipe[1], out_fd = out_pipe[0], err_fd = o.split ? err_pipe[0] : -1;
    // With nothing to feed, closing the write end gives the tool end of file on its first read.
    if (!o.endless_input && o.input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // A full pipe must not block the loop that drains the tool's output.
        fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    }
    const auto start = std::chrono::steady_clock::now();
    while (out_fd >= 0 || err_fd >= 0) {
        // poll skips entries with a negative descriptor and leaves their revents at 0, so a stream
        // drops out by having its descriptor set to -1.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        // While a timed signal is pending, poll wakes every 10 ms to check the clock even if the
        // tool prints nothing; otherwise it sleeps until a pipe is ready.
        if (poll(fds, 3, o.interrupt_after_ms >= 0 && !signalled ? 10 : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buf[4096];
        for (int i = 0; i < 2; i++) {
            // A hang-up is reported although only POLLIN was asked for; read then returns what is
            // left, and 0 after that.
            if (fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                (i == 0 ? out_fd : err_fd) = -1;
            } else {
                (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
                if (i == 0 && !truncated && !o.truncate_on_output.empty()) {
                    if (truncate(o.truncate_on_output.c_str(), 0) != 0) throw std::runtime_error("truncate failed");
                    truncated = true;
                }
            }
        }
        if (fds[2].revents != 0) {
            const std::string& data = o.endless_input ? zeros : o.input;
            const ssize_t n = write(in_fd, data.data() + fed, data.size() - fed);
            // Endless input starts again at the front of the zeros after each write; other input
            // moves on by what the pipe took, which may be only a part.
            if (n > 0) fed = o.endless_input ? 0 : fed + static_cast<std::size_t>(n);
            // EAGAIN just means the pipe is full and is tried again later. Another error, such as
            // EPIPE from a tool that has gone, ends the feeding, as does the last byte; the close
            // is the tool's end of file.
            if ((n < 0 && errno != EAGAIN) || (!o.endless_input && fed == data.size())) {
                close(in_fd);
                in_fd = -1;
            }
        }
        const bool due =
            o.interrupt_after_ms >= 0
                ? std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(o.interrupt_after_ms)
                : run.out.find(o.interrupt_after) != std::string::npos ||
                      run.err.find(o.interrupt_after) != std::string::npos;
        if (o.signal != 0 && !signalled && due) {
            kill(pid, o.signal);
            signalled = true;
        }
    }
    // The tool may close its output while input is still open. Without this close, a tool that
    // reads on to the end of its input would keep waitpid waiting forever.
    if (in_fd >= 0) close(in_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

BackgroundTool::BackgroundTool(const std::string& program, const std::vector<std::string>& args) {
    int out_pipe[2];
    if (pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> words;
    std::vector<char*> argv = command_line(program, args, words);
    // O_CLOEXEC applies to this descriptor only; the copy that dup2 makes as standard input stays
    // open across exec.
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) exec_child(argv, RunOptions(), null_fd, out_pipe[1], out_pipe[1]);
    close(null_fd);
    close(out_pipe[1]);
    out_fd_ = out_pipe[0];
}

BackgroundTool::~BackgroundTool() {
    // pid_ is -1 once finish has reaped the tool, so a process that was given the same number
    // later is not killed.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
}

bool BackgroundTool::read_some(int timeout_ms) {
    if (out_fd_ < 0) return false;
    pollfd fd = {out_fd_, POLLIN, 0};
    // A timeout returns true as well: true means the output is still open, not that something was
    // read.
    if (poll(&fd, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(out_fd_, buf, sizeof buf);
    if (n <= 0) {
        close(out_fd_);
        out_fd_ = -1;
        return false;
    }
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool BackgroundTool::wait_until(const std::function<bool(const std::string&)>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // done sees the text gathered so far before the first read, so a line that came during an
    // earlier wait counts at once.
    while (!done(out_)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return done(out_);
    }
    return true;
}

bool BackgroundTool::wait_for(const std::string& text, int timeout_ms) {
    return wait_until([&](const std::string& out) { return out.find(text) != std::string::npos; }, timeout_ms);
}

void BackgroundTool::signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
}

ToolRun BackgroundTool::finish(int timeout_ms) {
    ToolRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (pid_ > 0) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            break;
        }
        // Reading goes on while waiting for the exit, because a tool blocked on a full pipe could
        // not end.
        read_some(10);
    }
    // The rest of its output, unless something it started still holds the pipe.
    const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Quiet spells return true, so this runs until the output is closed or 2 seconds have passed.
    while (read_some(100) && std::chrono::steady_clock::now() < drained) {
    }
    run.out = out_;
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

TempDir::TempDir() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char templ[] = "/tmp/brenvo_test_XXXXXX";
    const char* d = mkdtemp(templ);
    if (d == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = d;
}

// Folders after what they hold; links are removed, not followed.
TempDir::~TempDir() {
    // Returning 0 continues the walk even when one entry could not be removed; 16 limits the
    // descriptors nftw holds open.
    nftw(dir_.c_str(), [](const char* p, const struct stat*, int, FTW*) {
        std::remove(p);
        return 0;
    }, 16, FTW_DEPTH | FTW_PHYS);
}

std::set<std::string> directory_entries(const std::string& dir) {
    std::set<std::string> names;
    // A folder that cannot be opened gives the same empty set as an empty one.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.insert(n);
        }
        closedir(d);
    }
    return names;
}

bool file_exists(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to nothing counts as missing, while a folder counts as
    // existing.
    return stat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path);
    // Empty bytes still leave a file of length 0, since fopen has created or emptied it.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<unsigned char> file_bytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return bytes;
    unsigned char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

}  // namespace tool_test
