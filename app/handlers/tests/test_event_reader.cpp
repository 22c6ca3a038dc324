// The trigger event reader against two scripted fake daemons: the trigger's
// own connection (pushed ids) and the shared connection of all event
// readers, which the registry opens on its configured socket path.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "TFakeDaemon.h"
#include "TLogCapture.h"
#include "configuration/TConfiguration.h"
#include "core/TCounterStatus.h"
#include "core/TCounterStatusObserver.h"
#include "core/TNamedSubjects.h"
#include "handlers/TTriggerEventReaderHandlee.h"
#include "protocol/client/TIECDaemon.h"

namespace {

// The daemon's answer to a read by id of a DSI event.
TWire DsiEvent(uint32_t related, uint32_t flags)
{
    // The field order is the wire format and must stay as it is. The reply starts with 0, where
    // the failed read further down answers -12; the related event and the flags are the fourth and
    // fifth values.
    return TWire().I(0).I(0).U(2).U(related).U(flags).I(500).I(7).I(24).D(115.0).D(0.5).I(0).I(100000000);
}

TWire ReadById(int id)
{
    return TWire().I(5).I(4).I(id);
}

// The limit and the event counter are static in the reader class, so the constructor resets both
// and the destructor clears the limit again; otherwise one test would change the next.
class EventReader : public ::testing::Test {
protected:
    EventReader()
    {
        const std::string file = Capture.Directory() + "/configuration.xml";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before LoadValues reads it.
        std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << Shared.Path()
                            << "</socket_path></zavi></clients></cv2app>";
        TConfiguration::Instance()->LoadValues(file.c_str());
        TTriggerEventReaderHandlee::SetMaxEvents(0);
        TTriggerEventReaderHandlee::ResetEventCounter();
    }
    ~EventReader() override { TTriggerEventReaderHandlee::SetMaxEvents(0); }
    // The reader of trigger 2, its own connection on the trigger fake.
    std::unique_ptr<TTriggerEventReaderHandlee> MakeReader()
    {
        // The fake is started before the connection to its path is created. Tests queue the ids to
        // be pushed before they call this.
        Own.Start();
        TTriggerData trigger;
        trigger.TriggerHandle = 2;
        trigger.TriggerId = 1;
        trigger.Daemon = std::make_shared<TIECDaemon>(Own.Path());
        return std::make_unique<TTriggerEventReaderHandlee>(trigger);
    }

