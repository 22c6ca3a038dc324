/*
 * Turns each event id pushed on a trigger's connection into a stored row and recording jobs.
 * Action reads the id, and ProcessEvent fetches the event over the shared daemon connection and
 * releases the start that an end event names. HandleEvent then checks the application-wide limit
 * before the row is written and the actions' windows go to the "client" handler. StoreHeldEvents
 * takes the same fetch, release, count and store steps for events the daemon still lists, but
 * schedules no recording. The counter, its limit and the shared connection are static, so they are
 * common to the readers.
 */
#include "handlers/TTriggerEventReaderHandlee.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "core/TScopedLock.h"
#include "core/TSocketException.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/saver/TContinuousChunkingIndexDataSaver.h"
#include "database/saver/TDirectDataSaver.h"
#include "handlers/IHandler.h"
#include "handlers/TAddMCDRHItemHandlee.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/client/TEventData.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"

namespace {

const char *const Logger = "cv2app.handlers.trigger_event_reader_handlee";
const char *const RecordingLogger = "cv2app.handlers.trigger_event_reader_handlee.PERDS";

// StoreHeldEvents lists with AccessOldest for the first entry and AccessContinue for the following
// ones. Recording specifications use the same values for their first and next reads.
const int AccessById = 4;
const int AccessByTime = 0;
const int AccessOldest = 1;
const int AccessContinue = 3;
// Tells a broken connection, after which ReadEvent tries once more, from a refusal by the daemon.
const int StatusConnectionFailed = 1;
// Capabilities whose samples are stored in index chunks.
const int ChunkedEntity = 1;

template <class Build> void Debug(Build &&build)
{
    TLog::To(Logger, TLog::DEBUG, build);
}

}  // namespace

TSubject &TTriggerEventReaderHandlee::SavedEventsSubject = TNamedSubjects::TriggerEventReaderSavedEvents;
TSubject &TTriggerEventReaderHandlee::ClientHandleeCounterSubject = TNamedSubjects::TriggerEventReaderHandleeCount;
TReferenceCountedIECDaemonInstance TTriggerEventReaderHandlee::PrivateIECDaemonInstance;
uint32_t TTriggerEventReaderHandlee::MaxEvents = 0;
uint32_t TTriggerEventReaderHandlee::EventCounter = 0;
// Subjects are notified while this lock is held. Being recursive, it lets an observer called on
// the same thread come back into the counter without a deadlock.
TPthreadMutex TTriggerEventReaderHandlee::EventCounterLock(TPthreadMutex::RECURSIVE);
bool TTriggerEventReaderHandlee::EventOverflowMessageNotShown = true;

TTriggerEventReaderHandlee::TTriggerEventReaderHandlee(const TTriggerData &trigger) : Trigger(trigger)
{
    // The actions' owner is this reader's copy, and so is their memory of
    // the end they recorded last.
    for (TTriggerActionData &action : Trigger.Actions)
        action.Owner = &Trigger;
    Debug([&](std::ostream &out) {
        out << "\033[31m" << static_cast<const void *>(this) << ": Action data size in TERH: " << Trigger.Actions.size();
    });
    ClientHandleeCounterSubject.Notify(0);
    // Each reader holds one reference to the shared connection until the destructor's decrement,
    // so the two calls must stay paired. Copying is deleted, which keeps a copy from decrementing
    // a second time.
    PrivateIECDaemonInstance.IncrementReferenceCount();
}

TTriggerEventReaderHandlee::~TTriggerEventReaderHandlee()
{
    // Closed even while a copy of the record still shares it: the daemon
    // must stop pushing events to a reader that is gone.
    if (Trigger.Daemon != nullptr)
        Trigger.Daemon->Close();
    Trigger.Daemon.reset();
    Debug([](std::ostream &out) { out << "Exiting TriggerEventReaderHandlee"; });
    ClientHandleeCounterSubject.Notify(1);
    PrivateIECDaemonInstance.DecrementReferenceCount();
}

int TTriggerEventReaderHandlee::GetFileDescriptor()
{
    return Trigger.Daemon != nullptr ? Trigger.Daemon->GetDescriptor() : -1;
}

int TTriggerEventReaderHandlee::GetId(int)
{
    return Trigger.TriggerHandle;
}

bool TTriggerEventReaderHandlee::Active(IHandlee *)
{
    TLog::To(Logger, TLog::ERROR,
             [](std::ostream &out) { out << "TTriggerEventReaderHandlee, how the hell you get here?"; });
    return false;
}

