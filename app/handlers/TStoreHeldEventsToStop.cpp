/*
 * Gathers the event readers whose ids are in the caller's handle list, then has each store the
 * events it still holds. What could not be stored becomes text in Unstored, and the result is true
 * only when that list stays empty.
 */
#include "handlers/TStoreHeldEventsToStop.h"

#include <algorithm>

#include "core/ListPrinters.h"
#include "handlers/IHandleeSelectionArbiter.h"
#include "handlers/IHandler.h"
#include "handlers/TTriggerEventReaderHandlee.h"

namespace {

// Offered every handlee, accepts none: collects the run's event readers.
class TEventReaderCollector : public IHandleeSelectionArbiter {
public:
    explicit TEventReaderCollector(const std::vector<int> &handles) : Handles(handles) {}

    bool Accept(IHandlee *handlee) override
    {
        // Handlees of other types give null here and are passed over.
        auto *reader = dynamic_cast<TTriggerEventReaderHandlee *>(handlee);
        if (reader != nullptr && std::find(Handles.begin(), Handles.end(), reader->GetId(0)) != Handles.end())
            Readers.push_back(reader);
        return false;
    }
    IHandlee *GetSelected() override { return nullptr; }

    const std::vector<int> &Handles;
    std::vector<TTriggerEventReaderHandlee *> Readers;
};

}  // namespace

bool TStoreHeldEventsToStop::Execute(IHandler *handler)
{
    // Set before any work, so a caller can tell a false result with failed events from a command
    // that never ran.
    Ran = true;
    TEventReaderCollector collector(*Handles);
    handler->SelectHandlee(&collector);
    for (TTriggerEventReaderHandlee *reader : collector.Readers) {
        const TTriggerEventReaderHandlee::THeldEvents held = reader->StoreHeldEvents();
        const std::string trigger = "trigger " + std::to_string(reader->GetId(0));
        // The two checks are independent: one trigger can add both lines.
        if (!held.Listed)
            Unstored.push_back(trigger + ": its held events could not be listed");
        if (!held.Lost.empty())
            Unstored.push_back(trigger + ": events " + Listed(held.Lost));
    }
    return Unstored.empty();
}
