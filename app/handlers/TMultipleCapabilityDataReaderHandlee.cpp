/*
 * Reads samples of several capabilities over one daemon connection and hands them to each
 * specification's saver. Requests wait in SendList and go out one at a time: SendNext sends only
 * while RequestQueue is empty, and an acknowledgement or error answer makes room for the next.
 * Action takes one answer; a data block is trimmed to its window or count, stored, and followed by
 * another request until its specification is done. BeginReadTo shortens the windows to a common
 * stop, after which WaitsForStop tells whether handles still wait for values.
 */
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"

#include <algorithm>

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "core/TNamedSubjects.h"
#include "database/saver/IDataSaver.h"
#include "handlers/TMeasurementStopThread.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCapabilityReadWrite.h"
#include "protocol/client/TLedState.h"
#include "protocol/client/devices/ILED.h"

namespace {

const char *const Logger = "cv2app.handlers.handlees.multiple_capability_data_reader_handlee";
const char *const SizeLogger = "cv2app.handlers.handlees.multiple_capability_data_reader_handlee.RDW";

// The daemon's answer to a read by time into a still empty buffer.
const int StatusBufferEmpty = -35;
const int StatusConnectionFailed = 1;
// Marks a first sample that follows a gap; a window's first block starts
// its own record.
const uint32_t GapStatusBit = 0x800;

template <class Build> void Debug(Build &&build)
{
    TLog::To(Logger, TLog::DEBUG, build);
}

bool Contains(const std::vector<int> &handles, int handle)
{
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

void Erase(std::vector<int> &handles, int handle)
{
    handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
}

void Destroy(TReadWriteSpecification *specification)
{
    delete specification->DataSaver;
    delete specification;
}

}  // namespace

TSubject &TMultipleCapabilityDataReaderHandlee::ClientHandleeCounterSubject =
    TNamedSubjects::MultipleCapabilityDataReaderHandleeCount;

// Takes ownership of the daemon connection and of the specifications behind the copied pointers;
// nothing is requested until Initialize.
TMultipleCapabilityDataReaderHandlee::TMultipleCapabilityDataReaderHandlee(IIECDaemon *daemon,
                                                                           const TSpecifications &specifications)
    : IECDaemon(daemon), Specifications(specifications)
{
    ClientHandleeCounterSubject.Notify(0);
    Debug([](std::ostream &out) { out << "TMultipleCapabilityDataReaderHandlee created"; });
}

TMultipleCapabilityDataReaderHandlee::~TMultipleCapabilityDataReaderHandlee()
{
    IECDaemon.reset();
    for (TReadWriteSpecification *specification : Specifications)
        Destroy(specification);
    ClientHandleeCounterSubject.Notify(1);
}

int TMultipleCapabilityDataReaderHandlee::GetFileDescriptor()
{
    return IECDaemon->GetDescriptor();
}

// The -1 for an empty list equals no real handle, since handles start at 1.
int TMultipleCapabilityDataReaderHandlee::FirstHandle() const
{
    return Specifications.empty() ? -1 : Specifications.front()->CapabilityHandle;
}

// Lets one handlee be found under any of its handles. With handles 4 and 7, query 7 answers 7,
// while query 9 or a negative one falls back to the first handle, 4, so the caller must compare
// the answer with its query.
int TMultipleCapabilityDataReaderHandlee::GetId(int query)
{
    if (query > 0) {
        for (TReadWriteSpecification *specification : Specifications)
            if (specification->CapabilityHandle == query)
                return query;
    }
    return FirstHandle();
}

// True means that no specification is left to read. An unknown id removes nothing, and the answer
// then still depends on what remains.
bool TMultipleCapabilityDataReaderHandlee::DropId(int id)
{
    RemoveSpecification(id);
    return Specifications.empty();
}

bool TMultipleCapabilityDataReaderHandlee::Active(IHandlee *)
{
    TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
        out << "TMultipleCapabilityDataReaderHandlee, already active, but you should not be here anyways.";
    });
    return false;
}

