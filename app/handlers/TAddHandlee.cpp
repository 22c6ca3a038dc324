/*
 * Offers the owned handlee to the handler: a registered holder of the same id absorbs it through
 * Active, and without such a holder it is registered itself.
 */
#include "handlers/TAddHandlee.h"

#include "core/TLog.h"
#include "handlers/IHandlee.h"
#include "handlers/IHandler.h"
#include "handlers/TIdHandleeSelectionArbiter.h"

namespace {
const char *const Logger = "cv2app.handlers.handler_command.add_handlee";
}

TAddHandlee::TAddHandlee(IHandlee *handlee) : Handlee(handlee) {}

TAddHandlee::~TAddHandlee()
{
    delete Handlee;
    Handlee = nullptr;
}

bool TAddHandlee::Execute(IHandler *handler)
{
    if (Handlee == nullptr)
        return false;
    // Asking ids changes no handlee: the search only finds the holder.
    TIdHandleeSelectionArbiter arbiter(Handlee->GetId(-2));
    if (handler->SelectHandlee(&arbiter)) {
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << "Handlee: " << static_cast<const void *>(Handlee)
                << " will not be added because there already exists one, adjusting interval instead";
        });
        // The pointer stays set here, so the new handlee dies with the command; Active may copy
        // from it but must not keep it.
        return arbiter.GetSelected()->Active(Handlee);
    }
    TLog::To(Logger, TLog::DEBUG,
             [&](std::ostream &out) { out << "Adding handlee: " << static_cast<const void *>(Handlee); });
    if (!handler->AddHandlee(Handlee))
        return false;
    // From here the handler owns the handlee: clearing the pointer keeps the destructor off it and
    // makes a second Execute return false.
    Handlee = nullptr;
    return true;
}
