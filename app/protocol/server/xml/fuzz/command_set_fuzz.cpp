// libFuzzer target over the command-set parser: the input is a whole
// request document. It parses only: the commands are created and deleted,
// never executed, so no database or daemon is needed (the registry holds
// no security database, and the daemon client it hands out fails every
// operation). Small command and field limits keep the overflow and the
// refusal of a long field or attribute in reach; the parse stands in one
// request's remarks, as on the server.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configuration/TConfiguration.h"
#include "core/TDocumentRemarks.h"
#include "core/TExpatParser.h"
#include "protocol/server/xml/TCommandSet.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TConfiguration *registry = TConfiguration::Instance();
    (void)registry;
    const std::size_t FieldLimit = 64;
    static TCommandSet set(8, FieldLimit);
    static TExpatParser parser;
    parser.Reset();
    parser.SetConsumer(&set);
    parser.SetContext(&set);
    parser.SetRefuseDoctype(true);
    parser.SetAttributeLimit(FieldLimit);
    parser.SetText(std::string(reinterpret_cast<const char *>(data), size));
    bool parsed = false;
    {
        TDocumentRemarks remarks("fuzz");
        parsed = parser.Parse();
    }
    // The error quotes the document's names cut short, never its text whole.
    if (!parsed)
        Check(!parser.GetErrorString().empty() && parser.GetErrorString().size() < 512);
    // A field past its limit refuses the document before it is stored.
    for (const char *field : {set.GetUser(), set.GetSecret(), set.GetMeasurementName(), set.GetMeasurementVersion()})
        Check(std::strlen(field) <= FieldLimit);
    // Everything the commands will be told must be whole texts of this
    // document (the description alone may stay from an earlier one).
    Check(std::strlen(set.GetUser()) + std::strlen(set.GetSecret()) + std::strlen(set.GetMeasurementName()) +
              std::strlen(set.GetMeasurementVersion()) <=
          size + 64);
    Check(std::strlen(set.GetDescription().c_str()) <= set.GetDescription().size());
    Check(set.GetCommandCount() <= set.GetMaxCommands());
    Check(!set.HasTooManyCommands() || set.GetCommandCount() == set.GetMaxCommands());
    if (set.CurrentCommand() != nullptr)
        Check(set.CurrentCommand()->GetDescription().size() <= size + 64);
    set.Clear();
    Check(std::strcmp(set.GetUser(), "anonymous") == 0 && set.GetCommandCount() == 0);
    return 0;
}
