/*
 * Asks the handler to remove each listed id, logs each outcome and combines them into one result.
 */
#include "handlers/TRemoveMultipleHandlees.h"

#include "core/TLog.h"
#include "handlers/IHandler.h"

namespace {
const char *const Logger = "cv2app.handlers.handler_command.remove_multiple_handlees";
}

bool TRemoveMultipleHandlees::Execute(IHandler *handler)
{
    bool all = true;
    for (int id : *Ids) {
        bool removed = handler->RemoveHandlee(id);
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << (removed ? "Successfully removed handlee with id: " : "Failed to remove handlee with id: ") << id;
        });
        // Combined after the call, so a failure does not keep later ids from being removed.
        all = all && removed;
    }
    return all;
}