    // The fakes and the capture are fixture members, so they outlive the readers, which are locals
    // of the test bodies.
    TLogCapture Capture;
    TFakeDaemon Shared;
    TFakeDaemon Own;
};

TEST_F(EventReader, EndEventReleasesItsStartEventAndFailedStoreKeepsTheReaderReading)
{
    Own.Push(TWire().I(7));
    // Event 7 names event 6 as related, so one Action makes two requests on the shared connection:
    // the read of 7, then the release of 6 (request 9), each matched by a scripted step.
    Shared.Step(ReadById(7), DsiEvent(6, 8));
    Shared.Step(TWire().I(9).I(6), TWire().I(0));
    Shared.Start();
    auto reader = MakeReader();
    // The id is the trigger's handle, 2, and not the argument 5 or the trigger id 1.
    EXPECT_EQ(reader->GetId(5), 2);
    EXPECT_TRUE(reader->Action(1)) << "no data database here: the store fails, the reader stays";
    EXPECT_TRUE(Shared.Served());
    EXPECT_EQ(Hex(Shared.Received()), Hex(TWire().Add(ReadById(7)).I(9).I(6)));
    EXPECT_EQ(Capture.Count("Failed to store event data"), 1);
    EXPECT_EQ(Capture.Count("Release of: 6: true"), 1);
}

TEST_F(EventReader, FailedEventReadIsLoggedAndTheReaderGoesOn)
{
    Own.Push(TWire().I(7));
    Shared.Step(ReadById(7), TWire().I(-12));
    Shared.Start();
    auto reader = MakeReader();
    EXPECT_TRUE(reader->Action(1));
    EXPECT_EQ(Capture.Count("Unable to retrieve event data (handle=7)-ZAVI returned: "), 1);
}

TEST_F(EventReader, OwnConnectionFailingEndsTheReader)
{
    auto reader = MakeReader();
    // The connection is dropped only after the reader exists, so the failure shows up when Action
    // reads the next id. False ends the reader, unlike a failed event read or store, which both
    // return true.
    Own.Hangup();
    EXPECT_FALSE(reader->Action(1));
    EXPECT_EQ(Capture.Count("Invalid eventHandle read"), 1);
}

TEST_F(EventReader, EventLimitDropsEventsUntilTheCounterIsReset)
{
    TCounterStatus saved;
    TCounterStatusObserver observer(&saved, &TNamedSubjects::TriggerEventReaderSavedEvents);
    TTriggerEventReaderHandlee::SetMaxEvents(2);
    for (int id = 1; id <= 5; ++id)
        Own.Push(TWire().I(id));
    // A related event of 0 leads to no release, so the script holds just one step per event.
    for (int id = 1; id <= 5; ++id)
        Shared.Step(ReadById(id), DsiEvent(0, 8));
    Shared.Start();
    auto reader = MakeReader();
    // With a limit of 2, ids 1 and 2 reach the store and 3 and 4 are dropped. Events count towards
    // the limit even though their store fails here.
    for (int id = 1; id <= 4; ++id)
        EXPECT_TRUE(reader->Action(1));
    EXPECT_EQ(Capture.Count("Failed to store event data"), 2) << "only the first two reach the store";
    const int warnings = Capture.Count("limit reached, not storing more events");
    EXPECT_EQ(warnings, 1) << "written once per program run";
    TTriggerEventReaderHandlee::ResetEventCounter();
    // After the reset the count starts again, so id 5 reaches the store and the failures go from 2
    // to 3.
    EXPECT_TRUE(reader->Action(1));
    EXPECT_EQ(Capture.Count("Failed to store event data"), 3);
    EXPECT_EQ(Capture.Count("limit reached, not storing more events"), warnings);
}

TEST_F(EventReader, FirstReaderOpensTheSharedConnectionAndTheLastClosesIt)
{
    Shared.Start();
    auto &shared = TTriggerEventReaderHandlee::PrivateIECDaemonInstance;
    // Holds only if no reader from an earlier test is still alive, because the instance is static.
    EXPECT_EQ(shared.GetInstance(), nullptr);
    auto first = MakeReader();
    ASSERT_NE(shared.GetInstance(), nullptr);
    EXPECT_NE(shared.GetInstance()->GetDescriptor(), -1);
    // This trigger has no connection of its own: the shared count follows the readers, going 1, 2,
    // then back to 1 and 0 as they are destroyed.
    TTriggerData second;
    second.TriggerHandle = 3;
    auto other = std::make_unique<TTriggerEventReaderHandlee>(second);
    EXPECT_EQ(shared.GetReferenceCount(), 2);
    first.reset();
    EXPECT_NE(shared.GetInstance(), nullptr);
    other.reset();
    EXPECT_EQ(shared.GetInstance(), nullptr);
    EXPECT_EQ(shared.GetReferenceCount(), 0);
}

TEST_F(EventReader, DestructorClosesTheTriggerConnectionThatACopyStillShares)
{
    Own.Start();
    Shared.Start();
    TTriggerData trigger;
    trigger.TriggerHandle = 2;
    trigger.Daemon = std::make_shared<TIECDaemon>(Own.Path());
    // The copy and the original both keep the connection object alive, so its descriptor can only
    // become -1 if the reader's destructor closes it explicitly, not by dropping the last
    // reference.
    TTriggerData copy = trigger;
    auto reader = std::make_unique<TTriggerEventReaderHandlee>(trigger);
    reader.reset();
    EXPECT_EQ(copy.Daemon->GetDescriptor(), -1);
}

TEST(ReferenceCountedIECDaemonInstance, MisuseIsLoggedAndTheCountKept)
{
    TLogCapture capture;
    // A local instance, so the wrong calls leave the readers' static one untouched. The count goes
    // 0, -1, 0, 1, 0, and only the step from 0 to 1 creates a connection.
    TReferenceCountedIECDaemonInstance instance;
    EXPECT_EQ(instance.DecrementReferenceCount(), -1);
    EXPECT_EQ(capture.Count("Incorrectly used decrement of reference count"), 1);
    EXPECT_EQ(instance.IncrementReferenceCount(), 0);
    EXPECT_EQ(capture.Count("Reference counter is in inconsistent state"), 1);
    EXPECT_EQ(instance.GetInstance(), nullptr) << "no connection for a count that was negative";
    EXPECT_EQ(instance.IncrementReferenceCount(), 1);
    EXPECT_NE(instance.GetInstance(), nullptr) << "from 0 a connection is opened";
    EXPECT_EQ(instance.DecrementReferenceCount(), 0);
    EXPECT_EQ(instance.GetInstance(), nullptr);
}

}  // namespace
