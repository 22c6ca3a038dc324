// RunProgram: arguments arrive as they are, one each, with no shell between;
// the exit status comes back; the child starts clean of the caller's blocked
// signals and open descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/ProgramRunner.h"

namespace {

class ProgramRunner : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cv2app_runner_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Dir = pattern;
        // Writes each argument on a line of its own, then the signal mask
        // its commands start with and the descriptors its shell holds.
        Script = Dir + "/record.sh";
        std::ofstream(Script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << Dir << "/args'\n"
                              << "grep SigBlk /proc/self/status > '" << Dir << "/mask'\n"
                              << "ls /proc/$$/fd > '" << Dir << "/fds'\n"
                              << "exit ${EXIT_WITH:-0}\n";
        ASSERT_EQ(chmod(Script.c_str(), 0755), 0);
    }
    void TearDown() override { (void)std::system(("rm -rf '" + Dir + "'").c_str()); }

    std::string Read(const std::string &name) const
    {
        std::ifstream in(Dir + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string Dir;
    std::string Script;
};

TEST_F(ProgramRunner, ArgumentsArriveAsTheyAreWithoutAShell)
{
    EXPECT_EQ(RunProgram(Script, {"a;b", "two words", "$(touch " + Dir + "/ran)", "*"}), 0);
    EXPECT_EQ(Read("args"), "a;b\ntwo words\n$(touch " + Dir + "/ran)\n*\n");
    EXPECT_NE(access((Dir + "/ran").c_str(), F_OK), 0);
}

TEST_F(ProgramRunner, ExitStatusAndFailuresToStart)
{
    setenv("EXIT_WITH", "3", 1);
    EXPECT_EQ(RunProgram(Script, {}), 3);
    unsetenv("EXIT_WITH");
    EXPECT_EQ(RunProgram(Dir + "/missing.sh", {}), -1);
    EXPECT_EQ(RunProgram("cv2app-no-such-program-on-the-path", {}), -1);
    EXPECT_EQ(RunProgram("", {}), -1);
    // A bare name goes through the search path.
    const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    setenv("PATH", (Dir + ":" + path).c_str(), 1);
    EXPECT_EQ(RunProgram("record.sh", {"found"}), 0);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(Read("args"), "found\n");
}

TEST_F(ProgramRunner, TheChildHasNoBlockedSignalAndNoInheritedDescriptor)
{
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    // A descriptor without close-on-exec, at a number the shell leaves alone.
    const int file = ::open(Script.c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(dup2(file, 77), 77);
    close(file);
    const int status = RunProgram(Script, {});
    close(77);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read("mask"), "SigBlk:\t0000000000000000\n");
    std::istringstream fds(Read("fds"));
    bool listed = false;
    for (int fd; fds >> fd;)
        listed = listed || fd == 77;
    EXPECT_FALSE(Read("fds").empty());
    EXPECT_FALSE(listed) << "the caller's descriptor reached the program";
}

} // namespace
