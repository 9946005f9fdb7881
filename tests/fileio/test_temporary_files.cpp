// The signal handling of the temporary files: the two-stage interruption of
// a program that records until it is told to stop.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "run_tool.h"
#include "temporary_files.h"

namespace {

// The first SIGINT only asks to finish; the second removes the temporary
// files and ends the process by that signal.
TEST(FinishOnFirstInterrupt, TheFirstAsksToFinishTheSecondRemovesTemporariesAndEnds) {
    tool_test::TempDir dir;
    const std::string temp = dir.path("partial.tmp");
    tool_test::write_file(temp, {1, 2, 3});
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        brenvo::fileio::remove_temporaries_on_signals();
        brenvo::fileio::finish_on_first_interrupt();
        if (brenvo::fileio::register_temporary(temp.c_str()) < 0) _exit(10);
        if (brenvo::fileio::interrupt_requested()) _exit(11);
        raise(SIGINT);
        if (!brenvo::fileio::interrupt_requested()) _exit(12);
        if (access(temp.c_str(), F_OK) != 0) _exit(13);
        raise(SIGINT);
        _exit(14);  // not reached: the second one ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_FALSE(tool_test::file_exists(temp));
}

}  // namespace
