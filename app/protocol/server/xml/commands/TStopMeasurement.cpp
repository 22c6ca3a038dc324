/*
 * Stops the measurement named in the request and reports which one it was. Request serves both
 * ways: the handlers put the name and version in, Stop fills in the rest, and WriteReply prints
 * the result. Process therefore has to succeed before WriteReply's output means anything, and
 * unlike a start it writes nothing to the response itself.
 */
#include "protocol/server/xml/commands/TStopMeasurement.h"

#include "database/optimized_sqlite/TXmlText.h"
#include "measurement/IMeasurement.h"
#include "protocol/server/xml/commands/TMeasurementFailure.h"

template <> const TFunctionHashTable<TStopMeasurement>::TEntry TFunctionHashTable<TStopMeasurement>::Table[] = {
    {"/command/description", &TStopMeasurement::SetDescription},
    {"/command/measurement/name", &TStopMeasurement::SetName},
    {"/command/measurement/version", &TStopMeasurement::SetVersion},
    {nullptr, nullptr},
};

TStopMeasurement::TStopMeasurement() : Manager(TConfiguration::Instance()->GetMeasurement()) {}

void TStopMeasurement::SetName(const char *text, int length)
{
    Request.Name.assign(text, static_cast<std::string::size_type>(length));
}

void TStopMeasurement::SetVersion(const char *text, int length)
{
    Request.Version.assign(text, static_cast<std::string::size_type>(length));
}

// The null test comes first, so Stop is not called without a manager; Take is then given the null
// pointer and supplies the code and text.
bool TStopMeasurement::Process(IExecutionContext *, int &code, std::string &text)
{
    // The stop completes the request from the stored definition: the reply
    // shows the version's number and its description.
    if (Manager == nullptr || !Manager->Stop(Request, IMeasurement::INACTIVE))
        return TMeasurementFailure::Take(Manager, code, text);
    return true;
}

void TStopMeasurement::WriteReply(IExecutionContext *, std::ostream &reply)
{
    // Name, version and description are free text, so they are escaped; a "<" in a description
    // would otherwise break the element.
    reply << "      <success/>\n"
          << "      <measurement>\n"
          << "        <name>" << XmlEscaped(Request.Name) << "</name>\n"
          << "        <version>" << XmlEscaped(Request.Version) << "</version>\n"
          << "        <description>" << XmlEscaped(Request.Description) << "</description>\n"
          << "      </measurement>\n";
}
