// Creating daemon clients: the "ZAVI" counts and the dummy client when the
// daemon cannot be reached.
#include <gtest/gtest.h>

#include <memory>

#include "TFakeDaemon.h"
#include "TLogCapture.h"
#include "core/TCounterStatus.h"
#include "core/TCounterStatusObserver.h"
#include "core/TNamedSubjects.h"
#include "protocol/client/TCapabilityData.h"
#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TIECDaemon.h"
#include "protocol/client/TIECDaemonStatus.h"
#include "protocol/client/TReadData.h"
#include "protocol/client/TTriggerData.h"

namespace {

// Counts the "ZAVI" notifications as the resource manager does.
class ZaviCountTest : public ::testing::Test {
protected:
    // Ties the counter to the "Zavi" subject for the length of one test. The observer is declared
    // after the counter it points to, so it is built later and destroyed earlier; keep that order.
    ZaviCountTest() : Observer(&Counter, &TNamedSubjects::Zavi) {}
    uint32_t Current() { return Counter.CurrentCount; }
    uint32_t Total() { return Counter.TotalCount; }
    TLogCapture Capture;
    TCounterStatus Counter;
    TCounterStatusObserver Observer;
};

TEST_F(ZaviCountTest, SuccessfulCreateCountsAndDeleteUncounts)
{
    TFakeDaemon fake;
    fake.Start();
    IIECDaemon *client = TIECDaemon::Create(fake.Path());
    // Create returns the interface, and a failed connection also gives an object, so only the
    // dynamic type shows that this is the real client.
    ASSERT_NE(dynamic_cast<TIECDaemon *>(client), nullptr);
    EXPECT_EQ(Current(), 1u);
    EXPECT_EQ(Total(), 1u);
    EXPECT_GE(client->GetDescriptor(), 0);
    // Deleting lowers the current count only; the total keeps the number of clients ever created.
    delete client;
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(Total(), 1u);
}

TEST_F(ZaviCountTest, NoDaemonGivesTheDummyClientAndCountsNothing)
{
    // Nothing listens at this path, so connecting fails. The caller still gets an object it can
    // use and must delete.
    std::unique_ptr<IIECDaemon> client(TIECDaemon::Create("/nonexistent/pq_sock"));
    ASSERT_NE(dynamic_cast<TDummyIECDaemon *>(client.get()), nullptr);
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(Total(), 0u);
    EXPECT_EQ(Capture.Count("cv2app.protocol.client.iec_daemon|FATAL|\033[31mUnable to connect to IEC daemon, is it "
                            "running?\033[0;39m"),
              1);
    // Deletes the dummy inside the test, so the count can be checked afterwards. A decrement
    // without a matching increment would show here.
    client.reset();
    EXPECT_EQ(Current(), 0u) << "deleting the dummy counts nothing";
}

TEST(DummyIECDaemon, EveryOperationFailsAndTouchesNothing)
{
    TDummyIECDaemon dummy;
    TIECDaemonStatus status;
    // The values 7, 3 and 2 given to the out-parameters in this test differ from what a cleared
    // object or variable would hold, so finding them again proves that a failing call wrote
    // nothing.
    status.Version = 7;
    EXPECT_FALSE(dummy.ReadStatus(status));
    EXPECT_EQ(status.Version, 7);
    int handle = 3;
    TCapabilityData capability;
    EXPECT_FALSE(dummy.RegisterCapability(capability, handle));
    EXPECT_FALSE(dummy.FinishRegisterTrigger(handle));
    EXPECT_FALSE(dummy.ManualTrigger(handle));
    EXPECT_EQ(handle, 3);
    TReadData block;
    EXPECT_FALSE(dummy.ReadData(1, 1, 1, TTimestamp{}, block));
    EXPECT_EQ(block.Samples, 0);
    TEventData event;
    EXPECT_FALSE(dummy.ReadEvent(1, 0, TTimestamp{}, event, false));
    TDaemonFlags flags(2);
    EXPECT_FALSE(dummy.ReadSystemConfiguration(flags));
    EXPECT_EQ(flags.GetValue(), 2);
    EXPECT_FALSE(dummy.SetTimeouts(1, 1));
    EXPECT_FALSE(dummy.DumpEN50160());
    // -1 is no valid descriptor, so callers can tell that there is nothing to wait on.
    EXPECT_EQ(dummy.GetDescriptor(), -1);
    EXPECT_EQ(dummy.ReadEventNotification(), -1);
    // Closing twice must do no harm, as with the real client.
    dummy.Close();
    dummy.Close();
    EXPECT_EQ(dummy.GetErrorString(), "Exception: unable to read/write from IEC Daemon.");
}

TEST(TriggerDataOwner, CopiesShareTheClientAndDeleteItOnce)
{
    TLogCapture capture;
    TCounterStatus counter;
    TCounterStatusObserver observer(&counter, &TNamedSubjects::Zavi);
    TFakeDaemon fake;
    fake.Start();
    {
        // This block sets the lifetime of all the owners; the fake daemon and the counter outlive
        // it, so the count can be read after the last owner is gone.
        TTriggerData trigger;
        trigger.Daemon.reset(TIECDaemon::Create(fake.Path()));
        // With the three copies, the original and the assigned object, five owners hold one
        // client. Copying creates no connection, so the current count stays at 1.
        std::vector<TTriggerData> copies(3, trigger);
        TTriggerData assigned;
        assigned = copies[2];
        EXPECT_EQ(assigned.Daemon.get(), trigger.Daemon.get());
        EXPECT_EQ(counter.CurrentCount, 1u);
    }
    // The client is deleted with its last owner and uncounted once, while the total still shows
    // the single creation.
    EXPECT_EQ(counter.CurrentCount, 0u);
    EXPECT_EQ(counter.TotalCount, 1u);
}

}  // namespace
