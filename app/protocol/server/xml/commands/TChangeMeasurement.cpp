/*
 * Reads a measurement name and its data from the request, has the measurement manager store them,
 * and reports the name and the new version. Process must succeed before WriteReply runs, since it
 * fills in the version that the reply shows.
 */
#include "protocol/server/xml/commands/TChangeMeasurement.h"

#include "database/optimized_sqlite/TXmlText.h"
#include "measurement/IMeasurement.h"
#include "protocol/server/xml/commands/TDataFileNameCheck.h"
#include "protocol/server/xml/commands/TMeasurementFailure.h"

template <> const TFunctionHashTable<TChangeMeasurement>::TEntry TFunctionHashTable<TChangeMeasurement>::Table[] = {
    {"/command/description", &TChangeMeasurement::SetDescription},
    {"/command/measurement/name", &TChangeMeasurement::SetName},
    {"/command/measurement/data", &TChangeMeasurement::AppendData},
    {nullptr, nullptr},
};

TChangeMeasurement::TChangeMeasurement() : Manager(TConfiguration::Instance()->GetMeasurement()) {}

void TChangeMeasurement::SetName(const char *text, int length)
{
    Request.Name.assign(text, static_cast<std::string::size_type>(length));
}

// Appends, unlike SetName, so data that arrives in several calls is kept whole.
void TChangeMeasurement::AppendData(const char *text, int length)
{
    Request.SettingsData.append(text, static_cast<std::string::size_type>(length));
}

bool TChangeMeasurement::Process(IExecutionContext *, int &code, std::string &text)
{
    // The number this change was stored under, never another writer's.
    std::string version;
    // Comes before the manager is called, so a name too long for the data files changes nothing;
    // code is left as it was.
    text = TDataFileNameCheck::Measurement(Request.Name);
    if (!text.empty())
        return false;
    if (Manager == nullptr || !Manager->ChangeMeasurement(Request, version))
        return TMeasurementFailure::Take(Manager, code, text);
    // Kept in the request because WriteReply has nothing else to read it from.
    Request.Version = version;
    return true;
}

void TChangeMeasurement::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n"
          << "      <measurement>\n"
          << "        <name>" << XmlEscaped(Request.Name) << "</name>\n"
          << "        <version>" << XmlEscaped(Request.Version) << "</version>\n"
          << "      </measurement>\n";
}
