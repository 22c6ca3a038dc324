/*
 * Looks up a stored measurement definition by name and version and writes what was found as XML.
 * The element handlers put both texts into entry 0 of Entries; Process passes that same vector to
 * the manager, which takes the key from it and leaves the results in it. WriteReply then writes
 * one measurement element per entry.
 */
#include "protocol/server/xml/commands/TGetMeasurement.h"

#include "database/optimized_sqlite/TXmlText.h"
#include "measurement/IMeasurement.h"
#include "protocol/server/xml/TCdataSection.h"
#include "protocol/server/xml/commands/TMeasurementFailure.h"

template <> const TFunctionHashTable<TGetMeasurement>::TEntry TFunctionHashTable<TGetMeasurement>::Table[] = {
    {"/command/description", &TGetMeasurement::SetDescription},
    {"/command/measurement/name", &TGetMeasurement::SetName},
    {"/command/measurement/version", &TGetMeasurement::SetVersion},
    {nullptr, nullptr},
};

TGetMeasurement::TGetMeasurement() : Manager(TConfiguration::Instance()->GetMeasurement()) {}

TMeasurementData &TGetMeasurement::Key()
{
    // Entry 0 is made on first use, so name and version may arrive in either order and share one
    // entry.
    if (Entries.empty())
        Entries.emplace_back();
    return Entries[0];
}

void TGetMeasurement::SetName(const char *text, int length)
{
    // Copies exactly length characters; the text needs no terminating zero.
    Key().Name.assign(text, static_cast<std::string::size_type>(length));
}

void TGetMeasurement::SetVersion(const char *text, int length)
{
    Key().Version.assign(text, static_cast<std::string::size_type>(length));
}

bool TGetMeasurement::Process(IExecutionContext *, int &code, std::string &text)
{
    // Without name and version the manager looks for an empty key and fails.
    Key();
    // The null test comes first so that a missing manager is never called; TMeasurementFailure
    // then gets the null pointer as well and supplies code and text.
    if (Manager == nullptr || !Manager->GetMeasurement(Entries))
        return TMeasurementFailure::Take(Manager, code, text);
    return true;
}

void TGetMeasurement::WriteReply(IExecutionContext *, std::ostream &reply)
{
    // The id is the position in the result, from 0, and not the version, which has its own
    // element.
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const TMeasurementData &entry = Entries[i];
        reply << "      <success/>\n"
              << "      <measurement id='" << i << "'>\n"
              << "        <name>" << XmlEscaped(entry.Name) << "</name>\n"
              << "        <version>" << XmlEscaped(entry.Version) << "</version>\n"
              << "        <description>" << XmlEscaped(entry.Description) << "</description>\n"
              << "        <data>\n"
              // The data as stored, between line feeds; a "]]>" inside it
              // is split across two sections.
              << TCdataSection::Wrap("\n" + entry.SettingsData + "\n") << "\n"
              << "        </data>\n"
              << "      </measurement>\n";
    }
}
