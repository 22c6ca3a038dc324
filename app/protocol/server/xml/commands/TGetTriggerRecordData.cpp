/*
 * Answers a request for stored trigger events in two steps: Process fills Result from the data
 * database, and WriteReply prints Result as XML. Result is the only thing that carries the events
 * from one step to the other. Collections and events are numbered from 0 by their place in Result,
 * not by an id from the database.
 */
#include "protocol/server/xml/commands/TGetTriggerRecordData.h"

#include "core/IErrorMessage.h"
#include "core/TLog.h"
#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"

template <>
const TFunctionHashTable<TGetTriggerRecordData>::TEntry TFunctionHashTable<TGetTriggerRecordData>::Table[] = {
    PQ_RECORD_REQUEST_ROWS(TGetTriggerRecordData),
    {nullptr, nullptr},
};

namespace {
const int UnableToRetrieveTriggeredDataIndex = 13;
}

bool TGetTriggerRecordData::Process(IExecutionContext *, int &code, std::string &text)
{
    // Code 1 (preset) for a refused request or one without collections.
    if (Refused || Request.Collections.empty())
        return false;
    OpenEnds();
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    // The null test comes first, so a missing database and a failed query take the same failure
    // path.
    if (database == nullptr || !database->GetEventData(Request, Result)) {
        TLog::To(LoggerName, TLog::ERROR,
                 [](std::ostream &out) { out << "Failed to retrieve trigger event data index"; });
        // Replaces the preset 1, so that a client can tell a failed query from a refused request.
        code = UnableToRetrieveTriggeredDataIndex;
        // The text is looked up by the code, so the code must be set before this. Without a
        // message source the text stays as the caller passed it.
        if (IErrorMessage *messages = TConfiguration::Instance()->GetErrorMessage())
            messages->GetText(static_cast<unsigned>(code), text);
        return false;
    }
    return true;
}

void TGetTriggerRecordData::WriteReply(IExecutionContext *, std::ostream &reply)
{
    // No success element here, unlike the other record commands.
    reply << "      <measurement>\n"
          << "        <name>" << XmlEscaped(Request.MeasurementName) << "</name>\n"
          << "        <version>" << XmlEscaped(Request.MeasurementVersion) << "</version>\n"
          << "      </measurement>\n";
    // An empty result is no failure: the loop is skipped and the reply ends after the measurement
    // block.
    for (std::size_t c = 0; c < Result.Collections.size(); ++c) {
        const TCollectionEventData &collection = Result.Collections[c];
        reply << "      <collection id='" << c << "'>\n"
              << "        <name>" << XmlEscaped(collection.Collection) << "</name>\n";
        // The id counter starts again at 0 in each collection, so an entity id is unique only
        // inside its collection.
        for (std::size_t e = 0; e < collection.Events.size(); ++e) {
            // Entity 5 on channel 2 gives 5 + 131072 = 131077. The sum is done unsigned because a
            // shift into the sign bit is then well defined; entity 0 on channel 32768 prints as
            // -2147483648.
            const TEntityEventData &event = collection.Events[e];
            // In 32 bits, as the PC splits it again.
            const int32_t number = static_cast<int32_t>(static_cast<uint32_t>(event.Entity) +
                                                        (static_cast<uint32_t>(event.Channel) << 16));
            reply << "        <entity id='" << e << "'>\n"
                  << "          <number>" << number << "</number>\n"
                  << "          <value>" << event.Value << "</value>\n"
                  << "          <flags>" << event.Flags << "</flags>\n"
                  << "          <time>\n"
                  << "            <begin>\n"
                  << "              <seconds>" << event.Start.Seconds << "</seconds>\n"
                  << "              <nanoseconds>" << event.Start.Nanoseconds << "</nanoseconds>\n"
                  << "            </begin>\n"
                  << "            <end>\n"
                  << "              <seconds>" << event.End.Seconds << "</seconds>\n"
                  << "              <nanoseconds>" << event.End.Nanoseconds << "</nanoseconds>\n"
                  << "            </end>\n"
                  << "          </time>\n"
                  << "        </entity>\n";
        }
        reply << "      </collection>\n";
    }
}
