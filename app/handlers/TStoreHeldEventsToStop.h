// Stores, on the handler thread and before a run's handles are removed, the
// events of the run's triggers that the daemon still holds unread: a
// condition the recorder detected before the stop (while the stop waited for
// the last values, the event readers were not served) is stored as any
// other, not released unread with its trigger. The handles list is the
// caller's and must live until ExecuteCommand has returned. True when every
// held event was stored (or held back by the stored-event limit). It tells
// the caller what was not stored; it logs nothing.
#ifndef CV2APP_HANDLERS_TSTOREHELDEVENTSTOSTOP_H
#define CV2APP_HANDLERS_TSTOREHELDEVENTSTOSTOP_H

#include <string>
#include <vector>

#include "handlers/IHandlerCommand.h"

class TStoreHeldEventsToStop : public IHandlerCommand {
public:
    explicit TStoreHeldEventsToStop(const std::vector<int> *handles) : Handles(handles) {}

    bool Execute(IHandler *handler) override;

    // Whether the handler ran the command at all.
    bool HasRun() const { return Ran; }
    // One line per trigger whose held events were not all stored:
    // "trigger 7: events 12, 13", or that they could not be listed.
    const std::vector<std::string> &GetUnstored() const { return Unstored; }

private:
    const std::vector<int> *Handles;
    bool Ran = false;
    std::vector<std::string> Unstored;
};

#endif
