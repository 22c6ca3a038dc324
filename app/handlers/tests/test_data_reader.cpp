// The multiple-capability data reader against the scripted fake daemon:
// exact request bytes, status words and blocks, with recording savers.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "TFakeDaemon.h"
#include "TLogCapture.h"
#include "TMeasurementDouble.h"
#include "TRecordingSaver.h"
#include "TRunningHandler.h"
#include "configuration/TConfiguration.h"
#include "core/TThreadManager.h"
#include "handlers/TAddMCDRHItemHandlee.h"
#include "handlers/TMeasurementStopThread.h"
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/client/TIECDaemon.h"

namespace {

// A read request as the daemon receives it.
TWire Request(int handle, int access, int count, TTimestamp time = {})
{
    // Access method 0 alone carries a time. Request(5, 0, 50, {100, 0}) is the words 3, 5, 0, 100,
    // 0, 50, while Request(5, 3, 50) is 3, 5, 3, 50.
    TWire wire = TWire().I(3).I(handle).I(access);
    if (access == 0)
        wire.I(time.Seconds).I(time.Nanoseconds);
    return wire.I(count);
}

// A data block of n samples of 230 V, 200 ms apart from the first time.
TWire Block(int handle, int samples, TTimestamp first, int lost = 0, uint32_t firstStatus = 1)
{
    TWire wire = TWire().U(handle).I(samples).I(lost).I(first.Seconds).I(first.Nanoseconds);
    for (int index = 0; index < samples; ++index) {
        // The sum needs 64 bits, as 200000000 times 11 already exceeds an int and some blocks here
        // have 16 samples. From {101, 200000000}, sample 4 gives 1000000000 ns, which is carried
        // over to 102 s and 0 ns.
        long long ns = static_cast<long long>(first.Nanoseconds) + 200000000LL * index;
        wire.D(230.0).I(first.Seconds + static_cast<int>(ns / 1000000000LL)).I(static_cast<int>(ns % 1000000000LL));
        wire.U(index == 0 ? firstStatus : 1u);
    }
    return wire;
}

// Strings messages together without separators, either a status with the blocks that follow it or
// the requests expected in sequence.
TWire Join(std::initializer_list<TBytes> parts)
{
    TWire wire;
    for (const TBytes &part : parts)
        wire.Add(part);
    return wire;
}

// Drives the reader by hand: the test scripts the daemon's steps, Start connects and sends the
// first request, and Act calls Action on the test's own thread. The results are then read from the
// journals and from the bytes the fake daemon received.
class DataReader : public ::testing::Test {
protected:
    // A specification read by time over one interval, or by count.
    TReadWriteSpecification *Spec(int handle, int first, int count, TInterval interval = TInterval(0, 0, 0, 0))
    {
        // Journals are numbered in the order of the Spec calls, so Journals[1] belongs to the
        // second specification. The shared pointer kept here lets a test look at the journal after
        // the reader has deleted the saver.
        auto journal = std::make_shared<TSaverJournal>();
        Journals.push_back(journal);
        auto *specification = new TReadWriteSpecification;
        specification->CapabilityHandle = handle;
        specification->AccessMethodFirst = first;
        specification->AccessMethodNext = 3;
        specification->SamplesToRead = 50;
        // With a count of -1 the interval's stop ends the reading. With a positive count the
        // requests ask for the samples still missing, and SamplesToRead does not show in them.
        specification->SamplesCount = count;
        // Ten times the handle, so that a mix-up of the two ids shows up in the journal.
        specification->CapabilityId = handle * 10;
        specification->IntervalData.Intervals.push_back(interval);
        specification->DataSaver = new TRecordingSaver(journal);
        return specification;
    }
    void Start(const TMultipleCapabilityDataReaderHandlee::TSpecifications &specifications)
    {
        // The fake daemon has to be up before Initialize, which connects to it and sends the first
        // request.
        Fake.Start();
        Reader = std::make_unique<TMultipleCapabilityDataReaderHandlee>(new TIECDaemon(Fake.Path()), specifications);
        ASSERT_TRUE(Reader->Initialize());
    }
    // Acts until the reader ends or the number of steps is done.
    bool Act(int steps)
    {
        // False tells that the reader has ended, true that it was still reading after the given
        // number of steps. The steps are a limit, so a larger number than needed does no harm
        // where the reader ends by itself.
        bool keep = true;
        for (int step = 0; step < steps && keep; ++step)
            keep = Reader->Action(1);
        return keep;
    }
    bool Sent(const TBytes &expected)
    {
        // The daemon receives on another thread, so the bytes are polled for up to 2 s. The whole
        // stream since the start is compared, which means that a test has to list the earlier
        // requests too.
        for (int wait = 0; wait < 200; ++wait) {
            if (Hex(Fake.Received()) == Hex(expected))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << Hex(Fake.Received()) << " != " << Hex(expected);
        return false;
    }

    // Members are destroyed from the last to the first: the reader goes while the fake daemon, the
    // journals and the log capture still exist.
    TLogCapture Capture;
    TFakeDaemon Fake;
    std::vector<std::shared_ptr<TSaverJournal>> Journals;
    std::unique_ptr<TMultipleCapabilityDataReaderHandlee> Reader;
};

TEST_F(DataReader, CountSpecificationAsksForWhatIsStillMissing)
{
    Fake.Step(Request(5, 1, 100), Join({TWire().I(0), Block(5, 30, {100, 0})}));
    // Of 100 samples 30 have come, so the second request asks for the remaining 70, now with the
    // next access method.
    Fake.Step(Request(5, 3, 70), Join({TWire().I(0), Block(5, 70, {106, 0})}));
    Start({Spec(5, 1, 100)});
    EXPECT_FALSE(Act(10)) << "the last specification completed";
    ASSERT_EQ(Journals[0]->Blocks.size(), 2u);
    EXPECT_EQ(Journals[0]->Blocks[0].Samples, 30);
    EXPECT_EQ(Journals[0]->Blocks[1].Samples, 70);
    EXPECT_EQ(Journals[0]->Blocks[1].CapabilityId, 50);
    EXPECT_TRUE(Journals[0]->Deleted);
    EXPECT_EQ(Reader->GetSpecificationCount(), 0u);
}

TEST_F(DataReader, TimeBlockEndingAtTheStopIsKeptWholeAndTheNextOneClosesTheInterval)
{
    const TTimestamp begin{100, 0};
    // Six samples 200 ms apart run from 100.0 s to 101.0 s. The last one lies exactly on the stop
    // and still belongs to the interval.
    Fake.Step(Request(5, 0, 50, begin), Join({TWire().I(0), Block(5, 6, {100, 0})}));
    Fake.Step(Request(5, 3, 50), Join({TWire().I(0), Block(5, 4, {101, 200000000})}));
    Start({Spec(5, 0, -1, TInterval(100, 0, 101, 0))});
    EXPECT_FALSE(Act(10));
    ASSERT_EQ(Journals[0]->Blocks.size(), 2u);
    EXPECT_EQ(Journals[0]->Blocks[0].Samples, 6);
    EXPECT_EQ(Journals[0]->Blocks[0].Last, (TTimestamp{101, 0}));
    // The block from 101.2 s on lies wholly past the stop. It is saved with its 4 samples cut to
    // 0, and it is what tells the reader that the interval is complete.
    EXPECT_EQ(Journals[0]->Blocks[1].Samples, 0);
    // A flush comes between two intervals, and here no second one follows.
    EXPECT_EQ(Journals[0]->Flushes, 0);
}

// A reader that fell behind the daemon's ring gets, after the values it
// lost, a block lying wholly past the stop: nothing of it is stored, so the
// loss its first value marked is said at error level instead. The first
// block of the interval may begin after lost values that were never meant
// to be read: no error there.
TEST_F(DataReader, ValuesLostBeforeTheStopInABlockPastItAreLoggedAsAnError)
{
    Fake.Step(Request(5, 0, 50, {100, 0}), Join({TWire().I(0), Block(5, 3, {100, 0}, 7, 0x801)}));
    // The kept values end at 100.4 s and this block begins at 101.2 s, so the marked loss falls
    // into the interval although none of its samples do.
    Fake.Step(Request(5, 3, 50), Join({TWire().I(0), Block(5, 4, {101, 200000000}, 5, 0x801)}));
    Start({Spec(5, 0, -1, TInterval(100, 0, 101, 0))});
    EXPECT_FALSE(Act(10));
    ASSERT_EQ(Journals[0]->Blocks.size(), 2u);
    EXPECT_EQ(Journals[0]->Blocks[1].Samples, 0);
    EXPECT_EQ(Capture.Count("Capability handle 5 lost 5 values before the stop"), 1);
    // The 7 lost values came before the interval's first block and are not reported.
    EXPECT_EQ(Capture.Count("lost 7 values"), 0);
}

TEST_F(DataReader, LostSamplesAndGapBitClearedOnTheFirstBlockOfEachInterval)
{
    TReadWriteSpecification *specification = Spec(5, 0, -1, TInterval(100, 0, 101, 0));
    specification->IntervalData.Intervals.push_back(TInterval(110, 0, 111, 0));
    Fake.Step(Request(5, 0, 50, {100, 0}), Join({TWire().I(0), Block(5, 3, {100, 0}, 5, 0x801)}));
    // The samples lie at 100.6, 100.8, 101.0 and 101.2 s. Three are kept and the fourth closes the
    // interval, so no extra empty block is saved.
    Fake.Step(Request(5, 3, 50), Join({TWire().I(0), Block(5, 4, {100, 600000000}, 5, 0x801)}));
    // The second interval is read from its own begin, not where the
    // reading stands.
    Fake.Step(Request(5, 0, 50, {110, 0}), Join({TWire().I(0), Block(5, 3, {110, 0}, 5, 0x801)}));
    // Five samples from 110.6 s to 111.4 s: again three are kept, up to the stop at 111.0 s.
    Fake.Step(Request(5, 3, 50), Join({TWire().I(0), Block(5, 5, {110, 600000000}, 5, 0x801)}));
    Start({specification});
    EXPECT_FALSE(Act(20));
    struct {
        int Samples, Lost;
        // Blocks 0 and 2 open an interval: their loss becomes 0 and 0x801 becomes 1. Blocks 1 and
        // 3 continue one and keep both, as that loss lies inside the interval.
        uint32_t Status;
    } const expected[] = {{3, 0, 1}, {3, 5, 0x801}, {3, 0, 1}, {3, 5, 0x801}};
    ASSERT_EQ(Journals[0]->Blocks.size(), 4u);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Journals[0]->Blocks[index].Samples, expected[index].Samples);
        EXPECT_EQ(Journals[0]->Blocks[index].LostSamples, expected[index].Lost);
        EXPECT_EQ(Journals[0]->Blocks[index].FirstStatus, expected[index].Status);
    }
    EXPECT_EQ(Journals[0]->Flushes, 1) << "once, between the two intervals";
}

