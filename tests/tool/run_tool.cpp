#include "run_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace tool_test {

ToolRun run_tool(const std::string& program, const std::vector<std::string>& args,
                 long file_size_limit) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> words;
#ifdef BRENVO_TOOL_LAUNCHER
    // Cross builds: the emulator and its options, space-separated, come first.
    std::istringstream launcher(BRENVO_TOOL_LAUNCHER);
    for (std::string w; launcher >> w;) words.push_back(w);
#endif
    words.push_back(program);
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (file_size_limit >= 0) {
            signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes fail with EFBIG
            const rlimit lim = {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        execvp(argv[0], argv.data());  // a bare launcher name is looked up in PATH
        _exit(127);
    }
    close(fds[1]);
    ToolRun run;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    return run;
}

TempDir::TempDir() {
    char templ[] = "/tmp/brenvo_test_XXXXXX";
    const char* d = mkdtemp(templ);
    if (d == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = d;
}

TempDir::~TempDir() {
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string p = path(name);
            if (rmdir(p.c_str()) != 0) unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(dir_.c_str());
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace tool_test