bool TMultipleCapabilityDataReaderHandlee::Initialize()
{
    // All first reads are queued, but SendNext sends just one; the others follow as answers arrive
    // in Action.
    for (TReadWriteSpecification *specification : Specifications)
        SendList.push_back({specification, true});
    bool result = SendNext();
    if (!result) {
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Unable to initialize read for capability handle: " << FirstHandle();
        });
    }
    Debug([&](std::ostream &out) { out << "Initialized MCDRH, number of specifications:" << Specifications.size(); });
    return result;
}

// Null is an ordinary result: AppendSpecifications takes it as a new handle, and HandleBlock uses
// it to drop late blocks of removed specifications.
TReadWriteSpecification *TMultipleCapabilityDataReaderHandlee::FindSpecification(int handle)
{
    for (TReadWriteSpecification *specification : Specifications) {
        if (specification->CapabilityHandle == handle) {
            Debug([&](std::ostream &out) { out << "Current: " << *specification; });
            return specification;
        }
    }
    Debug([](std::ostream &out) { out << "Unable to match read data to read specification"; });
    return nullptr;
}

// The request joins the end of SendList, so a capability wanting its next block takes its turn
// behind those already waiting. True may therefore mean queued, not sent.
bool TMultipleCapabilityDataReaderHandlee::RequestRead(TReadWriteSpecification *specification, bool first)
{
    SendList.push_back({specification, first});
    return SendNext();
}

// Keeps at most one request outstanding, so the front of RequestQueue is the one the next status
// answer belongs to. False means that a request could not be sent; its entry has then already left
// SendList. Entries blanked by RemoveSpecification are skipped.
bool TMultipleCapabilityDataReaderHandlee::SendNext()
{
    while (RequestQueue.empty() && !SendList.empty()) {
        TPendingRequest next = SendList.front();
        SendList.pop_front();
        TReadWriteSpecification *specification = next.Specification;
        if (specification == nullptr)
            continue;
        Debug([&](std::ostream &out) { out << "Initializing read for: " << *specification; });
        // A counted read asks only for what is still missing: of 100 values with 30 received, 70.
        // Without a positive count, as in reads by time, SamplesToRead is asked for.
        const int count = specification->SamplesCount > 0 ? specification->SamplesCount : specification->SamplesToRead;
        const int access = next.First ? specification->AccessMethodFirst : specification->AccessMethodNext;
        TTimestamp time;
        if (!specification->IntervalData.Intervals.empty())
            time = specification->IntervalData.Intervals.front().Begin;
        if (!IECDaemon->RequestReadData(specification->CapabilityHandle, access, count, time)) {
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) { out << IECDaemon->GetErrorString(); });
            return false;
        }
        RequestQueue.push_back(specification);
    }
    return true;
}

// One call handles one answer. False comes back after a connection failure, after an error with no
// request pending, or when a block has completed the last specification.
bool TMultipleCapabilityDataReaderHandlee::Action(short)
{
    // Handles are 1 and up: a block always sets one, a status word never.
    ReadBlock.Handle = 0;
    ReadBlock.Samples = 0;
    if (!IECDaemon->FinishReadData(ReadBlock)) {
        const int status = IECDaemon->GetLastStatus();
        if (status == StatusConnectionFailed)
            return HandleConnectionFailure();
        return HandleDaemonError(status);
    }
    if (ReadBlock.Handle == 0)
        return HandleAcknowledgement();
    return HandleBlock();
}

// Only this and an error answer take an entry off RequestQueue; a data block does not. A blanked
// entry is popped like any other, because its answer has now come.
bool TMultipleCapabilityDataReaderHandlee::HandleAcknowledgement()
{
    if (RequestQueue.empty())
        TLog::To(Logger, TLog::WARN,
                 [](std::ostream &out) { out << "Got positive ack from daemon to non existing request. Unexected."; });
    else
        RequestQueue.pop_front();
    return SendNext() || HandleConnectionFailure();
}

