// Reads the data readers of a run's handles on to the stop, on the handler
// thread, before the run's handles are removed: each keeps its values up to
// the stop time, whatever order its blocks come in. The stop time is the
// recorder's clock when the handler takes the command: a block the handler
// stored while the command waited for it holds values up to then, so every
// reader ends at the same time. The daemon must still be running meanwhile
// (it sends a ring's last values only once more have gathered after them).
// The handler's other handlees wait for at most the time limit; the handles
// list and the clock are the caller's and must live until ExecuteCommand has
// returned. It tells the caller what the stop misses; it logs nothing.
#ifndef CV2APP_HANDLERS_TREADDATAREADERSTOSTOP_H
#define CV2APP_HANDLERS_TREADDATAREADERSTOSTOP_H

#include <vector>

#include "handlers/IHandlerCommand.h"
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"
#include "protocol/client/TTimestamp.h"

class IRecorderClock;

class TReadDataReadersToStop : public IHandlerCommand {
public:
    typedef TMultipleCapabilityDataReaderHandlee::TShortOfStop TShortOfStop;

    TReadDataReadersToStop(const std::vector<int> *handles, IRecorderClock *clock, int limitMs)
        : Handles(handles), Clock(clock), LimitMs(limitMs)
    {
    }

    // True when every reader holds its values up to the stop.
    bool Execute(IHandler *handler) override;

    // Whether the handler ran the command at all.
    bool HasRun() const { return Ran; }
    // The stop time the readers read to (zero when the clock could not be
    // read, and nothing was read).
    const TTimestamp &GetStop() const { return Stop; }
    // The capability handles whose values due before the stop had not all
    // come within the limit: values lost to the run.
    const std::vector<int> &GetCutShort() const { return CutShort; }
    // The handles still waiting at the limit whose step is not known (fewer
    // than two values): a value due before the stop may be lost.
    const std::vector<TShortOfStop> &GetUncertain() const { return Uncertain; }

private:
    const std::vector<int> *Handles;
    IRecorderClock *Clock;
    TTimestamp Stop;
    int LimitMs;
    bool Ran = false;
    std::vector<int> CutShort;
    std::vector<TShortOfStop> Uncertain;
};

#endif
