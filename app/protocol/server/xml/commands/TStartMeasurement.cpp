/*
 * Collects name, version and the time_sync choice into Request, then has the measurement manager
 * start that definition. Process writes the measurement element itself, in two parts around the
 * start, because Start is handed the same response and its output has to fall between them.
 * WriteReply adds only the success element.
 */
#include "protocol/server/xml/commands/TStartMeasurement.h"

#include <cstring>

#include "database/optimized_sqlite/TXmlText.h"
#include "measurement/IMeasurement.h"
#include "protocol/server/xml/commands/TMeasurementFailure.h"

template <> const TFunctionHashTable<TStartMeasurement>::TEntry TFunctionHashTable<TStartMeasurement>::Table[] = {
    {"/command/description", &TStartMeasurement::SetDescription},
    {"/command/measurement/name", &TStartMeasurement::SetName},
    {"/command/measurement/version", &TStartMeasurement::SetVersion},
    {"/command/time_sync", &TStartMeasurement::SetTimeSync},
    {nullptr, nullptr},
};

TStartMeasurement::TStartMeasurement() : Manager(TConfiguration::Instance()->GetMeasurement()) {}

void TStartMeasurement::SetName(const char *text, int length)
{
    Request.Name.assign(text, static_cast<std::string::size_type>(length));
}

void TStartMeasurement::SetVersion(const char *text, int length)
{
    Request.Version.assign(text, static_cast<std::string::size_type>(length));
}

void TStartMeasurement::SetTimeSync(const char *text, int length)
{
    // The length is tested first, so memcmp reads exactly three bytes and the text needs no
    // terminator. "Yes" or "yes " leaves the flag false.
    Request.Flag = length == 3 && std::memcmp(text, "yes", 3) == 0;
}

bool TStartMeasurement::Process(IExecutionContext *context, int &code, std::string &text)
{
    // The opening part goes out before the outcome is known, so a failed start also shows the
    // measurement element. The request's texts are escaped since they may hold markup characters.
    IResponse *response = context->GetResponseInterface();
    // The request's own texts: a version sent as "last" is shown as sent.
    response->Write("      <measurement>\n        <name>" + XmlEscaped(Request.Name) + "</name>\n        <version>" +
                    XmlEscaped(Request.Version) + "</version>\n        <description>" +
                    XmlEscaped(Request.Description) + "</description>\n        <extra>\n");
    // What the start's command set replies lands inside extra, as markup.
    const bool started = Manager != nullptr && Manager->Start(Request, context, response);
    // Both elements are closed whatever Start returned; skipping this on failure would leave the
    // reply's markup unbalanced.
    response->Write("\n        </extra>\n      </measurement>\n");
    // A missing manager ends here too, so Take must cope with a null pointer.
    if (!started)
        return TMeasurementFailure::Take(Manager, code, text);
    return true;
}

void TStartMeasurement::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
}