// The order of steps matters: StoreBlock must see the trimmed block, and NoteStoredEnd must see it
// before HoldsValuesToStop is asked whether reading can end.
bool TMultipleCapabilityDataReaderHandlee::HandleBlock()
{
    const int handle = static_cast<int>(ReadBlock.Handle);
    TReadWriteSpecification *specification = FindSpecification(handle);
    if (specification == nullptr)
        return true;
    const bool readToStop = Contains(ReadToStop, handle);
    // A handle that holds its values up to the stop takes no more.
    if (readToStop && !Contains(WaitingForStop, handle))
        return true;
    const bool more = AdjustSamples(specification);
    StoreBlock(specification);
    NoteStoredEnd(handle);
    // Another read follows unless the handle is read to the stop and its last stored value plus
    // one step already lies beyond it.
    if (more && !(readToStop && HoldsValuesToStop(handle)))
        return RequestRead(specification, false) || HandleConnectionFailure();
    // The window has not been passed, yet no further value is expected up to the stop, so the
    // handle stops waiting without a new request.
    if (more) {
        Erase(WaitingForStop, handle);
        return true;
    }
    // The next window moves to the front, where SendNext takes its begin and AdjustSamples its
    // limits.
    if (!specification->IntervalData.Intervals.empty())
        specification->IntervalData.Intervals.pop_front();
    if (!specification->IntervalData.Intervals.empty() && specification->SamplesCount != 0) {
        // A window read by time starts at its own begin: continuing where
        // the last block ended would store the values between the windows,
        // or lose the next window when that block already ran past it.
        const bool sent = RequestRead(specification, specification->SamplesCount < 0);
        specification->DataSaver->Flush();
        specification->ResetLostSamplesBeforePretrigger = true;
        return sent || HandleConnectionFailure();
    }
    Debug([&](std::ostream &out) { out << "All data for CH: " << handle << " was stored"; });
    if (readToStop) {
        // It stays, reading nothing, until the stop removes its handle.
        Erase(WaitingForStop, handle);
        return true;
    }
    // The saver writes what it still holds when it is destroyed.
    RemoveSpecification(handle);
    // The specification is deleted by now; false tells that it was the last one.
    return !Specifications.empty();
}

bool TMultipleCapabilityDataReaderHandlee::HandleDaemonError(int status)
{
    if (RequestQueue.empty()) {
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) {
            out << "Got error from daemon even if request queue is empty. Unexpected.";
        });
        return false;
    }
    TReadWriteSpecification *specification = RequestQueue.front();
    // Popped before anything is sent, because SendNext sends nothing while an entry is left.
    RequestQueue.pop_front();
    if (specification == nullptr) {
        Debug([&](std::ostream &out) { out << "Status " << status << " of a removed specification dropped"; });
        return SendNext() || HandleConnectionFailure();
    }
    // An empty buffer is no failure: the read is queued again with AccessMethodNext, behind
    // requests already waiting.
    if (status == StatusBufferEmpty) {
        if (RequestRead(specification, false)) {
            TLog::To(Logger, TLog::INFO,
                     [](std::ostream &out) { out << "Handlee reinitialized with access method next"; });
            return true;
        }
        return HandleConnectionFailure();
    }
    TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
        out << "Removing R/W spec, no data from this one anymore: " << *specification;
    });
    RemoveSpecification(specification->CapabilityHandle);
    return SendNext() || HandleConnectionFailure();
}

// Returns false in every case, so a caller can end with it when SendNext fails and pass the
// failure on as its own result.
bool TMultipleCapabilityDataReaderHandlee::HandleConnectionFailure()
{
    TLog::To(Logger, TLog::FATAL, [](std::ostream &out) { out << "MCDRH: socket exception, stopping measurement."; });
    // The manager's lock may be held long: the stop thread waits for it,
    // never the "client" handler.
    TMeasurementStopThread::Instance().RequestStop("data reader lost its daemon connection");
    if (ILED *led = TConfiguration::Instance()->GetLED())
        led->SetDirect(TLedState(0, 1, 1));
    return false;
}

