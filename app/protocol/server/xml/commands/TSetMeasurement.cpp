/*
 * Creates a new measurement version from a name, a description and settings data. The setters fill
 * Request, Process checks the name and hands the record to the measurement manager, and WriteReply
 * echoes the record with the version that the store assigned.
 */
#include "protocol/server/xml/commands/TSetMeasurement.h"

#include "database/optimized_sqlite/TXmlText.h"
#include "measurement/IMeasurement.h"
#include "protocol/server/xml/commands/TDataFileNameCheck.h"
#include "protocol/server/xml/commands/TMeasurementFailure.h"

// Both description elements fill the definition's description; the later
// one in the document wins.
template <> const TFunctionHashTable<TSetMeasurement>::TEntry TFunctionHashTable<TSetMeasurement>::Table[] = {
    {"/command/description", &TSetMeasurement::SetRecordDescription},
    {"/command/measurement/name", &TSetMeasurement::SetName},
    {"/command/measurement/description", &TSetMeasurement::SetRecordDescription},
    {"/command/measurement/data", &TSetMeasurement::AppendData},
    {nullptr, nullptr},
};

// The manager is fetched once and may be null; Process tests it before use.
TSetMeasurement::TSetMeasurement() : Manager(TConfiguration::Instance()->GetMeasurement()) {}

void TSetMeasurement::SetRecordDescription(const char *text, int length)
{
    Request.Description.assign(text, static_cast<std::string::size_type>(length));
}

void TSetMeasurement::SetName(const char *text, int length)
{
    Request.Name.assign(text, static_cast<std::string::size_type>(length));
}

// Appends where the other setters assign, so data delivered in several calls is joined in order of
// arrival.
void TSetMeasurement::AppendData(const char *text, int length)
{
    Request.SettingsData.append(text, static_cast<std::string::size_type>(length));
}

bool TSetMeasurement::Process(IExecutionContext *, int &code, std::string &text)
{
    // The version comes from the very store that created it: a lookup of
    // "last" afterwards could see another writer's version.
    std::string version;
    // An empty text means the name is accepted; otherwise it holds the reason, and code stays as
    // the caller set it.
    text = TDataFileNameCheck::Measurement(Request.Name);
    if (!text.empty())
        return false;
    // A missing manager takes the same failure path as a refused store, so Take is also called
    // with null.
    if (Manager == nullptr || !Manager->AddMeasurement(Request, version))
        return TMeasurementFailure::Take(Manager, code, text);
    // WriteReply reads the version from Request, so it must be set before returning true.
    Request.Version = version;
    return true;
}

// Name and description come from the request and may hold markup characters, hence the escaping.
void TSetMeasurement::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n"
          << "      <measurement>\n"
          << "        <name>" << XmlEscaped(Request.Name) << "</name>\n"
          << "        <version>" << XmlEscaped(Request.Version) << "</version>\n"
          << "        <description>" << XmlEscaped(Request.Description) << "</description>\n"
          << "      </measurement>\n";
}