void TTriggerEventReaderHandlee::ResetEventCounter()
{
    TScopedLock guard(&EventCounterLock);
    // Sent before the counter is cleared but under the same lock, so no other thread can count an
    // event between the notification and the zeroing.
    SavedEventsSubject.Notify(2);
    Debug([](std::ostream &out) { out << "\033[32mEvent counter before reset: " << EventCounter; });
    EventCounter = 0;
    Debug([](std::ostream &out) { out << "\033[32mEvent counter aftere reset: " << EventCounter; });
}

// Takes no lock, so it belongs before the readers run.
void TTriggerEventReaderHandlee::SetMaxEvents(uint32_t maximum)
{
    MaxEvents = maximum;
    Debug([](std::ostream &out) { out << "Maximum allowed events count set to: " << MaxEvents; });
}

bool TTriggerEventReaderHandlee::Action(short)
{
    // 0 doubles as the failure value: a missing connection, a socket exception and a returned 0
    // all end up in the check below and end the reader.
    int id = 0;
    try {
        if (Trigger.Daemon != nullptr)
            id = Trigger.Daemon->ReadEventNotification();
    } catch (const TSocketException &failure) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << failure.what(); });
        id = 0;
    }
    if (id == 0) {
        // Only the trigger's own connection failing ends the reader.
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Invalid eventHandle read"; });
        return false;
    }
    return ProcessEvent(id);
}

// The daemon output is the connection used last, which need not be the first one after a reopen.
// Callers release the start and fetch the error text on it, and must expect null when no
// connection could be had.
bool TTriggerEventReaderHandlee::ReadEvent(int id, TEventData &event, IIECDaemon *&daemon)
{
    daemon = PrivateIECDaemonInstance.GetInstance();
    if (daemon == nullptr)
        return false;
    if (daemon->ReadEvent(AccessById, id, TTimestamp{}, event, false))
        return true;
    // Only a broken exchange is worth a second try; another failure is passed on as it stands.
    if (daemon->GetLastStatus() != StatusConnectionFailed)
        return false;
    daemon = PrivateIECDaemonInstance.Reopen();
    // Drops whatever the broken read had already filled in, so that its fields cannot mix with the
    // second answer.
    event = TEventData();
    return daemon != nullptr && daemon->ReadEvent(AccessById, id, TTimestamp{}, event, false);
}

bool TTriggerEventReaderHandlee::ProcessEvent(int id)
{
    TEventData event;
    IIECDaemon *daemon = nullptr;
    const bool read = ReadEvent(id, event, daemon);
    Debug([&](std::ostream &out) { out << "Received event: " << event; });
    ReleaseRelatedStart(event, daemon);
    if (!read) {
        // One lost event; the trigger's later events are still read.
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Unable to retrieve event data (handle=" << id
                << ")-ZAVI returned: " << (daemon != nullptr ? daemon->GetErrorString() : std::string("no connection"));
        });
        return true;
    }
    // HandleEvent answers true on both of its paths, so an event that was read cannot end the
    // reader.
    return HandleEvent(event);
}

// An end event with RelatedEvent 17 makes the daemon release event 17, while a start event with
// RelatedEvent 18 changes nothing. A refused release is only logged, as the event at hand is still
// usable.
void TTriggerEventReaderHandlee::ReleaseRelatedStart(const TEventData &event, IIECDaemon *daemon)
{
    // Only an end event releases the start it refers to: a start event read
    // after its end refers to that end, which must still be read.
    if ((event.Flags & TEventData::EndOfEvent) == 0 || event.RelatedEvent == 0 || daemon == nullptr)
        return;
    const bool released = daemon->ReleaseResource(static_cast<int>(event.RelatedEvent));
    Debug([&](std::ostream &out) {
        out << "Release of: " << event.RelatedEvent << ": " << (released ? "true" : "false");
    });
}