// Returns whether the current window or count still needs values. The sign of SamplesCount selects
// the mode: negative reads by time, zero or positive by count.
bool TMultipleCapabilityDataReaderHandlee::AdjustSamples(TReadWriteSpecification *specification)
{
    bool more;
    if (specification->SamplesCount < 0) {
        Debug([&](std::ostream &out) { out << "TimeStamp sample adjustment CI: " << specification->CapabilityId; });
        // The start is trimmed first, so a block lying wholly before the window becomes empty and
        // AdjustByStopTime still asks for more.
        DropValuesBeforeBegin(specification);
        more = AdjustByStopTime(specification);
        // The daemon marks a loss on a block's first value; a block the stop
        // leaves empty would take that mark with it.
        if (ReadBlock.Samples == 0 && ReadBlock.LostSamples > 0 && !specification->ResetLostSamplesBeforePretrigger)
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                out << "Capability handle " << specification->CapabilityHandle << " lost " << ReadBlock.LostSamples
                    << " values before the stop: its reads fell behind the daemon's ring";
            });
    } else {
        Debug([&](std::ostream &out) { out << "Count sample adjustment CI: " << specification->CapabilityId; });
        more = AdjustByCount(specification);
    }
    if (specification->ResetLostSamplesBeforePretrigger) {
        // Used once, for the first block after a change of window: the gap before it is the pause
        // between windows, not a loss. A first status of 0x801 becomes 0x001.
        specification->ResetLostSamplesBeforePretrigger = false;
        ReadBlock.LostSamples = 0;
        if (ReadBlock.Samples > 0)
            ReadBlock.Buffer[0].Status &= ~GapStatusBit;
    }
    return more;
}

// Counts down in the specification itself, so the next request sees the remainder. With 100 wanted
// and a block of 30, 70 remain and the answer is true. With 20 wanted, the count goes to -10, the
// block is cut to 30 - 10 = 20 values, the count is set to 0 and the answer is false.
bool TMultipleCapabilityDataReaderHandlee::AdjustByCount(TReadWriteSpecification *specification)
{
    int &count = specification->SamplesCount;
    Debug([&](std::ostream &out) { out << "@Original Samples Count: " << count; });
    count -= ReadBlock.Samples;
    Debug([&](std::ostream &out) { out << "@Current Samples Count: " << count; });
    int samples = ReadBlock.Samples;
    if (count < 0) {
        samples += count;
        count = 0;
    }
    if (count > 0)
        return true;
    ReadBlock.Samples = samples;
    return false;
}

void TMultipleCapabilityDataReaderHandlee::DropValuesBeforeBegin(TReadWriteSpecification *specification)
{
    // A read by time starts after the window's begin; a window whose begin
    // the daemon's ring had already passed is read on from where the handle
    // stood, which may lie before it (the values between two windows).
    if (specification->IntervalData.Intervals.empty())
        return;
    const TTimestamp begin = specification->IntervalData.Intervals.front().Begin;
    // Counts the leading values before the begin, relying on ascending times. With begin 10.0 and
    // values at 9.8, 9.9, 10.0 and 10.1, two are dropped; a value exactly at the begin stays.
    int before = 0;
    while (before < ReadBlock.Samples) {
        const TSample &sample = ReadBlock.Buffer[before];
        if (!(TTimestamp{sample.Seconds, sample.Nanoseconds} < begin))
            break;
        ++before;
    }
    if (before == 0)
        return;
    std::copy(ReadBlock.Buffer + before, ReadBlock.Buffer + ReadBlock.Samples, ReadBlock.Buffer);
    ReadBlock.Samples -= before;
    // The daemon marks a loss on the block's first value, which lay before
    // the window: nothing of the window was lost.
    ReadBlock.LostSamples = 0;
}

bool TMultipleCapabilityDataReaderHandlee::AdjustByStopTime(TReadWriteSpecification *specification)
{
    if (specification->IntervalData.Intervals.empty())
        return false;
    const TTimestamp stop = specification->IntervalData.Intervals.front().End;
    Debug([&](std::ostream &out) { out << "*StopTime: " << stop; });
    int end = ReadBlock.Samples;
    while (end > 0) {
        const TSample &sample = ReadBlock.Buffer[end - 1];
        if (!(TTimestamp{sample.Seconds, sample.Nanoseconds} > stop))
            break;
        --end;
    }
    if (end == ReadBlock.Samples)
        return true;
    ReadBlock.Samples = end;
    return false;
}

