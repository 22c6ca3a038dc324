/*
 * Lists the measurement runs by state and the stored definitions grouped by name. Process fetches
 * only the definitions and decides whether the command succeeds. The runs are asked for later,
 * while WriteReply is writing, so they show the state at that moment and cannot make the command
 * fail.
 */
#include "protocol/server/xml/commands/TGetMeasurementList.h"

#include "database/optimized_sqlite/TXmlText.h"
#include "measurement/IMeasurement.h"
#include "protocol/server/xml/commands/TMeasurementFailure.h"

template <> const TFunctionHashTable<TGetMeasurementList>::TEntry TFunctionHashTable<TGetMeasurementList>::Table[] = {
    {"/command/description", &TGetMeasurementList::SetDescription},
    {nullptr, nullptr},
};

namespace {

// The run sections of the reply, in this order.
const struct {
    int State;
    const char *Word;
} RunSections[] = {
    {IMeasurement::ACTIVE, "active"},
    {IMeasurement::PENDING, "pending"},
    {IMeasurement::STARTING, "starting"},
};

// A row shorter than expected gives an empty text for the absent column, so the element is still
// written.
std::string Column(const std::vector<std::string> &row, std::size_t index)
{
    return index < row.size() ? XmlEscaped(row[index]) : std::string();
}

}  // namespace

TGetMeasurementList::TGetMeasurementList() : Manager(TConfiguration::Instance()->GetMeasurement()) {}

bool TGetMeasurementList::Process(IExecutionContext *, int &code, std::string &text)
{
    // Only this lookup or a null manager fails the command.
    if (Manager == nullptr || !Manager->GetMeasurementList(Definitions))
        return TMeasurementFailure::Take(Manager, code, text);
    return true;
}

void TGetMeasurementList::WriteReply(IExecutionContext *, std::ostream &reply)
{
    reply << "      <success/>\n";
    WriteRuns(reply);
    WriteDefinitions(reply);
}

void TGetMeasurementList::WriteRuns(std::ostream &reply)
{
    // Uses Manager without a null test and so relies on Process having succeeded.
    for (const auto &section : RunSections) {
        // A fresh list for each state: rows of the section before must not show up under the next
        // one when a lookup fails.
        IMeasurement::TRuns runs;
        // A state whose lookup fails is shown as one without runs.
        Manager->GetMeasurementsByState(runs, section.State);
        // A state without runs gets no element at all, not an empty one.
        if (runs.empty())
            continue;
        reply << "      <" << section.Word << ">\n";
        // The ids start again at 0 in each section, so they are unique only within it.
        for (std::size_t j = 0; j < runs.size(); ++j)
            reply << "        <measurement id='" << j << "'>\n"
                  << "          <name>" << Column(runs[j], 0) << "</name>\n"
                  << "          <version>" << Column(runs[j], 1) << "</version>\n"
                  << "          <time_sync>" << Column(runs[j], 2) << "</time_sync>\n"
                  << "          <description>" << Column(runs[j], 3) << "</description>\n"
                  << "        </measurement>\n";
        reply << "      </" << section.Word << ">\n";
    }
}

void TGetMeasurementList::WriteDefinitions(std::ostream &reply)
{
    // The list comes ordered by name and version: each name is one run of
    // entries.
    int group = 0;
    for (std::size_t first = 0; first < Definitions.size();) {
        // Starting end at first makes the inner loop take at least one entry, so the outer loop
        // always moves on. For the entries A 1, A 2, B 1 the first pass stops at end 2 with
        // versions "1 2" and id 0, the second at end 3 with "1" and id 1.
        std::size_t end = first;
        std::string versions;
        while (end < Definitions.size() && Definitions[end].Name == Definitions[first].Name) {
            if (end > first)
                versions += ' ';
            versions += Definitions[end].Version;
            ++end;
        }
        // The description shown is that of the group's first entry; those of the other versions
        // are not compared with it.
        reply << "      <measurement id='" << group++ << "'>\n"
              << "        <name>" << XmlEscaped(Definitions[first].Name) << "</name>\n"
              << "        <description>" << XmlEscaped(Definitions[first].Description) << "</description>\n"
              << "        <versions>" << XmlEscaped(versions) << "</versions>\n"
              << "      </measurement>\n";
        first = end;
    }
}
