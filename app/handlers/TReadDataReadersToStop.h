// Reads the data readers of a run's handles on to the stop, on the handler
// thread, before the run's handles are removed: each keeps its values up to
// the stop time, whatever order its blocks come in. The daemon must still
// be running meanwhile (it sends a ring's last values only once more have
// gathered after them). The handler's other handlees wait for at most the
// time limit; the handles list is the caller's and must live until
// ExecuteCommand has returned.
#ifndef CV2APP_HANDLERS_TREADDATAREADERSTOSTOP_H
#define CV2APP_HANDLERS_TREADDATAREADERSTOSTOP_H

#include <vector>

#include "handlers/IHandlerCommand.h"
#include "protocol/client/TTimestamp.h"

class TReadDataReadersToStop : public IHandlerCommand {
public:
    TReadDataReadersToStop(const std::vector<int> *handles, const TTimestamp &stop, int limitMs)
        : Handles(handles), Stop(stop), LimitMs(limitMs)
    {
    }

    // True when no reader misses a value due before the stop (a reader may
    // still wait for a value of an unknown step when the limit ends it).
    bool Execute(IHandler *handler) override;

    // The capability handles whose values due before the stop had not all
    // come within the limit: values lost to the run.
    const std::vector<int> &GetCutShort() const { return CutShort; }

private:
    const std::vector<int> *Handles;
    TTimestamp Stop;
    int LimitMs;
    std::vector<int> CutShort;
};

#endif
