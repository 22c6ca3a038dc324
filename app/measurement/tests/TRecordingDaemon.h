// Test helper: daemon clients whose answers a test scripts; every client
// the registry hands out shares one script, which records the requests.
#ifndef CV2APP_MEASUREMENT_TESTS_TRECORDINGDAEMON_H
#define CV2APP_MEASUREMENT_TESTS_TRECORDINGDAEMON_H

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/client/TDaemonFlags.h"
#include "protocol/client/TDummyIECDaemon.h"
#include "protocol/client/TEventData.h"

// Answers daemon calls from a scripted record instead of a connection. A test fills the record and
// keeps a shared pointer to it, so it can change the script between calls and compare the request
// list afterwards. Each request method takes the record's mutex for its whole body, so clients on
// different threads append whole entries in one order. The position in the event list and the last
// status belong to the single client, not to the record.
class TDaemonRecord {
public:
    std::mutex Lock;
    std::vector<std::string> Requests;  // "operation handle"
    std::vector<int> Refused;           // releases that fail
    std::map<int, TEventData> Events;   // by id, read in id order
    std::vector<int> Unreadable;        // events whose read by id fails
    int32_t Flags = TDaemonFlags::Run;
};

class TRecordingDaemon : public TDummyIECDaemon {
public:
    explicit TRecordingDaemon(std::shared_ptr<TDaemonRecord> record) : Record(std::move(record)) {}

    bool ReleaseResource(int handle) override
    {
        std::lock_guard<std::mutex> guard(Record->Lock);
        Record->Requests.push_back("release " + std::to_string(handle));
        // A refused release is still logged, and its event stays in the map.
        for (int refused : Record->Refused)
            if (refused == handle)
                return false;
        Record->Events.erase(handle);
        return true;
    }
    // Logs only: refused handles succeed here too, and no event is erased.
    bool RequestReleaseResource(int handle) override
    {
        std::lock_guard<std::mutex> guard(Record->Lock);
        Record->Requests.push_back("request release " + std::to_string(handle));
        return true;
    }
    bool ReadEvent(int access, int id, const TTimestamp &, TEventData &event, bool hold) override
    {
        std::lock_guard<std::mutex> guard(Record->Lock);
        Record->Requests.push_back(std::string(hold ? "read held " : "read deleting ") + std::to_string(access));
        // The daemon's refusal: no such event (the end of a list, too).
        LastStatus = NoEvent;
        // Events 100 and 101 read with access 1, 3, 3 give 100, then 101, then the refusal.
        auto next = access == ById ? Record->Events.find(id)
                    : access == 1  ? Record->Events.begin()
                                   : Record->Events.upper_bound(Cursor);
        // Unreadable ids fail only when read by id; a list read still returns them.
        if (next == Record->Events.end() ||
            (access == ById && std::find(Record->Unreadable.begin(), Record->Unreadable.end(), id) !=
                                   Record->Unreadable.end()))
            return false;
        LastStatus = 0;
        // Keeping the id rather than an iterator lets the next read continue after this event was
        // erased.
        Cursor = next->first;
        event = next->second;
        if (!hold)
            Record->Events.erase(next);
        return true;
    }
    // Not logged, so exact comparisons of the requests show flag writes but no flag reads.
    bool ReadSystemConfiguration(TDaemonFlags &flags) override
    {
        std::lock_guard<std::mutex> guard(Record->Lock);
        flags.SetValue(Record->Flags);
        return true;
    }
    bool WriteSystemConfiguration(const TDaemonFlags &flags) override
    {
        std::lock_guard<std::mutex> guard(Record->Lock);
        Record->Requests.push_back("write flags " + std::to_string(flags.GetValue()));
        Record->Flags = flags.GetValue();
        return true;
    }

    int GetLastStatus() const override { return LastStatus; }

private:
    static const int ById = 4;
    static const int NoEvent = -12;
    std::shared_ptr<TDaemonRecord> Record;
    int Cursor = 0;
    int LastStatus = 0;
};

#endif
