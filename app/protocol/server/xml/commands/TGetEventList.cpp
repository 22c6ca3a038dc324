/*
 * Lists the daemon's events by collection and entity, optionally narrowed by a filter from the
 * request. The element handlers build the filter with two cursors, one for the collection and one
 * for the entity within it. Process reads all events, looks up the collection and entity of each
 * trigger handle, drops what the filter refuses and stores the rest in Events. WriteReply prints
 * that map, so it depends on Process having run before.
 */
#include "protocol/server/xml/commands/TGetEventList.h"

#include <algorithm>

#include "core/NumberConversion.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "protocol/client/IIECDaemon.h"
#include "protocol/client/TCollectionEntity.h"
#include "protocol/client/TTimestamp.h"

// The paths with a caret lead to the Start methods, which advance a cursor; the plain paths store
// text at the cursor. A Start method therefore has to run before the text handler of the same
// element.
template <>
const TFunctionHashTable<TGetEventList>::TEntry TFunctionHashTable<TGetEventList>::Table[] = {
    {"/command/description", &TGetEventList::SetDescription},
    {"/command/collection^", &TGetEventList::StartCollection},
    {"/command/collection/name", &TGetEventList::SetCollectionName},
    {"/command/collection/entity^", &TGetEventList::StartEntity},
    {"/command/collection/entity", &TGetEventList::SetEntity},
    {nullptr, nullptr},
};

namespace {
const char *const Logger = "cv2app.protocol.server.xml.commands.get_event_list";
// The highest trigger type the daemon protocol knows; events of such types
// carry a duration and a value.
const uint32_t LastTriggerType = 10;
// No request grows a filter list past this many entries.
const int MaximumPosition = 255;
}

void TGetEventList::StartCollection(const char *, int)
{
    // The cursor begins at -1, so the first collection gets position 0. It stops at 255, which
    // limits the list to 256 filters; later collections then share the last one. The entity cursor
    // starts over for each collection.
    if (CurrentCollection < MaximumPosition)
        ++CurrentCollection;
    CurrentEntity = -1;
}

// Gives null before the first collection element, otherwise the filter at the cursor, created on
// demand. Growing the list can move the filters, so the pointer is for immediate use and must not
// be kept.
TGetEventList::TCollectionFilter *TGetEventList::CurrentFilter()
{
    if (CurrentCollection < 0)
        return nullptr;
    if (Collections.size() <= static_cast<std::size_t>(CurrentCollection))
        Collections.resize(static_cast<std::size_t>(CurrentCollection) + 1);
    return &Collections[static_cast<std::size_t>(CurrentCollection)];
}

void TGetEventList::SetCollectionName(const char *text, int length)
{
    if (TCollectionFilter *filter = CurrentFilter())
        filter->Name.assign(text, static_cast<std::string::size_type>(length));
}

void TGetEventList::StartEntity(const char *, int)
{
    if (CurrentEntity < MaximumPosition)
        ++CurrentEntity;
}

void TGetEventList::SetEntity(const char *text, int length)
{
    TCollectionFilter *filter = CurrentFilter();
    if (filter == nullptr || CurrentEntity < 0)
        return;
    // The slot is created as 0 before the text is converted. Text that is no number thus still
    // leaves an entry, and the list does not stay empty, which IsRequested would take as a request
    // for all entities.
    if (filter->Entities.size() <= static_cast<std::size_t>(CurrentEntity))
        filter->Entities.resize(static_cast<std::size_t>(CurrentEntity) + 1, 0);
    int value = 0;
    if (TextToInt(text, length, &value))
        filter->Entities[static_cast<std::size_t>(CurrentEntity)] = value;
}

// No filters at all let everything through, and a filter without entities accepts its whole
// collection. With one filter "A" and entities 2 and 5, the pair A/5 passes while A/3 and B/5 are
// refused.
bool TGetEventList::IsRequested(const std::string &collection, int32_t entity) const
{
    if (Collections.empty())
        return true;
    for (const TCollectionFilter &filter : Collections)
        if (filter.Name == collection &&
            (filter.Entities.empty() ||
             std::find(filter.Entities.begin(), filter.Entities.end(), entity) != filter.Entities.end()))
            return true;
    return false;
}

