// Moves measured capability data from the daemon into storage: one daemon
// connection of its own, one read/write specification per capability
// handle, each with at most one read outstanding. Blocks are matched to
// their specification by handle, trimmed to its count or interval and given
// to its saver; a finished specification is removed, and the reader ends
// with the last one.
//
// Only one request at a time waits for its status word on the connection
// (after an error the daemon drops whatever input is queued behind it):
// further requests wait in a send list and go out as statuses arrive.
#ifndef CV2APP_HANDLERS_TMULTIPLECAPABILITYDATAREADERHANDLEE_H
#define CV2APP_HANDLERS_TMULTIPLECAPABILITYDATAREADERHANDLEE_H

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "handlers/IHandlee.h"
#include "protocol/client/TReadData.h"

class IIECDaemon;
class TReadWriteSpecification;
class TSubject;

class TMultipleCapabilityDataReaderHandlee : public IHandlee {
public:
    typedef std::vector<TReadWriteSpecification *> TSpecifications;

    // Takes the daemon client and the specifications (and their savers).
    TMultipleCapabilityDataReaderHandlee(IIECDaemon *daemon, const TSpecifications &specifications);
    ~TMultipleCapabilityDataReaderHandlee() override;
    TMultipleCapabilityDataReaderHandlee(const TMultipleCapabilityDataReaderHandlee &) = delete;
    TMultipleCapabilityDataReaderHandlee &operator=(const TMultipleCapabilityDataReaderHandlee &) = delete;

    bool Action(short revents) override;
    int GetFileDescriptor() override;
    short GetWatchedEvents() override { return 1; }
    // The handle asked for when a specification has it, else the first
    // handle (-1 with none).
    int GetId(int query) override;
    // Removes that handle's specification; true when none is left.
    bool DropId(int id) override;
    bool Active(IHandlee *other) override;
    bool Initialize() override;

    // Merges the specifications of an event window into the running reader;
    // the result is that of the last one.
    bool AppendSpecifications(const TSpecifications &added);
    bool RemoveSpecification(int handle);
    std::size_t GetSpecificationCount() const { return Specifications.size(); }

    // The end of a run: each time-read specification of these handles keeps
    // its values up to `stop` (the recorder's time) and none after it, and
    // asks for no more once it holds them. Its values still in the daemon's
    // ring come in blocks only once a second's worth has gathered, so the
    // reader must go on reading after the stop; the caller drives that with
    // ReadStep while WaitsForStop holds, and removes the handles afterwards.
    void BeginReadTo(const std::vector<int> &handles, const TTimestamp &stop);
    bool WaitsForStop() const;
    // A handle still waiting for its values up to the stop. With a known
    // step its next value was due at or before the stop and has not come
    // (Due). With fewer than two values the step is not known (a 10-minute
    // value a few minutes into a run): a value before the stop may be
    // missing, or none may be due.
    struct TShortOfStop {
        int Handle = 0;
        bool Due = false;
        // The time of its last value, when it has one.
        bool HasValue = false;
        TTimestamp Last;
    };
    std::vector<TShortOfStop> GetShortOfStop() const;
    // One message of the daemon, as Action handles it.
    bool ReadStep() { return Action(1); }

    // "HCNT": 0 when a reader is made, 1 when one is destroyed.
    static TSubject &ClientHandleeCounterSubject;

private:
    struct TPendingRequest {
        TReadWriteSpecification *Specification;
        bool First;
    };
    // The last value stored of a handle and the step before it: the next
    // value is due one step after the last.
    struct TStoredEnd {
        TTimestamp Last;
        TTimestamp Step;
        bool Known = false;
    };

    int FirstHandle() const;
    TReadWriteSpecification *FindSpecification(int handle);
    bool RequestRead(TReadWriteSpecification *specification, bool first);
    // Sends the next waiting request when none awaits its status; false
    // when the connection failed.
    bool SendNext();
    bool HandleAcknowledgement();
    bool HandleBlock();
    bool HandleDaemonError(int status);
    bool HandleConnectionFailure();
    bool AdjustSamples(TReadWriteSpecification *specification);
    bool AdjustByCount(TReadWriteSpecification *specification);
    // Leaves out a block's values before its window's begin.
    void DropValuesBeforeBegin(TReadWriteSpecification *specification);
    bool AdjustByStopTime(TReadWriteSpecification *specification);
    void StoreBlock(TReadWriteSpecification *specification);
    void NoteStoredEnd(int handle);
    // Whether a handle read to the stop holds every value up to it.
    bool HoldsValuesToStop(int handle) const;
    void LogSizes(const char *when, const char *colour);

    std::unique_ptr<IIECDaemon> IECDaemon;
    TSpecifications Specifications;
    TReadData ReadBlock;
    // The request waiting for its status word: at most one entry; null when
    // its specification was removed meanwhile.
    std::deque<TReadWriteSpecification *> RequestQueue;
    std::deque<TPendingRequest> SendList;
    std::map<int, TStoredEnd> StoredEnds;
    // The handles read to the stop, and those of them that still wait for
    // values up to it.
    std::vector<int> ReadToStop;
    std::vector<int> WaitingForStop;
    TTimestamp Stop;
};

#endif