TEST_F(DataReader, ABlockRunningPastTheNextWindowDoesNotLoseIt)
{
    TReadWriteSpecification *specification = Spec(5, 0, -1, TInterval(100, 0, 101, 0));
    specification->IntervalData.Intervals.push_back(TInterval(102, 0, 103, 0));
    // The first answer reaches through both windows; only the first
    // window's part of it belongs there.
    Fake.Step(Request(5, 0, 50, {100, 0}), Join({TWire().I(0), Block(5, 16, {100, 0})}));
    // The handle already stands past 103 s, so reading on would miss the second window. The
    // request by time goes back to 102 s and fetches those samples again.
    Fake.Step(Request(5, 0, 50, {102, 0}), Join({TWire().I(0), Block(5, 6, {102, 0})}));
    // The single sample at 103.2 s is past the second stop; it closes the window and leaves an
    // empty block in the journal.
    Fake.Step(Request(5, 3, 50), Join({TWire().I(0), Block(5, 1, {103, 200000000})}));
    Start({specification});
    EXPECT_FALSE(Act(20));
    ASSERT_EQ(Journals[0]->Blocks.size(), 3u);
    EXPECT_EQ(Journals[0]->Blocks[0].Samples, 6);
    EXPECT_EQ(Journals[0]->Blocks[0].Last, (TTimestamp{101, 0}));
    EXPECT_EQ(Journals[0]->Blocks[1].Samples, 6);
    EXPECT_EQ(Journals[0]->Blocks[1].Last, (TTimestamp{103, 0}));
    EXPECT_EQ(Journals[0]->Blocks[2].Samples, 0);
}