// Returns true in every case: a daemon without events gives a successful reply with an empty list,
// not a failure.
bool TGetEventList::Process(IExecutionContext *, int &, std::string &)
{
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    std::vector<std::unique_ptr<TEventData>> read;
    {
        // The inner block releases the daemon object once the events are read, before the database
        // lookups begin.
        std::unique_ptr<IIECDaemon> daemon(TConfiguration::Instance()->CreateIECDaemon());
        const TTimestamp none;
        // The first read uses access method 1 and all later ones 3, until a read fails. With two
        // events held, the calls use 1, 3 and 3, and the last one ends the loop.
        for (int access = 1;; access = 3) {
            std::unique_ptr<TEventData> event(new TEventData());
            if (!daemon->ReadEvent(access, 0, none, *event, true))
                break;
            read.push_back(std::move(event));
        }
        TLog::To(Logger, TLog::DEBUG,
                 [&](std::ostream &out) { out << "IEC Daemon returned with: " << daemon->GetErrorString(); });
    }
    TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) { out << "Read " << read.size() << " events"; });
    for (std::unique_ptr<TEventData> &event : read) {
        // A fresh item for each event, so a lookup that finds nothing cannot inherit the
        // collection of the event before it.
        TCollectionEntity item;
        item.TriggerHandle = static_cast<int32_t>(event->TriggerHandle);
        // A handle without a row of the active measurement keeps the empty
        // collection and entity 0.
        if (database != nullptr)
            database->GetCollectionAndEntity(item);
        if (!IsRequested(item.Collection, item.Entity))
            continue;
        TLog::To(Logger, TLog::DEBUG, [&](std::ostream &out) {
            out << "Event " << static_cast<const void *>(event.get()) << " has collection: " << item.Collection
                << ", and entity: " << item.Entity;
        });
        // A later event of the same collection and entity replaces the earlier one, which is freed
        // here. The ordered maps also fix the order of the reply: by collection name, then by
        // entity.
        Events[item.Collection][item.Entity] = std::move(event);
    }
    return true;
}

void TGetEventList::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
    WriteEvents(Events, reply);
}

void TGetEventList::WriteEvents(const TEvents &events, std::ostream &reply)
{
    // Event ids run on across collections and do not restart. Two collections with two events and
    // one event give event ids 0 and 1, then 2.
    int collectionId = 0;
    int eventId = 0;
    for (const auto &collection : events) {
        reply << "        <collection id='" << collectionId++ << "'>\n"
              << "          <name>" << XmlEscaped(collection.first) << "</name>\n";
        for (const auto &entry : collection.second) {
            const TEventData &event = *entry.second;
            // The unsigned cast turns a negative type into a large number, so a single comparison
            // rejects both ends: 10 is known, 11 and -1 are not. Unknown types are still listed,
            // but without duration and value.
            const bool known = static_cast<uint32_t>(event.TriggerType) <= LastTriggerType;
            reply << "          <event id='" << eventId++ << "'>\n"
                  << "            <entity>" << entry.first << "</entity>\n"
                  << "            <flags>" << static_cast<int32_t>(event.Flags) << "</flags>\n"
                  << "            <time>\n"
                  << "              <begin>\n"
                  << "                <seconds>" << event.Start.Seconds << "</seconds>\n"
                  << "                <nanoseconds>" << event.Start.Nanoseconds << "</nanoseconds>\n"
                  << "              </begin>\n";
            if (known)
                reply << "              <duration>\n"
                      << "                <seconds>" << event.Duration.Seconds << "</seconds>\n"
                      << "                <nanoseconds>" << event.Duration.Nanoseconds << "</nanoseconds>\n"
                      << "              </duration>\n";
            reply << "            </time>\n";
            if (known)
                reply << "            <value>" << event.Value << "</value>\n";
            reply << "          </event>\n";
        }
        reply << "        </collection>\n";
    }
}
