/*
 * Takes the recorder's time as the stop, hands it to every data reader of the handler, then polls
 * the connections of those still waiting until they are done or the limit is reached. Readers left
 * over at the end are asked what they lack, and the answers are sorted into certain and possible
 * losses. The lists are only appended to, so an object serves one run.
 */
#include "handlers/TReadDataReadersToStop.h"

#include <poll.h>

#include <cerrno>

#include <chrono>

#include "core/IRecorderClock.h"
#include "handlers/IHandleeSelectionArbiter.h"
#include "handlers/IHandler.h"
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"

namespace {

// Offered every handlee, accepts none: collects the data readers.
class TReaderCollector : public IHandleeSelectionArbiter {
public:
    bool Accept(IHandlee *handlee) override
    {
        if (auto *reader = dynamic_cast<TMultipleCapabilityDataReaderHandlee *>(handlee))
            Readers.push_back(reader);
        return false;
    }
    IHandlee *GetSelected() override { return nullptr; }

    std::vector<TMultipleCapabilityDataReaderHandlee *> Readers;
};

}  // namespace

bool TReadDataReadersToStop::Execute(IHandler *handler)
{
    // Set before the clock is read, so HasRun tells a failed clock from a command that never ran.
    Ran = true;
    timespec now{};
    if (Clock == nullptr || !Clock->GetTime(now))
        return false;
    Stop = TTimestamp{static_cast<int32_t>(now.tv_sec), static_cast<int32_t>(now.tv_nsec)};
    TReaderCollector collector;
    handler->SelectHandlee(&collector);
    std::vector<TMultipleCapabilityDataReaderHandlee *> waiting;
    for (TMultipleCapabilityDataReaderHandlee *reader : collector.Readers) {
        reader->BeginReadTo(*Handles, Stop);
        if (reader->WaitsForStop())
            waiting.push_back(reader);
    }
    // The limit runs on the steady clock, so setting the system time cannot stretch or shorten it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
    while (!waiting.empty()) {
        // Cut to whole milliseconds: with less than one left, the loop ends.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        std::vector<pollfd> entries;
        // Rebuilt each round in the order of the waiting list, since the loop below pairs both by
        // index.
        for (TMultipleCapabilityDataReaderHandlee *reader : waiting)
            entries.push_back(pollfd{reader->GetFileDescriptor(), POLLIN, 0});
        // After an interrupted poll all revents are still 0, so no reader is read and the next
        // round waits for the time left.
        if (poll(entries.data(), entries.size(), static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        std::vector<TMultipleCapabilityDataReaderHandlee *> still;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            // A reader whose connection failed has nothing more to give;
            // the handler learns of it from its own poll.
            const bool alive = entries[i].revents == 0 || waiting[i]->ReadStep();
            if (alive && waiting[i]->WaitsForStop())
                still.push_back(waiting[i]);
        }
        waiting.swap(still);
    }
    for (TMultipleCapabilityDataReaderHandlee *reader : waiting)
        for (const TShortOfStop &entry : reader->GetShortOfStop()) {
            if (entry.Due)
                CutShort.push_back(entry.Handle);
            else
                Uncertain.push_back(entry);
        }
    return CutShort.empty() && Uncertain.empty();
}
