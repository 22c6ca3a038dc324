// The transient board client on the simulated recorder: no board, a board
// held by another process, an idle board and a failing query.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "TDeviceTest.h"
#include "pqdev.h"
#include "protocol/client/devices/TTransient.h"

namespace {

// Fixture for the tests below; the base class's Load and Logged bring up the simulated recorder
// and count log lines.
class Transient : public TDeviceTest {
protected:
    // The extra text is appended straight after the recorder keys, so it may open a section of its
    // own, as the first test does with [transient].
    void LoadBoard(const std::string &more = "")
    {
        Load("[recorder]\nspeed = 20\nstart = 2026-01-04T00:00:00Z\n" + more);
    }
};

// A query that the device refuses, as a broken driver would.
class TFailingTransient : public TTransient {
protected:
    // Fails in the manner of ioctl, with -1 and errno set, and leaves the argument untouched, so
    // GetStatus meets a refusal whatever the simulated board would answer.
    int Request(int, unsigned long, void *) override
    {
        errno = EIO;
        return -1;
    }
};

// The failing board serves as a trap: had GetStatus reached Request, the call would have failed
// and logged, so success with no log line shows that nothing was asked.
TEST_F(Transient, NoBoardIsPresentNoWithoutAQuery)
{
    LoadBoard("[transient]\nboard = no\n");
    TFailingTransient board;
    TTransientStatus status;
    // A marker value that no query here produces; finding it again shows that State was left
    // alone.
    status.State = 77;
    EXPECT_TRUE(board.GetStatus(&status));
    EXPECT_FALSE(status.Present);
    EXPECT_FALSE(status.Busy);
    EXPECT_EQ(status.State, 77);
    EXPECT_EQ(Logged("ERROR", "IOCTL call failed"), 0);
}

TEST_F(Transient, IdleBoardReportsPowerUpAndIsFreedOnDestruction)
{
    LoadBoard();
    {
        TTransient board;
        TTransientStatus status;
        EXPECT_TRUE(board.GetStatus(&status));
        EXPECT_TRUE(status.Present);
        EXPECT_FALSE(status.Busy);
        EXPECT_EQ(status.State, 0x1);
    }
    // Closed again: another open succeeds.
    const int descriptor = pqdev_open("/dev/pq_transient", O_RDWR);
    EXPECT_GE(descriptor, 0);
    pqdev_close(descriptor);
}

TEST_F(Transient, BoardHeldByAnotherProcessIsBusy)
{
    LoadBoard();
    // The child reports on ready whether its open worked, then waits on release, which keeps its
    // descriptor open while the parent runs its checks.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // Empties the stdio buffers before the fork, so that the child does not inherit pending output
    // and print it a second time.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        pqdev_sim_reset();  // a fresh process of the same recorder
        const int descriptor = pqdev_open("/dev/pq_transient", O_RDWR);
        char byte = descriptor >= 0 ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1)
            _exit(2);
        pqdev_close(descriptor);
        // Leaves without running the exit handlers copied from the parent, so the test framework
        // does not finish twice.
        _exit(0);
    }
    char opened = 0;
    // Blocks until the child has answered; without this wait GetStatus could run before the board
    // is held.
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');
    {
        TTransient board;
        TTransientStatus status;
        status.State = 77;
        EXPECT_TRUE(board.GetStatus(&status));
        EXPECT_TRUE(status.Present);
        EXPECT_TRUE(status.Busy);
        EXPECT_EQ(status.State, 77);
    }
    const char go = 'g';
    EXPECT_EQ(write(release[1], &go, 1), 1);
    int result = 0;
    waitpid(child, &result, 0);
    EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0);
    for (int descriptor : {ready[0], ready[1], release[0], release[1]})
        close(descriptor);
}

TEST_F(Transient, FailingQueryIsLoggedWithItsRequestNumber)
{
    LoadBoard();
    TFailingTransient board;
    TTransientStatus status;
    EXPECT_FALSE(board.GetStatus(&status));
    // Opening worked and only the query was refused, so the board still counts as present.
    EXPECT_TRUE(status.Present);
    EXPECT_EQ(Logged("ERROR", "IOCTL call failed for command:2147793412, data: "), 1);
}

}  // namespace
