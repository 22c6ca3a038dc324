/*
 * Removes a measurement definition and reports the version that went. The table's handlers collect
 * name and version in Request, Process resolves and removes them through the manager, and
 * WriteReply prints Request as Process left it.
 */
#include "protocol/server/xml/commands/TRemoveMeasurement.h"

#include <vector>

#include "database/optimized_sqlite/TXmlText.h"
#include "measurement/IMeasurement.h"
#include "protocol/server/xml/commands/TMeasurementFailure.h"

// The null pair ends the table, whose declaration gives no size; new paths go above it.
template <> const TFunctionHashTable<TRemoveMeasurement>::TEntry TFunctionHashTable<TRemoveMeasurement>::Table[] = {
    {"/command/description", &TRemoveMeasurement::SetDescription},
    {"/command/measurement/name", &TRemoveMeasurement::SetName},
    {"/command/measurement/version", &TRemoveMeasurement::SetVersion},
    {nullptr, nullptr},
};

TRemoveMeasurement::TRemoveMeasurement() : Manager(TConfiguration::Instance()->GetMeasurement()) {}

void TRemoveMeasurement::SetName(const char *text, int length)
{
    // The text is taken by its length, so it needs no terminator, and a repeated element replaces
    // the earlier value.
    Request.Name.assign(text, static_cast<std::string::size_type>(length));
}

void TRemoveMeasurement::SetVersion(const char *text, int length)
{
    Request.Version.assign(text, static_cast<std::string::size_type>(length));
}

bool TRemoveMeasurement::Process(IExecutionContext *, int &code, std::string &text)
{
    if (Manager == nullptr)
        return TMeasurementFailure::Take(Manager, code, text);
    // The list goes in with the request as its single entry and comes back holding the matches.
    // This must precede the removal, which then works on the resolved version.
    std::vector<TMeasurementData> found(1, Request);
    if (!Manager->GetMeasurement(found))
        return TMeasurementFailure::Take(Manager, code, text);
    // One match: "first" or "last" is reported as its number; several
    // ("all") keep the request's word.
    if (found.size() == 1)
        Request = found[0];
    if (!Manager->RemoveMeasurement(Request))
        return TMeasurementFailure::Take(Manager, code, text);
    return true;
}

void TRemoveMeasurement::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n"
          << "      <measurement>\n"
          << "        <name>" << XmlEscaped(Request.Name) << "</name>\n"
          << "        <version>" << XmlEscaped(Request.Version) << "</version>\n"
          << "      </measurement>\n";
}