TEST_F(DataReader, SecondRequestGoesOutOnlyAfterTheFirstStatus)
{
    Fake.Step(Request(5, 1, 50), TWire().I(0));
    Fake.Step(Request(6, 1, 50), TWire().I(0));
    Start({Spec(5, 1, 50), Spec(6, 1, 50)});
    // Gives a second request sent too early the time to arrive. Until Act runs, the first request
    // alone may be there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Hex(Fake.Received()), Hex(Request(5, 1, 50)));
    // One action takes in the first status, and that sends the request for handle 6.
    EXPECT_TRUE(Act(1));
    EXPECT_TRUE(Sent(Join({Request(5, 1, 50), Request(6, 1, 50)})));
}

TEST_F(DataReader, ErrorForOneSpecificationLeavesTheOthersReading)
{
    Fake.Step(Request(5, 1, 50), TWire().I(0));
    Fake.Step(Request(6, 1, 50), TWire().I(-9));
    // The blocks of 5 and 7 come together behind the last status, so the reader has to assign them
    // by the handle in the header and not by the order of the requests.
    Fake.Step(Request(7, 1, 50), Join({TWire().I(0), Block(5, 2, {100, 0}), Block(7, 2, {100, 0})}));
    Fake.Step(Join({Request(5, 3, 50)}), TWire().I(0));
    Fake.Step(Join({Request(7, 3, 50)}), TWire().I(0));
    // The stop at 200 s is far beyond the samples at 100 s, so handles 5 and 7 go on reading after
    // their first block.
    Start({Spec(5, 1, -1, TInterval(0, 0, 200, 0)), Spec(6, 1, -1, TInterval(0, 0, 200, 0)),
           Spec(7, 1, -1, TInterval(0, 0, 200, 0))});
    EXPECT_TRUE(Act(6));
    EXPECT_TRUE(Sent(Join({Request(5, 1, 50), Request(6, 1, 50), Request(7, 1, 50), Request(5, 3, 50),
                           Request(7, 3, 50)})));
    EXPECT_EQ(Reader->GetSpecificationCount(), 2u);
    // The refused handle 6 is the second specification; its removal deletes its saver, and the
    // other two stay.
    EXPECT_TRUE(Journals[1]->Deleted);
    EXPECT_EQ(Journals[0]->Blocks.size(), 1u);
    EXPECT_EQ(Journals[2]->Blocks.size(), 1u);
}

