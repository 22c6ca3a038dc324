// The path-keyed SAX consumer: key kinds, their order, texts joined from
// several runs, the hand-back to the document's consumer, and a path kept
// without a copy per tag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TAllocationCount.h"
#include "core/IStateContext.h"
#include "core/TExpatParser.h"
#include "core/TSaxParserConsumer.h"

namespace {

class TProbe {
public:
    void Start(const char *text, int length) { Calls.push_back("start " + Show(text, length)); }
    void Id(const char *text, int length) { Calls.push_back("id=" + Show(text, length)); }
    void Kind(const char *text, int length) { Calls.push_back("kind=" + Show(text, length)); }
    void Value(const char *text, int length) { Calls.push_back("value=" + Show(text, length)); }
    void End(const char *text, int length) { Calls.push_back("end " + Show(text, length)); }
    void Outer(const char *text, int length) { Calls.push_back("outer=" + Show(text, length)); }

    std::vector<std::string> Calls;

private:
    static std::string Show(const char *text, int length)
    {
        return text == nullptr ? "(null," + std::to_string(length) + ")" : "[" + std::string(text, length) + "]";
    }
};

}  // namespace

template <>
const TFunctionHashTable<TProbe>::TEntry TFunctionHashTable<TProbe>::Table[] = {
    {"/command/item^", &TProbe::Start},
    {"/command/item@id", &TProbe::Id},
    {"/command/item@kind", &TProbe::Kind},
    {"/command/item", &TProbe::Value},
    {"/command/item$", &TProbe::End},
    {"/command", &TProbe::Outer},
    {nullptr, nullptr},
};

namespace {

// Stands in for a command set: it installs the command's consumer when the
// command element starts and records what it receives after the hand-back.
class TCommandSetStandIn : public ISaxParserConsumer, public IStateContext {
public:
    explicit TCommandSetStandIn(ISaxParserConsumer *command) : Command(command) {}

    void StartElement(IStateContext *, ISaxParser *parser, const char *name, const char **) override
    {
        Seen.push_back(std::string("set start ") + name);
        if (std::string(name) == "command")
            parser->SetConsumer(Command);
    }
    void EndElement(IStateContext *, ISaxParser *, const char *name) override
    {
        Seen.push_back(std::string("set end ") + name);
    }
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}

    ISaxParserConsumer *Instance() override { return this; }
    ICommand *CurrentCommand() override { return nullptr; }
    ISaxParserConsumer *CommandInstance() override { return nullptr; }

    std::vector<std::string> Seen;

private:
    ISaxParserConsumer *Command;
};

TEST(SaxParserConsumer, StartThenAttributesInDocumentOrderThenTextOnceThenEnd)
{
    TProbe probe;
    TSaxParserConsumer<TProbe> consumer(&probe, "");
    const std::string document = "<command><item kind='k' other='x' id='7'>a&amp;b\nc</item><item/></command>";
    TExpatParser parser(&document, nullptr, &consumer);
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(probe.Calls, (std::vector<std::string>{"start (null,0)", "kind=[k]", "id=[7]", "value=[a&b\nc]",
                                                      "end (null,0)", "start (null,0)", "end (null,0)"}));
    EXPECT_EQ(consumer.GetPath(), "");
}

TEST(SaxParserConsumer, TextAroundChildrenGoesToTheParentInPieces)
{
    TProbe probe;
    TSaxParserConsumer<TProbe> consumer(&probe, "");
    const std::string document = "<command>x<item>1</item>y</command>";
    TExpatParser parser(&document, nullptr, &consumer);
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(probe.Calls, (std::vector<std::string>{"outer=[x]", "start (null,0)", "value=[1]", "end (null,0)",
                                                      "outer=[y]"}));
}

TEST(SaxParserConsumer, HandsTheParserBackAtTheEndOfItsElement)
{
    TProbe probe;
    TSaxParserConsumer<TProbe> command(&probe, "/command");
    TCommandSetStandIn set(&command);
    const std::string document = "<command_set><command type='x'><item>5</item></command><user/></command_set>";
    TExpatParser parser(&document, &set, &set);
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(probe.Calls, (std::vector<std::string>{"start (null,0)", "value=[5]", "end (null,0)"}));
    EXPECT_EQ(set.Seen, (std::vector<std::string>{"set start command_set", "set start command", "set start user",
                                                   "set end user", "set end command_set"}));
}

TEST(SaxParserConsumer, NestedElementsAndAttributesAreKeyedByTheirWholePathAndTheLevelsUnwind)
{
    TProbe probe;
    TSaxParserConsumer<TProbe> command(&probe, "/command");
    TCommandSetStandIn set(&command);
    // An item inside another element is not /command/item; after it the
    // path is back at /command, so the next item is.
    const std::string document = "<command_set><command type='x'><wrap kind='w'><item id='1'>1</item></wrap>"
                                 "<item id='2' kind='k'><item id='3'>3</item>2</item>tail</command>"
                                 "<user/></command_set>";
    TExpatParser parser(&document, &set, &set);
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(probe.Calls, (std::vector<std::string>{"start (null,0)", "id=[2]", "kind=[k]", "value=[2]",
                                                      "end (null,0)", "outer=[tail]"}));
    EXPECT_EQ(command.GetPath(), "");
    EXPECT_EQ(set.Seen.back(), "set end command_set");
}

TEST(SaxParserConsumer, ADescentToADepthItHeldBeforeAllocatesNothingPerTag)
{
    // The path grows and shrinks in place: once it has held the deepest
    // path, a document as deep costs no copy of it per start tag, attribute
    // or end tag. A copy per tag made a deep document's cost grow with the
    // square of its depth.
    TProbe probe;
    TSaxParserConsumer<TProbe> command(&probe, "/command");
    const char *attributes[] = {"id", "1", nullptr};
    const auto descend = [&] {
        for (int level = 0; level < TExpatParser::MaximumDepth; ++level)
            command.StartElement(nullptr, nullptr, "level", attributes);
        for (int level = 0; level < TExpatParser::MaximumDepth; ++level)
            command.EndElement(nullptr, nullptr, "level");
    };
    descend();
    long allocations = 0;
    {
        TAllocationCount count;
        descend();
        allocations = count.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(command.GetPath(), "/command");
    EXPECT_TRUE(probe.Calls.empty());
}

}  // namespace