// The listing is finished before the first event is fetched, so the releases made along the way
// cannot change the set while it is being walked.
TTriggerEventReaderHandlee::THeldEvents TTriggerEventReaderHandlee::StoreHeldEvents()
{
    THeldEvents result;
    // Listed on a connection of its own: the shared one's cursor is not
    // this reader's.
    std::unique_ptr<IIECDaemon> lister(TConfiguration::Instance()->CreateIECDaemon());
    // These entries only serve to filter, sort and find the events by handle. What gets stored is
    // read anew on the shared connection.
    std::vector<TEventData> held;
    TEventData listed;
    for (int access = AccessOldest; lister->ReadEvent(access, 0, TTimestamp{}, listed, true);
         access = AccessContinue) {
        // The listing names no trigger, so entries that belong to other triggers are dropped here.
        if (listed.TriggerHandle == static_cast<uint32_t>(Trigger.TriggerHandle))
            held.push_back(listed);
        listed = TEventData();
    }
    // The list ends with the daemon's refusal of a read past the last
    // event; a broken connection ends it too, and says nothing of the rest.
    result.Listed = lister->GetLastStatus() != StatusConnectionFailed;
    // In the order they began, a start before its end: reading an end
    // releases its start.
    std::stable_sort(held.begin(), held.end(), [](const TEventData &a, const TEventData &b) {
        // At equal times the flag decides: (10, 0, 0) sorts before (10, 0, EndOfEvent). Entries
        // equal in all three keep the order of the listing, because the sort is stable.
        return std::make_tuple(a.Start.Seconds, a.Start.Nanoseconds, a.Flags & TEventData::EndOfEvent) <
               std::make_tuple(b.Start.Seconds, b.Start.Nanoseconds, b.Flags & TEventData::EndOfEvent);
    });
    // Handles of the starts that the ends read so far refer to. After an end with RelatedEvent 7,
    // a failed read of entry 7 is expected and does not count as lost.
    std::vector<uint32_t> released;
    for (const TEventData &entry : held) {
        TEventData event;
        IIECDaemon *daemon = nullptr;
        if (!ReadEvent(static_cast<int>(entry.Handle), event, daemon)) {
            // Its start, released by an end read before it, is no loss.
            if (std::find(released.begin(), released.end(), entry.Handle) != released.end())
                Debug([&](std::ostream &out) { out << "Held event " << entry.Handle << " is gone"; });
            else
                result.Lost.push_back(entry.Handle);
            continue;
        }
        ReleaseRelatedStart(event, daemon);
        if ((event.Flags & TEventData::EndOfEvent) != 0 && event.RelatedEvent != 0)
            released.push_back(event.RelatedEvent);
        // Comes after the release, so an event held back by the limit still lets go of its start
        // in the daemon.
        if (CheckAndCountEvent(Trigger.Store))
            continue;
        if (StoreEvent(event))
            ++result.Stored;
        else
            result.Lost.push_back(entry.Handle);
    }
    if (!held.empty())
        TLog::To(Logger, TLog::INFO, [&](std::ostream &out) {
            out << "Stored " << result.Stored << " of " << held.size() << " event(s) of trigger "
                << Trigger.TriggerHandle << " still held at the stop";
        });
    return result;
}

// Answers whether the limit was reached before this event and, if not, takes one place when count
// is set. With MaxEvents 3, the calls at 0, 1 and 2 return false and raise the counter to 3; the
// fourth returns true and leaves it there. Test and increment share one lock, so two readers
// cannot both take the last place. The place is taken before the store, so a failed store uses it
// up too.
bool TTriggerEventReaderHandlee::CheckAndCountEvent(bool count)
{
    TScopedLock guard(&EventCounterLock);
    // Without a limit nothing is counted, so observers get no 1 for stored events either.
    if (MaxEvents == 0)
        return false;
    const bool reached = EventCounter >= MaxEvents;
    if (count && !reached) {
        ++EventCounter;
        SavedEventsSubject.Notify(1);
    }
    return reached;
}

bool TTriggerEventReaderHandlee::HandleEvent(TEventData &event)
{
    // A trigger that does not store takes no place in the count, yet its events are held back as
    // well once the limit is reached.
    if (CheckAndCountEvent(Trigger.Store)) {
        if (EventOverflowMessageNotShown) {
            TLog::To(Logger, TLog::WARN, [](std::ostream &out) {
                out << "Maximum events count " << MaxEvents
                    << " limit reached, not storing more events, you must restart measurement in order to reset "
                       "event counter.";
            });
            EventOverflowMessageNotShown = false;
        }
        // Beyond the limit an event gets neither a row nor recording windows, but the reader stays
        // to take later ids off the connection.
        return true;
    }
    StoreEvent(event);
    // Runs whatever StoreEvent answered: a row that could not be written does not stop the
    // recording of the samples.
    ScheduleRecording(event);
    // A refused store or hand-over loses that event's data only.
    return true;
}

