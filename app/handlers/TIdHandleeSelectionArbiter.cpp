/*
 * Asks each offered handlee for the sought id and selects it only when it answers with exactly
 * that id, since a handlee may answer with another.
 */
#include "handlers/TIdHandleeSelectionArbiter.h"

#include "core/TLog.h"
#include "handlers/IHandlee.h"

namespace {
const char *const Logger = "cv2app.handlers.arbiter.id_handlee_selection_arbiter";
}

bool TIdHandleeSelectionArbiter::Accept(IHandlee *handlee)
{
    int answer = handlee->GetId(SoughtId);
    bool accepted = answer == SoughtId;
    if (accepted)
        Selected = handlee;
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
        out << "Handlee id: " << answer << (accepted ? "\033[32maccepted" : "\033[31mrejected");
    });
    return accepted;
}