TEST_F(DataReader, EmptyBufferStatusRetriesWithTheNextAccessMethod)
{
    // Status -35 does not remove the specification, unlike the -9 of other tests. The same handle
    // is asked again with access method 3, which needs no begin time.
    Fake.Step(Request(5, 0, 50, {100, 0}), TWire().I(-35));
    Fake.Step(Request(5, 3, 50), TWire().I(0));
    Start({Spec(5, 0, -1, TInterval(100, 0, 101, 0))});
    EXPECT_TRUE(Act(1));
    EXPECT_TRUE(Sent(Join({Request(5, 0, 50, {100, 0}), Request(5, 3, 50)})));
    EXPECT_EQ(Reader->GetSpecificationCount(), 1u);
}

// A window whose begin the daemon's ring no longer held (a late read) is
// read on from wherever the handle stood: the values before the window's
// begin do not belong to it, nor does a loss marked on them.
TEST_F(DataReader, AWindowReadOnAfterItsBeginPassedKeepsOnlyItsOwnValues)
{
    Fake.Step(Request(5, 0, 50, {100, 0}), TWire().I(-35));
    // Sixteen samples from 98.0 s to 101.0 s: the ten before 100.0 s are dropped and six are kept.
    // The loss of 3 lies before the first dropped sample and is cleared with them.
    Fake.Step(Request(5, 3, 50), Join({TWire().I(0), Block(5, 16, {98, 0}, 3)}));
    Fake.Step(Request(5, 3, 50), Join({TWire().I(0), Block(5, 2, {101, 200000000})}));
    Start({Spec(5, 0, -1, TInterval(100, 0, 101, 0))});
    EXPECT_FALSE(Act(10)) << "the window ended at its stop";
    ASSERT_EQ(Journals[0]->Blocks.size(), 2u);
    EXPECT_EQ(Journals[0]->Blocks[1].Samples, 0) << "past the stop";
    EXPECT_EQ(Journals[0]->Blocks[0].Samples, 6) << "100.0 s to 101.0 s";
    EXPECT_EQ(Journals[0]->Blocks[0].First, (TTimestamp{100, 0}));
    EXPECT_EQ(Journals[0]->Blocks[0].Last, (TTimestamp{101, 0}));
    EXPECT_EQ(Journals[0]->Blocks[0].LostSamples, 0);
    EXPECT_EQ(Capture.Count("values before the stop"), 0);
}

