/*
 * Lists which records of a measurement are stored, without their samples, and prints them as
 * nested XML. The table's callbacks fill the request; Process completes it, adds a deadline and
 * has the listing fill Result. WriteReply prints from Result alone and touches no storage, so
 * Process must have succeeded before it.
 */
#include "protocol/server/xml/commands/TGetCapabilityRecordList.h"

#include <chrono>

#include "database/optimized_sqlite/IDatabase.h"
#include "database/optimized_sqlite/TXmlText.h"
#include "database/saver/TStoredRowListing.h"
#include "database/saver/TStoringProgress.h"

// The request paths come from a shared macro; the null pair marks the end of the table.
template <>
const TFunctionHashTable<TGetCapabilityRecordList>::TEntry TFunctionHashTable<TGetCapabilityRecordList>::Table[] = {
    PQ_RECORD_REQUEST_ROWS(TGetCapabilityRecordList),
    {nullptr, nullptr},
};

namespace {
const int UnableToRetrieveContinuousDataIndex = 12;
}

bool TGetCapabilityRecordList::Process(IExecutionContext *, int &code, std::string &)
{
    // Leaves the code as the caller preset it, and returns before the database is touched.
    if (Refused)
        return false;
    OpenEnds();
    // The listing answers within the request's deadline, with what is
    // stored by then: it never holds a server worker for as long as slow
    // storage takes.
    const unsigned deadline = TConfiguration::Instance()->GetValues().Limits.CommandSet.RequestDeadline;
    // The limit is in milliseconds, so 5000 sets the deadline five seconds from now. A limit of 0
    // leaves the request's deadline unset here. The steady clock keeps the wait unaffected by
    // changes to the system time.
    if (deadline > 0)
        Request.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline);
    IDatabase *database = TConfiguration::Instance()->GetDataDatabase();
    // Only what every storing entity has stored is listed: a copy taken
    // while recording would keep a group whose other entities lag.
    if (database == nullptr || !TStoredRowListing::List(database, TStoringProgress::Shared(), Request, Result)) {
        code = UnableToRetrieveContinuousDataIndex;
        return false;
    }
    return true;
}

// Names are escaped because a character such as < or & would otherwise break the XML; the numbers
// need no escaping.
void TGetCapabilityRecordList::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n"
          << "      <measurement>\n"
          << "        <name>" << XmlEscaped(Result.MeasurementName) << "</name>\n"
          << "        <version>" << XmlEscaped(Result.MeasurementVersion) << "</version>\n"
          << "      </measurement>\n";
    // The ids at all three levels are places in the result lists, counted from 0 and restarted
    // inside each parent. A collection without entities still gets its element and name.
    for (std::size_t i = 0; i < Result.Collections.size(); ++i) {
        const TCollectionIndexData &collection = Result.Collections[i];
        reply << "      <collection id='" << i << "'>\n"
              << "        <name>" << XmlEscaped(collection.Collection) << "</name>\n";
        for (std::size_t j = 0; j < collection.Entities.size(); ++j) {
            const TEntityIndexData &entity = collection.Entities[j];
            // The id is the place in the list, the number is the stored entity: if entity 7 comes
            // first, this prints id='0' number='7'.
            reply << "        <entity id='" << j << "' number='" << entity.Entity << "'>\n";
            for (std::size_t k = 0; k < entity.Indices.size(); ++k) {
                const TIndexData &record = entity.Indices[k];
                reply << "          <record id='" << k << "'>\n"
                      << "            <reserved>" << record.IndexId << "</reserved>\n"
                      << "            <size>" << record.DataSize << "</size>\n"
                      << "            <time>\n"
                      << "              <begin>\n"
                      << "                <seconds>" << record.Begin.Seconds << "</seconds>\n"
                      << "                <nanoseconds>" << record.Begin.Nanoseconds << "</nanoseconds>\n"
                      << "              </begin>\n"
                      << "              <end>\n"
                      << "                <seconds>" << record.End.Seconds << "</seconds>\n"
                      << "                <nanoseconds>" << record.End.Nanoseconds << "</nanoseconds>\n"
                      << "              </end>\n"
                      << "            </time>\n"
                      << "          </record>\n";
            }
            reply << "        </entity>\n";
        }
        reply << "      </collection>\n";
    }
}
