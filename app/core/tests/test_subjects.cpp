// Subjects, status records and their observers, and the lock order: the
// notifier's lock, then the subject's mutex, then a record's mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TLogCapture.h"
#include "core/IObserver.h"
#include "core/TCounterStatus.h"
#include "core/TCounterStatusObserver.h"
#include "core/TGpsStatus.h"
#include "core/TGpsStatusObserver.h"
#include "core/TNamedSubjects.h"
#include "core/TScopedLock.h"
#include "core/TSubject.h"
#include "core/TTriggerEventReaderHandleeObserver.h"
#include "core/TTriggerEventReaderHandleeStatus.h"

namespace {

// Packs observer and change into one number, id * 100 + change, so a single vector shows both the
// order and the values: observer 2 told of 7 adds 207. The vector belongs to the test and must
// outlive the notifications; a null one will do only if Update is never called.
class TRecordingObserver : public IObserver {
public:
    TRecordingObserver(std::vector<int> *calls, int id) : Calls(calls), Id(id) {}
    void Update(int change) override { Calls->push_back(Id * 100 + change); }

private:
    std::vector<int> *Calls;
    int Id;
};

TEST(Subject, NotifiesInListOrderDuplicatesIncluded)
{
    TLogCapture capture;
    TSubject subject("TEST");
    std::vector<int> calls;
    TRecordingObserver first(&calls, 1), second(&calls, 2);
    EXPECT_FALSE(subject.Notify(0)) << "nobody attached";
    EXPECT_TRUE(subject.Attach(&first));
    EXPECT_TRUE(subject.Attach(&second));
    EXPECT_TRUE(subject.Attach(&first));
    EXPECT_TRUE(subject.Notify(7));
    EXPECT_EQ(calls, (std::vector<int>{107, 207, 107}));
    // The list holds first, second, first. This call drops both entries of first, so the next
    // Notify reaches only second and records 201.
    EXPECT_TRUE(subject.Detach(&first));
    calls.clear();
    EXPECT_TRUE(subject.Notify(1));
    EXPECT_EQ(calls, (std::vector<int>{201})) << "one Detach removes every occurrence";
    EXPECT_TRUE(subject.Detach(&first)) << "detaching what is not attached is fine";
    EXPECT_STREQ(subject.GetName(), "TEST");
    const std::string text = capture.Text();
    EXPECT_NE(text.find("|DEBUG|\x1b[0;39mSubject(TEST): Notifying change: 7\x1b[0;39m"), std::string::npos);
    // The second Detach finds nothing to remove but still logs its line, again with one observer
    // left.
    EXPECT_EQ(capture.Count("Subject(TEST): Detached observer: "), 2);
    EXPECT_EQ(capture.Count(", observers #: 1\x1b[0;39m"), 2) << "the unchanged count is logged too";
}

// Holds the subject's mutex while observers run: another thread's Attach
// waits until Update has returned.
TEST(Subject, ObserversRunUnderTheSubjectsMutex)
{
    TSubject subject("LOCK");
    std::atomic<bool> attached{false};
    // Starts as true, so the test also fails if Update never runs to overwrite it.
    std::atomic<bool> attachedDuringUpdate{true};
    // Is attached but never told anything: it enters the list only after the single Notify has let
    // go of the mutex. That is why the null vector does no harm.
    TRecordingObserver late(nullptr, 0);
    class TProbe : public IObserver {
    public:
        TProbe(TSubject *s, IObserver *l, std::atomic<bool> *a, std::atomic<bool> *d)
            : S(s), L(l), A(a), D(d) {}
        void Update(int) override
        {
            // The thread is kept in a member and not joined here. It waits for the mutex that
            // Notify holds around this call, so a join inside Update would never return.
            Other = std::thread([this] {
                S->Attach(L);
                *A = true;
            });
            // Gives the other thread time to reach Attach. If the mutex were free, the flag would
            // normally be set by the end of this wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            *D = A->load();
        }
        std::thread Other;

    private:
        TSubject *S;
        IObserver *L;
        std::atomic<bool> *A, *D;
    } probe(&subject, &late, &attached, &attachedDuringUpdate);
    subject.Attach(&probe);
    subject.Notify(0);
    // Notify has returned and released the mutex, so the waiting Attach can finish. The join also
    // ensures that the flag is set before it is checked below.
    probe.Other.join();
    EXPECT_FALSE(attachedDuringUpdate);
    EXPECT_TRUE(attached);
}

// The record's mutex is taken inside Update, after the subject's: a reporter
// that holds the record keeps the notifying thread waiting, never the other
// way round.
TEST(Subject, CounterRecordIsLockedAfterTheSubject)
{
    TSubject subject("ORDER");
    TCounterStatus counter;
    TCounterStatusObserver observer(&counter, &subject);
    std::atomic<bool> notified{false};
    // Held by this thread while the notifier takes the subject's mutex and then stops inside
    // Update, waiting for the record.
    counter.Mutex.Lock();
    std::thread notifier([&] {
        subject.Notify(0);
        notified = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(notified);
    // May be read here because this thread still holds the record's mutex.
    EXPECT_EQ(counter.CurrentCount, 0u);
    // Has to come before the join, or the notifier would wait for the record and this thread for
    // the notifier.
    counter.Mutex.Unlock();
    notifier.join();
    TScopedLock lock(counter.Mutex);
    EXPECT_EQ(counter.CurrentCount, 1u);
}

// Change 0 raises both counts, 1 lowers only the current one, and other values are logged and
// ignored. Two 0s, one 1 and one 5 from the two subjects therefore leave a current count of 1 and
// a total of 2.
TEST(CounterStatusObserver, CountsBothHandleeSubjectsInOneRecord)
{
    TLogCapture capture;
    // Subjects of their own: the registry's resource manager watches the
    // application's named ones.
    TSubject triggerReaders("HCNT"), dataReaders("HCNT");
    TCounterStatus counter;
    {
        // With several subjects the log name is passed in. The inner block ends the observer while
        // its subjects live on, so the Notify calls after it can show that both lists are empty.
        TCounterStatusObserver observer(&counter, {&triggerReaders, &dataReaders}, "client_handlee_count");
        triggerReaders.Notify(0);
        dataReaders.Notify(0);
        triggerReaders.Notify(1);
        dataReaders.Notify(5);
    }
    EXPECT_EQ(counter.CurrentCount, 1u);
    EXPECT_EQ(counter.TotalCount, 2u);
    EXPECT_FALSE(triggerReaders.Notify(0)) << "detached by its destructor";
    EXPECT_FALSE(dataReaders.Notify(0));
    const std::string text = capture.Text();
    EXPECT_NE(text.find("counter_observer|DEBUG|\x1b[0;39mObserver(client_handlee_count): [+]Current count: 2\x1b[0;39m"),
              std::string::npos);
    // The total is logged after a decrease as well, although it has not changed, and directly
    // behind the current count.
    EXPECT_NE(text.find("Observer(client_handlee_count): [-]Current count: 1\x1b[0;39m\n"
                        "cv2app.resman.observer.counter_observer|DEBUG|\x1b[0;39m"
                        "Observer(client_handlee_count): [-]Total count: 2"),
              std::string::npos);
    EXPECT_NE(text.find("counter_observer|WARN|\x1b[36mObserver(client_handlee_count): Unknown change '5', ignoring\x1b[0;39m"),
              std::string::npos);
}

// Without a name argument the observer logs under its subject's name.
TEST(CounterStatusObserver, TakesItsNameFromASingleSubject)
{
    TLogCapture capture;
    TSubject subject("ZAVI_TEST");
    TCounterStatus counter;
    TCounterStatusObserver observer(&counter, &subject);
    subject.Notify(0);
    EXPECT_EQ(capture.Count("Observer(ZAVI_TEST): [+]Total count: 1"), 1);
}

// The codes differ from those of the counter observer: 1 counts a stored event, 2 resets the
// count, and 0 is unknown and leaves it alone. The count therefore goes to 3, stays at 3, then
// falls to 0.
TEST(TriggerEventReaderHandleeObserver, CountsStoredEventsAndResets)
{
    TLogCapture capture;
    TTriggerEventReaderHandleeStatus status;
    TTriggerEventReaderHandleeObserver observer(&status);
    // The observer's constructor is given no subject; it attaches to this application-wide one by
    // itself.
    TSubject &subject = TNamedSubjects::TriggerEventReaderSavedEvents;
    EXPECT_STREQ(subject.GetName(), "TERH");
    subject.Notify(1);
    subject.Notify(1);
    subject.Notify(1);
    EXPECT_EQ(status.SavedEvents, 3u);
    subject.Notify(0);
    EXPECT_EQ(status.SavedEvents, 3u);
    subject.Notify(2);
    EXPECT_EQ(status.SavedEvents, 0u);
    // The registry's resource manager counts along, so each line may come twice.
    EXPECT_GE(capture.Count("|ERROR|\x1b[35mUnknown change '0', ignoring\x1b[0;39m"), 1);
    EXPECT_GE(capture.Count("Current events count: 3"), 1);
    EXPECT_GE(capture.Count("Current events count after reset: 0"), 1);
}

// The change value is stored as it comes, with no check against a list of known states: first 3,
// then 7.
TEST(GpsStatusObserver, StoresAnyCode)
{
    TGpsStatus status;
    EXPECT_EQ(status.Get(), 1) << "off until told otherwise";
    TGpsStatusObserver observer(&status, &TNamedSubjects::GpsHandlee, "gps");
    TNamedSubjects::GpsHandlee.Notify(3);
    EXPECT_EQ(status.Get(), 3);
    TNamedSubjects::GpsHandlee.Notify(7);
    EXPECT_EQ(status.Get(), 7);
}

// Both handlee count subjects are called "HCNT", so the name alone does not tell them apart in a
// log.
TEST(NamedSubjects, CarryTheirNames)
{
    EXPECT_STREQ(TNamedSubjects::Zavi.GetName(), "ZAVI");
    EXPECT_STREQ(TNamedSubjects::Thread.GetName(), "THREAD");
    EXPECT_STREQ(TNamedSubjects::Bfds.GetName(), "BFDS");
    EXPECT_STREQ(TNamedSubjects::Conn.GetName(), "CONN");
    EXPECT_STREQ(TNamedSubjects::TriggerEventReaderHandleeCount.GetName(), "HCNT");
    EXPECT_STREQ(TNamedSubjects::MultipleCapabilityDataReaderHandleeCount.GetName(), "HCNT");
    EXPECT_STREQ(TNamedSubjects::GpsHandlee.GetName(), "gps_handlee_subject");
}

}  // namespace
