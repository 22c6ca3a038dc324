// The disk limit monitor: the quota against an injected free-space reading,
// and a real statfs whose stop goes through the stop thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "TLogCapture.h"
#include "TMeasurementDouble.h"
#include "TRunningHandler.h"
#include "configuration/TConfiguration.h"
#include "core/TThreadManager.h"
#include "handlers/TDiskLimitMonitorConfiguration.h"
#include "handlers/TDiskLimitMonitorHandlee.h"
#include "handlers/TMeasurementStopThread.h"

namespace {

// Ignores the path and gives the same figures at every call. Both numbers are captured by copy, so
// the returned function stays valid after this call has ended.
TDiskLimitMonitorHandlee::TFreeSpaceReader Reading(uint64_t blockSize, uint64_t available)
{
    return [=](const std::string &, uint64_t &size, uint64_t &blocks) {
        size = blockSize;
        blocks = available;
        return true;
    };
}

TEST(DiskLimitMonitor, QuotaAgainstTheFreeSpace)
{
    TLogCapture capture;
    // Free space is the block size times the available blocks, and the limit is reached only when
    // that product is below the quota. 4096 * 511 = 2093056 is under 2097152, while 4096 * 512
    // equals it and passes. 4096 * 2^30 = 4398046511104 gives the same pair of answers one byte
    // either side of a value that needs more than 32 bits.
    struct {
        uint64_t BlockSize, Available, Quota;
        bool Reached;
    } const cases[] = {
        {4096, 511, 2097152, true},
        {4096, 512, 2097152, false},  // exactly the quota is not under it
        {4096, 1ull << 30, 4398046511105ull, true},  // 4 TiB: no 32-bit overflow
        {4096, 1ull << 30, 4398046511104ull, false},
        {4096, 0, 0, false},  // a quota of 0 never stops
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Available);
        TDiskLimitMonitorHandlee monitor("/data", c.Quota, Reading(c.BlockSize, c.Available));
        EXPECT_EQ(monitor.IsLimitReached(), c.Reached);
    }
}

TEST(DiskLimitMonitor, UnmeasurableFileSystemCountsAsFullAndIsLoggedOnceUntilItRecovers)
{
    TLogCapture capture;
    // Captured by reference below, so the test can switch the reading between failure and success
    // while the monitor lives.
    bool fails = true;
    TDiskLimitMonitorHandlee monitor("/data", 100, [&](const std::string &, uint64_t &size, uint64_t &blocks) {
        // The figures are filled in even when the reading fails: 4096 * 1000 = 4096000 bytes is
        // far above the quota of 100, so a reached limit can only come from the false return
        // value.
        size = 4096;
        blocks = 1000;
        return !fails;
    });
    for (int check = 0; check < 3; ++check)
        EXPECT_TRUE(monitor.IsLimitReached());
    EXPECT_EQ(capture.Count("Unable to determine free space using statfs()"), 1);
    // One good reading arms the message again, so the next failure raises the count from 1 to 2.
    fails = false;
    EXPECT_FALSE(monitor.IsLimitReached());
    fails = true;
    EXPECT_TRUE(monitor.IsLimitReached());
    EXPECT_EQ(capture.Count("Unable to determine free space using statfs()"), 2);
}

TEST(DiskLimitMonitor, RealStatfsUnderTheQuotaStopsOnTheStopThread)
{
    TLogCapture capture;
    TMeasurementDouble measurement;
    TThreadManager threads;
    TConfiguration::Instance()->SetMeasurement(&measurement);
    ASSERT_TRUE(TMeasurementStopThread::Instance().Start(&threads));
    TDiskLimitMonitorHandlee enough(capture.Directory().c_str(), 0);
    EXPECT_TRUE(enough.Action(0));
    // The largest 64-bit quota puts any real file system under it, whatever the test machine has
    // free.
    TDiskLimitMonitorHandlee full(capture.Directory().c_str(), ~0ull);
    EXPECT_TRUE(full.Action(0)) << "the monitor stays";
    // Action returns before the stop has necessarily happened, as that runs on another thread; the
    // loop gives it up to 5 seconds.
    for (int waited = 0; waited < 5000 && measurement.GetStates().empty(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The stop thread is ended and joined before the states are compared, and the registry lets go
    // of the measurement before that local object is destroyed.
    TMeasurementStopThread::Instance().Stop();
    threads.JoinAll();
    TConfiguration::Instance()->SetMeasurement(nullptr);
    EXPECT_EQ(measurement.GetStates(), std::vector<int>{3}) << "only the monitor under its quota";
    ASSERT_EQ(measurement.GetThreads().size(), 1u);
    EXPECT_NE(measurement.GetThreads()[0], std::this_thread::get_id());
}

TEST(DiskLimitMonitor, TimeoutHandleeOfARunningHandlerChecksAtEveryTimeout)
{
    TLogCapture capture;
    // The counter is shared with the function inside the monitor, so neither side depends on the
    // other's lifetime. It is atomic because the handler's thread increments it while this one
    // polls.
    auto checks = std::make_shared<std::atomic<int>>(0);
    TRunningHandler disk("disk");
    ASSERT_TRUE(disk.Run([&](IHandler *handler) {
        auto *monitor = new TDiskLimitMonitorHandlee("/data", 0, [checks](const std::string &, uint64_t &size,
                                                                          uint64_t &blocks) {
            ++*checks;
            size = 4096;
            blocks = 1;
            return true;
        });
        return handler->SetTimeoutData(monitor, 100);
    }));
    for (int waited = 0; waited < 10000 && checks->load() < 3; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(checks->load(), 3) << "the check repeats after every time-out";
}

TEST(DiskLimitMonitor, InstallMakesTheMonitorTheTimeoutHandleeOrFails)
{
    TLogCapture capture;
    TRunningHandler disk("disk");
    TDiskLimitMonitorConfiguration refused(capture.Directory().c_str(), 0, 0, 0);
    EXPECT_FALSE(refused.Install(disk.Handler)) << "a time-out of 0 is refused (and the monitor deleted)";
    TDiskLimitMonitorConfiguration configuration(capture.Directory().c_str(), 0, 5, 100);
    EXPECT_EQ(configuration.GetFreeSpaceHysteresis(), 5u);
    ASSERT_TRUE(configuration.Install(disk.Handler));
    // The log is the only trace of a check here, since the monitor made by Install uses no
    // injected reader. Three checks at 100 ms take about 0.3 seconds; the 10 second bound allows
    // for a loaded machine.
    for (int waited = 0; waited < 10000 && capture.Count("Not stopping any measurement") < 3; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(capture.Count("Not stopping any measurement"), 3) << "checked every 100 ms";
}

}  // namespace