bool TTriggerEventReaderHandlee::StoreEvent(TEventData &event)
{
    if (!Trigger.Store)
        return true;
    // The daemon does not know the trigger's row: the event row needs it.
    if (event.TriggerId == 0)
        event.TriggerId = Trigger.TriggerId;
    // The copy has to follow the assignment above, or the row would be written with trigger id 0.
    std::vector<TEventData> events{event};
    IConfiguration *configuration = TConfiguration::Instance();
    ILED *led = configuration->GetLED();
    TLedStateToken *token = nullptr;
    if (led != nullptr)
        led->BeginState(TLedState(3, 2, 1), token);
    IDatabase *database = configuration->GetDataDatabase();
    const bool stored = database != nullptr && database->StoreEventData(events);
    if (led != nullptr)
        led->EndState(token);
    // Checked only after the LED state has ended, so a refused store does not leave the LED in the
    // storing state.
    if (!stored)
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << "Failed to store event data: " << event; });
    return stored;
}

bool TTriggerEventReaderHandlee::ScheduleRecording(const TEventData &event)
{
    // The windows are scheduled from the start event; doing it for the end as well would record a
    // second set for the same occurrence.
    if ((event.Flags & TEventData::EndOfEvent) != 0) {
        TLog::To(RecordingLogger, TLog::DEBUG, [](std::ostream &out) { out << "End Event"; });
        return true;
    }
    TLog::To(RecordingLogger, TLog::DEBUG, [](std::ostream &out) { out << "Not End Event"; });
    return RecordActions(event);
}

bool TTriggerEventReaderHandlee::RecordActions(const TEventData &event)
{
    std::vector<TReadWriteSpecification *> list;
    BuildReadWriteSpecifications(event, list);
    // The command points to the local list and is itself local, so ExecuteCommand has to be done
    // with both before it returns.
    TAddMCDRHItemHandlee append(&list);
    IHandler *client = TConfiguration::Instance()->GetHandler("client");
    if (client == nullptr || !client->ExecuteCommand(&append)) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Unable to append read write specification(s)"; });
        return false;
    }
    return true;
}

// Appends one heap-allocated specification with its own DataSaver for each action that has
// DatabaseFlag and Store set and yields a usable window. The list can therefore stay empty.
void TTriggerEventReaderHandlee::BuildReadWriteSpecifications(const TEventData &event,
                                                              std::vector<TReadWriteSpecification *> &list)
{
    Debug([&](std::ostream &out) {
        out << "\033[31m" << static_cast<const void *>(this) << ": Event time: " << event.Start
            << ",  action data size: " << Trigger.Actions.size();
    });
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    // Taken by reference, because an action remembers the end it recorded last; a copy would
    // forget it before the next event.
    for (TTriggerActionData &action : Trigger.Actions) {
        if (!action.DatabaseFlag || !action.Store)
            continue;
        TTimestamp begin;
        TTimestamp end;
        if (!action.ComputeRecordWindow(event, begin, end)) {
            TLog::To(Logger, TLog::WARN, [](std::ostream &out) {
                out << "Pretrigger is behind posttrigger in absolute time, check your pre/post trigger specs.";
            });
            // Only this action is skipped; the trigger's other actions still get their windows.
            continue;
        }
        Debug([&](std::ostream &out) {
            out << "\033[32mTriggerEventReaderHandlee:\nPretrigger: " << begin << "\nPosttrigger: " << end;
        });
        auto *specification = new TReadWriteSpecification;
        specification->CapabilityHandle = action.Handle;
        // An empty window reads the oldest value instead of a time range, unless
        // PosttriggerSamples is -1. With begin and end both at 100 s, a PosttriggerSamples of 5
        // gives AccessOldest and -1 gives AccessByTime; a window from 100 s to 105 s gives
        // AccessByTime in either case.
        specification->AccessMethodFirst =
            (begin == end && action.PosttriggerSamples != -1) ? AccessOldest : AccessByTime;
        TInterval window;
        window.Begin = begin;
        window.End = end;
        specification->IntervalData.Intervals.push_back(window);
        specification->AccessMethodNext = AccessContinue;
        specification->SamplesToRead = action.SamplesToRead;
        specification->CapabilityId = action.CapabilityId;
        specification->SamplesCount = action.PosttriggerSamples;
        // A window read by time has no value before its begin; the oldest
        // value of a ring is of no known time.
        const TStoringProgress::TStream stream{
            action.CapabilityId, specification->AccessMethodFirst == AccessByTime ? begin : TTimestamp()};
        if (action.Entity == ChunkedEntity)
            specification->DataSaver =
                new TContinuousChunkingIndexDataSaver(database, action.MaximumSamples, stream);
        else
            specification->DataSaver = new TDirectDataSaver(database, stream);
        list.push_back(specification);
    }
}