TEST_F(DataReader, StatusOfARemovedSpecificationIsDropped)
{
    Fake.Step(Request(5, 1, 50), TWire().I(-9));
    Fake.Step(Request(6, 1, 50), TWire().I(0));
    Start({Spec(5, 1, 50), Spec(6, 1, 50)});
    // The request for handle 5 is already out when its specification goes, so its status is still
    // to come. False means that handle 6 is left.
    EXPECT_FALSE(Reader->DropId(5));
    EXPECT_TRUE(Journals[0]->Deleted);
    // The first action takes the -9 that no longer has an owner and must still send the next
    // request; the second takes the status of handle 6. Charging the -9 to handle 6 would remove
    // the wrong specification.
    EXPECT_TRUE(Act(2));
    EXPECT_TRUE(Sent(Join({Request(5, 1, 50), Request(6, 1, 50)})));
    EXPECT_EQ(Capture.Count("Removing R/W spec"), 0);
    EXPECT_EQ(Reader->GetSpecificationCount(), 1u);
}

TEST_F(DataReader, DropIdAnswersWhetherNoSpecificationIsLeft)
{
    // The daemon gives no status and Act is not called, so the list changes through DropId alone.
    Fake.Step(Request(5, 1, 50), TWire());
    Start({Spec(5, 1, 50), Spec(6, 1, 50)});
    EXPECT_EQ(Reader->GetId(6), 6);
    EXPECT_EQ(Reader->GetId(9), 5) << "an unknown handle: the first one";
    EXPECT_EQ(Reader->GetSpecificationCount(), 2u) << "GetId is a pure question";
    EXPECT_FALSE(Reader->DropId(6));
    // Handle 6 is gone and -2 matches nothing, so the answer falls back to the first one left.
    // With an empty list it is -1, as the last line checks.
    EXPECT_EQ(Reader->GetId(-2), 5);
    EXPECT_TRUE(Reader->DropId(5));
    EXPECT_EQ(Reader->GetId(-2), -1);
}

