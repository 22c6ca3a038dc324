// Serves one trigger whose events are stored: the daemon pushes each event
// id on the trigger's own connection; the reader fetches the event over the
// connection all event readers share, stores it, and hands the recording
// windows of the trigger's actions to the data reader. The number of stored
// events can be limited for the whole application between two measurement
// starts.
#ifndef CV2APP_HANDLERS_TTRIGGEREVENTREADERHANDLEE_H
#define CV2APP_HANDLERS_TTRIGGEREVENTREADERHANDLEE_H

#include <cstdint>
#include <vector>

#include "core/TPthreadMutex.h"
#include "handlers/IHandlee.h"
#include "handlers/TReferenceCountedIECDaemonInstance.h"
#include "protocol/client/TTriggerData.h"

class TEventData;
class TReadWriteSpecification;
class TSubject;

class TTriggerEventReaderHandlee : public IHandlee {
public:
    // Copies the record; the trigger's connection is the reader's from now on.
    explicit TTriggerEventReaderHandlee(const TTriggerData &trigger);
    ~TTriggerEventReaderHandlee() override;
    TTriggerEventReaderHandlee(const TTriggerEventReaderHandlee &) = delete;
    TTriggerEventReaderHandlee &operator=(const TTriggerEventReaderHandlee &) = delete;

    bool Action(short revents) override;
    int GetFileDescriptor() override;
    short GetWatchedEvents() override { return 1; }
    // The trigger handle, whatever was asked.
    int GetId(int query) override;
    bool Active(IHandlee *other) override;
    bool Initialize() override { return true; }

    // The measurement start counts stored events from 0 again.
    static void ResetEventCounter();
    // 0: no limit. Set once at start-up.
    static void SetMaxEvents(uint32_t maximum);

    // What the stop's last look found of a trigger's held events.
    struct THeldEvents {
        int Stored = 0;
        // False when the daemon could not list them: none could be stored.
        bool Listed = true;
        // Listed, but not stored: their read or their store failed (those
        // the stored-event limit holds back are not among them).
        std::vector<uint32_t> Lost;
    };
    // The stop's last step before the reader goes: stores the trigger's
    // events that the daemon still holds unread (their pushed ids may not
    // even have come yet), without recording windows for them.
    THeldEvents StoreHeldEvents();

    static TSubject &SavedEventsSubject;           // "TERH": 1 per counted event, 2 at a reset
    static TSubject &ClientHandleeCounterSubject;  // "HCNT": 0 made, 1 destroyed
    static TReferenceCountedIECDaemonInstance PrivateIECDaemonInstance;

private:
    bool ProcessEvent(int id);
    // Reads the event on the shared connection, once more on a new
    // connection when the exchange closed the old one.
    bool ReadEvent(int id, TEventData &event, IIECDaemon *&daemon);
    bool HandleEvent(TEventData &event);
    // Releases the start event an end event refers to: the daemon keeps it
    // until then.
    static void ReleaseRelatedStart(const TEventData &event, IIECDaemon *daemon);
    static bool CheckAndCountEvent(bool count);
    bool StoreEvent(TEventData &event);
    bool ScheduleRecording(const TEventData &event);
    bool RecordActions(const TEventData &event);
    void BuildReadWriteSpecifications(const TEventData &event, std::vector<TReadWriteSpecification *> &list);

    TTriggerData Trigger;

    static uint32_t MaxEvents;
    static uint32_t EventCounter;
    static TPthreadMutex EventCounterLock;
    static bool EventOverflowMessageNotShown;
};

#endif
