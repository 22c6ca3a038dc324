// libFuzzer target over the command-set parser: the input is a whole
// request document. It parses only: the commands are created and deleted,
// never executed, so no database or daemon is needed (the registry holds
// no security database, and the daemon client it hands out fails every
// operation). A small command limit keeps the overflow path in reach.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configuration/TConfiguration.h"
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
    static TCommandSet set(8);
    static TExpatParser parser;
    parser.Reset();
    parser.SetConsumer(&set);
    parser.SetContext(&set);
    parser.SetRefuseDoctype(true);
    parser.SetText(std::string(reinterpret_cast<const char *>(data), size));
    const bool parsed = parser.Parse();
    if (!parsed)
        Check(!parser.GetErrorString().empty());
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