TEST_F(DataReader, BlockWithoutSamplesIsNoAcknowledgement)
{
    Fake.Step(Request(5, 0, 50, {100, 0}), Join({TWire().I(0), Block(5, 0, {100, 0})}));
    Fake.Step(Request(5, 3, 50), TWire().I(0));
    Start({Spec(5, 0, -1, TInterval(100, 0, 101, 0))});
    // Three actions take the status, the empty block and the status of the follow-up request. The
    // empty block is passed to the saver and moves the reading on to access method 3.
    EXPECT_TRUE(Act(3));
    EXPECT_TRUE(Sent(Join({Request(5, 0, 50, {100, 0}), Request(5, 3, 50)})));
    EXPECT_EQ(Capture.Count("Got positive ack from daemon to non existing request"), 0);
    ASSERT_EQ(Journals[0]->Blocks.size(), 1u);
    EXPECT_EQ(Journals[0]->Blocks[0].Samples, 0);
}

TEST_F(DataReader, RefusedSaveIsLoggedAndReadingGoesOn)
{
    Fake.Step(Request(5, 1, 100), Join({TWire().I(0), Block(5, 30, {100, 0})}));
    // The refused 30 samples count as read: the request asks for 100 - 30 = 70 and does not fetch
    // them again.
    Fake.Step(Request(5, 3, 70), TWire().I(0));
    TReadWriteSpecification *specification = Spec(5, 1, 100);
    // The journal exists from the Spec call on, so the refusal is set between that call and Start,
    // before a block can arrive.
    Journals[0]->Refuse = true;
    Start({specification});
    EXPECT_TRUE(Act(3));
    EXPECT_TRUE(Sent(Join({Request(5, 1, 100), Request(5, 3, 70)})));
    EXPECT_EQ(Capture.Count("Unable to store 30 samples of CapabilityId: 50"), 1);
}

