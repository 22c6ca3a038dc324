/*
 * Looks for a data reader on the given handler and appends the specifications to it. When none is
 * found, it builds a reader around them and a new IEC daemon, and sends that through TAddHandlee
 * to the handler registered as "client".
 */
#include "handlers/TAddMCDRHItemHandlee.h"

#include "configuration/TConfiguration.h"
#include "core/TLog.h"
#include "handlers/IHandler.h"
#include "handlers/TAddHandlee.h"
#include "handlers/TMultipleCapabilityDataReaderHandlee.h"
#include "handlers/TTypeHandleeSelectionArbiter.h"

namespace {

const char *const Logger = "cv2app.handlers.handlees.add_mcdrh_item_handlee";

}  // namespace

bool TAddMCDRHItemHandlee::TMCDRHArbiterPredicate::operator()(IHandlee *handlee) const
{
    // Tests the dynamic type, so a null handlee or one of another class gives false.
    return dynamic_cast<TMultipleCapabilityDataReaderHandlee *>(handlee) != nullptr;
}

TAddMCDRHItemHandlee::TAddMCDRHItemHandlee(std::vector<TReadWriteSpecification *> *specifications)
    : Specifications(specifications)
{
}

bool TAddMCDRHItemHandlee::Execute(IHandler *handler)
{
    TTypeHandleeSelectionArbiter<TMCDRHArbiterPredicate> arbiter;
    if (handler->SelectHandlee(&arbiter)) {
        // The static cast relies on the predicate, whose dynamic_cast has accepted this handlee.
        auto *reader = static_cast<TMultipleCapabilityDataReaderHandlee *>(arbiter.GetSelected());
        TLog::To(Logger, TLog::DEBUG,
                 [&](std::ostream &out) { out << "Selected MCDRH: " << static_cast<const void *>(reader); });
        if (reader->AppendSpecifications(*Specifications)) {
            TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "Appending of read/write specification succeeded"; });
            return true;
        }
        TLog::To(Logger, TLog::ERROR, [](std::ostream &out) { out << "Appending of read write specification failed"; });
        return false;
    }
    TLog::To(Logger, TLog::DEBUG, [](std::ostream &out) { out << "No MCDRH found, creating one..."; });
    IConfiguration *configuration = TConfiguration::Instance();
    // The command is local and owns the new reader: with no "client" handler, or when that handler
    // refuses it, leaving this function deletes the reader.
    TAddHandlee add(new TMultipleCapabilityDataReaderHandlee(configuration->CreateIECDaemon(), *Specifications));
    IHandler *client = configuration->GetHandler("client");
    return client != nullptr && client->ExecuteCommand(&add);
}