void TMultipleCapabilityDataReaderHandlee::StoreBlock(TReadWriteSpecification *specification)
{
    Debug([&](std::ostream &out) {
        out << "STORE CapabilityId: " << specification->CapabilityId << ", NumberOfSamples: " << ReadBlock.Samples;
    });
    // Set before Save, because the answer identified the data by its handle only.
    ReadBlock.CapabilityId = specification->CapabilityId;
    // A refused block is lost, but the reading goes on: later blocks may fit.
    if (specification->DataSaver == nullptr || !specification->DataSaver->Save(&ReadBlock))
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Unable to store " << ReadBlock.Samples << " samples of CapabilityId: " << specification->CapabilityId;
        });
}

// Keeps the time of the last value and the step leading to it, for HoldsValuesToStop. Values
// ending in 10.1 and 10.2 give a step of 0.1; a block of one value measures from the end noted
// before. A block trimmed to nothing changes nothing.
void TMultipleCapabilityDataReaderHandlee::NoteStoredEnd(int handle)
{
    const int samples = ReadBlock.Samples;
    if (samples <= 0)
        return;
    TStoredEnd &end = StoredEnds[handle];
    const TSample &lastSample = ReadBlock.Buffer[samples - 1];
    const TTimestamp last{lastSample.Seconds, lastSample.Nanoseconds};
    TTimestamp before = end.Last;
    bool known = end.Known;
    if (samples > 1) {
        const TSample &previous = ReadBlock.Buffer[samples - 2];
        before = TTimestamp{previous.Seconds, previous.Nanoseconds};
        known = true;
    }
    if (known) {
        TTimestamp step = last;
        step -= before;
        // Equal or backward times give no usable step, so an earlier one is kept.
        if (step > TTimestamp())
            end.Step = step;
    }
    end.Last = last;
    end.Known = true;
}

// Predicts the next value from the last step. With the last value at 10.0 and a step of 0.1, the
// next is due at 10.1: a stop at 10.05 is covered, a stop at 10.1 is not, as that value still
// belongs to it. Without a known step the answer is false and reading goes on.
bool TMultipleCapabilityDataReaderHandlee::HoldsValuesToStop(int handle) const
{
    auto found = StoredEnds.find(handle);
    if (found == StoredEnds.end() || !found->second.Known || !(found->second.Step > TTimestamp()))
        return false;
    TTimestamp next = found->second.Last;
    next += found->second.Step;
    return next > Stop;
}

// Limits reads by time to the stop. With windows 0 to 10, 20 to 30 and 40 to 50 and a stop at 25,
// the last window is dropped and the second ends at 25. Stop is set first because
// HoldsValuesToStop compares with it.
void TMultipleCapabilityDataReaderHandlee::BeginReadTo(const std::vector<int> &handles, const TTimestamp &stop)
{
    Stop = stop;
    for (TReadWriteSpecification *specification : Specifications) {
        const int handle = specification->CapabilityHandle;
        // A count of values (an event's window) ends by its count.
        if (specification->SamplesCount >= 0 || !Contains(handles, handle) || Contains(ReadToStop, handle))
            continue;
        ReadToStop.push_back(handle);
        std::deque<TInterval> &intervals = specification->IntervalData.Intervals;
        // Working from the back relies on the windows being in order of time.
        while (!intervals.empty() && intervals.back().Begin > stop)
            intervals.pop_back();
        for (TInterval &interval : intervals)
            if (interval.End > stop)
                interval.End = stop;
        // A handle with no window left, or with its values complete, is not waited for;
        // HandleBlock then ignores its later blocks.
        if (!intervals.empty() && !HoldsValuesToStop(handle))
            WaitingForStop.push_back(handle);
    }
    Debug([&](std::ostream &out) {
        out << "Reading to the stop at " << stop << ": " << WaitingForStop.size() << " of " << ReadToStop.size()
            << " handles wait for their values";
    });
}

bool TMultipleCapabilityDataReaderHandlee::WaitsForStop() const
{
    return !WaitingForStop.empty();
}

