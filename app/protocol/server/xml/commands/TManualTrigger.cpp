/*
 * Fires a trigger through the daemon client, either by the handle of the request or, when that is
 * 0, by the handle stored for a collection and entity. The setters fill Data while the request is
 * parsed, and Process then works from Data alone.
 */
#include "protocol/server/xml/commands/TManualTrigger.h"

#include <memory>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "protocol/client/IIECDaemon.h"

template <>
const TFunctionHashTable<TManualTrigger>::TEntry TFunctionHashTable<TManualTrigger>::Table[] = {
    {"/command/description", &TManualTrigger::SetDescription},
    {"/command/handle", &TManualTrigger::SetHandle},
    {"/command/collection", &TManualTrigger::SetCollection},
    {"/command/entity", &TManualTrigger::SetEntity},
    {nullptr, nullptr},
};

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.manual_trigger";
}

void TManualTrigger::SetHandle(const char *text, int length)
{
    TextToInt(text, length, &Data.TriggerHandle);
}

void TManualTrigger::SetCollection(const char *text, int length)
{
    // Copies exactly length characters, so the text needs no terminating null.
    Data.Collection.assign(text, static_cast<std::string::size_type>(length));
}

void TManualTrigger::SetEntity(const char *text, int length)
{
    TextToInt(text, length, &Data.Entity);
}

bool TManualTrigger::Process(IExecutionContext *, int &, std::string &)
{
    // Owned by this call and released on return; it must outlive the error text read from it
    // below.
    std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
    // A handle other than 0 wins: the database is then not asked, and the collection and entity
    // have no effect.
    if (Data.TriggerHandle != 0) {
        TLog::To(Logger, TLog::DEBUG,
                 [&](std::ostream &out) { out << "Using user provided handle: " << Data.TriggerHandle; });
    } else {
        IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
        // The null test guards the lookup, which takes the collection and entity from Data and
        // leaves the handle it finds there.
        const bool found = database != nullptr && database->GetResourceHandle(Data);
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << "Found handle: " << Data.TriggerHandle << " for collection: " << Data.Collection
                << " and entity: " << Data.Entity;
        });
        if (!found) {
            // Reset after the debug line, so that the log still shows the handle as the lookup
            // left it.
            Data.TriggerHandle = 0;
            TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
                out << "Unable to retrieve handle from collection (" << Data.Collection << ")and entity ("
                    << Data.Entity << ") specified by user";
            });
        }
    }
    int handle = Data.TriggerHandle;
    // The daemon's answer alone decides the result of the command.
    const bool fired = daemon->ManualTrigger(handle);
    if (!fired)
        TLog::To(Logger, TLog::ERROR, [&](std::ostream &out) {
            out << "Unable to fire manual trigger, reason: " << daemon->GetErrorString();
        });
    return fired;
}

void TManualTrigger::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
