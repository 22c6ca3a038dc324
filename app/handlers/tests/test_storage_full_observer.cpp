// The storage-full observer: a lack of room reported by the storage stops
// the runs into "pending" on the stop thread, logged once per run, and
// LED 0 (in the simulator's state file) shows the failure indication.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "TLogCapture.h"
#include "TMeasurementDouble.h"
#include "configuration/TConfiguration.h"
#include "core/TStorageFull.h"
#include "core/TThreadManager.h"
#include "handlers/TMeasurementStopThread.h"
#include "handlers/TStorageFullObserver.h"
#include "sim_fixture.h"

namespace {

const char *const FullError = "Storage full, stopping measurement(s)";
// "pending": the state a run stopped by a failure is left in.
const int Pending = 3;

class StorageFullObserver : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        Load("[recorder]\ninputs = 8\n");
        Capture = std::make_unique<TLogCapture>();
        TConfiguration::Instance()->SetMeasurement(&Measurement);
        ASSERT_TRUE(TMeasurementStopThread::Instance().Start(&Threads));
    }

    void TearDown() override
    {
        TMeasurementStopThread::Instance().Stop();
        Threads.JoinAll();
        TConfiguration::Instance()->SetMeasurement(nullptr);
        Capture.reset();
        SimTest::TearDown();
    }

    // Waits (generously: the machine may be loaded) for that many stops.
    void WaitForStops(size_t count)
    {
        for (int waited = 0; waited < 10000 && Measurement.GetStates().size() < count; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int waited = 0; waited < 10000 && TMeasurementStopThread::Instance().GetStopCount() < StopsBefore + count;
             waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    TMeasurementDouble Measurement;
    TThreadManager Threads;
    std::unique_ptr<TLogCapture> Capture;
    unsigned StopsBefore = TMeasurementStopThread::Instance().GetStopCount();
};

TEST_F(StorageFullObserver, NoRoomStopsIntoPendingOnTheStopThreadOncePerRunAndShowsTheFailure)
{
    TStorageFullObserver observer;
    EXPECT_FALSE(TStorageFull::ReportErrno(EIO)) << "another error is no lack of room";
    EXPECT_TRUE(TStorageFull::ReportErrno(ENOSPC));
    EXPECT_TRUE(TStorageFull::ReportErrno(EFBIG)) << "every further failed save of the run";
    TStorageFull::Report();
    WaitForStops(1);
    EXPECT_EQ(Capture->Count(FullError), 1);
    EXPECT_EQ(Measurement.GetStates(), std::vector<int>{Pending});
    ASSERT_EQ(Measurement.GetThreads().size(), 1u);
    EXPECT_NE(Measurement.GetThreads()[0], std::this_thread::get_id()) << "not on the notifying thread";
    EXPECT_EQ(State("led.76"), "0x0000ffff") << "LED 0: colour 1, blink 1";

    // The run started again (with room back) and runs out again: news again.
    TStorageFull::RunStarted();
    EXPECT_TRUE(TStorageFull::ReportErrno(EDQUOT));
    WaitForStops(2);
    EXPECT_EQ(Capture->Count(FullError), 2);
    EXPECT_EQ(Measurement.GetStates(), (std::vector<int>{Pending, Pending}));
}

TEST_F(StorageFullObserver, DetachedObserverStopsNothing)
{
    { TStorageFullObserver gone; }
    EXPECT_TRUE(TStorageFull::ReportErrno(ENOSPC));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Capture->Count(FullError), 0);
    EXPECT_TRUE(Measurement.GetStates().empty());
}

}  // namespace