TEST_F(DataReader, LostConnectionHandsTheStopToTheStopThread)
{
    TMeasurementDouble measurement;
    TThreadManager threads;
    TConfiguration::Instance()->SetMeasurement(&measurement);
    ASSERT_TRUE(TMeasurementStopThread::Instance().Start(&threads));
    // The stop thread is one object for the whole program and its count may include stops of
    // earlier tests, so the test waits for a change and not for a fixed number.
    const unsigned before = TMeasurementStopThread::Instance().GetStopCount();
    Fake.Step(Request(5, 1, 50), TWire().I(0));
    Start({Spec(5, 1, 50)});
    EXPECT_TRUE(Act(1));
    // The daemon must have finished its step before it hangs up, so that the next action meets the
    // closed connection and not a missing answer.
    ASSERT_TRUE(Fake.Served());
    Fake.Hangup();
    EXPECT_FALSE(Reader->Action(1));
    EXPECT_EQ(Capture.Count("MCDRH: socket exception, stopping measurement."), 1);
    for (int wait = 0; wait < 500 && TMeasurementStopThread::Instance().GetStopCount() == before; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The measurement and the thread manager are locals. The stop thread is ended and joined
    // before the configuration lets go of the measurement, so no stop can run on it afterwards.
    TMeasurementStopThread::Instance().Stop();
    threads.JoinAll();
    TConfiguration::Instance()->SetMeasurement(nullptr);
    ASSERT_EQ(measurement.GetStates(), std::vector<int>{3});
    // The action ran on the test's thread, so a different id proves that the reader handed the
    // stop over instead of carrying it out itself.
    EXPECT_NE(measurement.GetThreads()[0], std::this_thread::get_id());
}

// The event readers' hand-over on a running "client" handler, whose new
// readers connect to the fake daemon through the registry.
TEST_F(DataReader, WindowsGoToTheFirstReaderOrMakeOne)
{
    const std::string file = Capture.Directory() + "/configuration.xml";
    std::ofstream(file) << "<cv2app><clients><zavi><socket_path>" << Fake.Path()
                        << "</socket_path></zavi></clients></cv2app>";
    ASSERT_TRUE(TConfiguration::Instance()->LoadValues(file.c_str()));
    TRunningHandler client("client");
    // The hand-over looks for its handler in the configuration, so this comes before the first
    // list is handed in.
    TConfiguration::Instance()->RegisterHandler("client", client.Handler);
    Fake.Step(Request(5, 0, 50, {100, 0}), TWire().I(0));
    Fake.Step(Request(6, 0, 50, {100, 0}), TWire());
    Fake.Start();
    // The command takes the address of the list, which is this call's own copy and lives until
    // ExecuteCommand returns.
    auto hand = [&](std::vector<TReadWriteSpecification *> list) {
        TAddMCDRHItemHandlee append(&list);
        return client.Handler->ExecuteCommand(&append);
    };
    EXPECT_TRUE(hand({Spec(5, 0, -1, TInterval(100, 0, 101, 0))})) << "no reader yet: one is made";
    // The same handle again: its window joins the running specification.
    EXPECT_TRUE(hand({Spec(5, 0, -1, TInterval(101, 0, 102, 0))}));
    // The second specification for handle 5 gives its window to the first and is deleted with its
    // saver; the values of both windows go to Journals[0].
    EXPECT_TRUE(Journals[1]->Deleted);
    EXPECT_FALSE(Journals[0]->Deleted);
    EXPECT_TRUE(hand({Spec(6, 0, -1, TInterval(100, 0, 101, 0))}));
    EXPECT_TRUE(Sent(Join({Request(5, 0, 50, {100, 0}), Request(6, 0, 50, {100, 0})})))
        << "one reader, the second request after the first status";
    EXPECT_EQ(Capture.Count("No MCDRH found, creating one..."), 1);
    // Stopping deletes the handler with its reader, and the savers still in use go with it. This
    // has to come before the last two checks.
    client.Stop();
    TConfiguration::Instance()->RegisterHandler("client", nullptr);
    EXPECT_TRUE(Journals[0]->Deleted);
    EXPECT_TRUE(Journals[2]->Deleted);
}

// Three requests give two stops: the first is held while it runs, and the other two merge behind
// it. After Stop a request is refused and logged.
TEST(MeasurementStopThread, RequestsWhileOneWaitsAreMergedAndLateOnesDropped)
{
    TLogCapture capture;
    TMeasurementDouble measurement;
    TThreadManager threads;
    TConfiguration::Instance()->SetMeasurement(&measurement);
    TMeasurementStopThread &stopper = TMeasurementStopThread::Instance();
    ASSERT_TRUE(stopper.Start(&threads));
    const unsigned before = stopper.GetStopCount();
    measurement.Hold = true;
    EXPECT_TRUE(stopper.RequestStop("first"));
    // Waits until the first stop has reached the measurement. Were the next requests made earlier,
    // they could merge with the first one and leave a single stop.
    while (measurement.GetStates().empty())
        std::this_thread::yield();
    // The first stop is running: these two wait and become one.
    EXPECT_TRUE(stopper.RequestStop("second"));
    EXPECT_TRUE(stopper.RequestStop("third"));
    measurement.Hold = false;
    // Waits up to 5 s for the held stop and the merged one, as a Stop called too early could
    // overtake the waiting request.
    for (int wait = 0; wait < 500 && stopper.GetStopCount() < before + 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stopper.Stop();
    threads.JoinAll();
    // Read after the join, so a third stop would have shown up here by now.
    EXPECT_EQ(measurement.GetStates(), (std::vector<int>{3, 3}));
    EXPECT_FALSE(stopper.RequestStop("after the signal action"));
    EXPECT_EQ(capture.Count("Measurement stop request dropped, the application is stopping: after the signal action"), 1);
    TConfiguration::Instance()->SetMeasurement(nullptr);
}

}  // namespace