// Last and Due are filled in only for a handle with a stored value. Due also needs a known step,
// so one stored value alone leaves it false.
std::vector<TMultipleCapabilityDataReaderHandlee::TShortOfStop> TMultipleCapabilityDataReaderHandlee::GetShortOfStop()
    const
{
    std::vector<TShortOfStop> waiting;
    for (int handle : WaitingForStop) {
        TShortOfStop entry;
        entry.Handle = handle;
        auto found = StoredEnds.find(handle);
        if (found != StoredEnds.end() && found->second.Known) {
            entry.HasValue = true;
            entry.Last = found->second.Last;
            // Waiting with a known step: the next value lies at or before
            // the stop.
            entry.Due = found->second.Step > TTimestamp();
        }
        waiting.push_back(entry);
    }
    return waiting;
}

// The queue figure adds sent and waiting requests, blanked entries included.
void TMultipleCapabilityDataReaderHandlee::LogSizes(const char *when, const char *colour)
{
    TLog::To(SizeLogger, TLog::DEBUG, [&](std::ostream &out) {
        out << colour << static_cast<const void *>(this) << ": (" << when << ") Sizes [R/W, Queue] = ["
            << Specifications.size() << ", " << RequestQueue.size() + SendList.size() << "]";
    });
}

// Deletes the specification and its saver, so no pointer to it may be used afterwards. The lists
// are updated before Destroy; an unknown handle changes nothing and gives false.
bool TMultipleCapabilityDataReaderHandlee::RemoveSpecification(int handle)
{
    LogSizes("B", "\033[34m");
    auto found = std::find_if(Specifications.begin(), Specifications.end(),
                              [&](TReadWriteSpecification *entry) { return entry->CapabilityHandle == handle; });
    bool removed = false;
    if (found == Specifications.end()) {
        Debug([&](std::ostream &out) { out << "CH: " << handle << " was not  found, so not removing."; });
    } else {
        TReadWriteSpecification *specification = *found;
        // Its entries keep their places: a status still due for it is
        // recognised and dropped.
        for (TReadWriteSpecification *&entry : RequestQueue)
            if (entry == specification)
                entry = nullptr;
        for (TPendingRequest &entry : SendList)
            if (entry.Specification == specification)
                entry.Specification = nullptr;
        Debug([&](std::ostream &out) { out << "Erasing specification item: " << *specification; });
        StoredEnds.erase(handle);
        Erase(ReadToStop, handle);
        Erase(WaitingForStop, handle);
        Specifications.erase(found);
        Destroy(specification);
        removed = true;
    }
    LogSizes("A", "\033[31m");
    return removed;
}

// Takes ownership of the added specifications: one with a new handle joins the list and is
// requested, one whose handle is already being read is destroyed after any merging. The caller
// must not delete them.
bool TMultipleCapabilityDataReaderHandlee::AppendSpecifications(const TSpecifications &added)
{
    Debug([&](std::ostream &out) {
        out << "Number of R/W specifications before append: " << Specifications.size();
    });
    bool result = true;
    for (TReadWriteSpecification *specification : added) {
        TReadWriteSpecification *running = FindSpecification(specification->CapabilityHandle);
        if (running == nullptr) {
            Specifications.push_back(specification);
            result = RequestRead(specification, true);
            if (!result)
                TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                    out << "Unable to initialize read for appended capability handle: "
                        << specification->CapabilityHandle;
                });
            continue;
        }
        if (running->SamplesCount > 0) {
            Debug([&](std::ostream &out) {
                out << "NOT adjusting current samples count(=" << running->SamplesCount
                    << ") forCI: " << running->CapabilityId;
            });
        } else if (running->SamplesCount == 0) {
            TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "This shouldn't happen, report please."; });
        } else {
            Debug([&](std::ostream &out) { out << "Adjusting interval of existing CH: " << running->CapabilityHandle; });
            // Only the front interval of the addition is merged. No request is made here: later
            // blocks of the running read are compared with the changed intervals.
            if (!specification->IntervalData.Intervals.empty())
                TIntervalData::ApplyInterval(running->IntervalData, specification->IntervalData.Intervals.front());
        }
        Debug([&](std::ostream &out) {
            out << "SamplesCount: " << running->SamplesCount << "\nIntervalData: " << running->IntervalData;
        });
        // The added saver goes with it; the running specification keeps its own.
        Destroy(specification);
        result = true;
    }
    Debug([&](std::ostream &out) { out << "Number of R/W specifications after append: " << Specifications.size(); });
    return result;
}
