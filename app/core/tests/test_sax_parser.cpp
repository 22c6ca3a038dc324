// The Expat-based SAX parser: events, depths, errors and reuse.
#include <gtest/gtest.h>

#include <malloc.h>
#include <time.h>

#include <string>
#include <vector>

#include "core/ISaxParserConsumer.h"
#include "core/IStateContext.h"
#include "core/TExpatParser.h"

namespace {

class TNoContext : public IStateContext {
public:
    ISaxParserConsumer *Instance() override { return nullptr; }
    ICommand *CurrentCommand() override { return nullptr; }
    ISaxParserConsumer *CommandInstance() override { return nullptr; }
};

// Records every event as one line: kind, name or text, depth, context.
class TRecorder : public ISaxParserConsumer {
public:
    void StartElement(IStateContext *context, ISaxParser *parser, const char *name, const char **attributes) override
    {
        std::string line = "start " + std::string(name) + " " + std::to_string(parser->GetDepth());
        for (int i = 0; attributes[i] != nullptr; i += 2)
            line += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
        Events.push_back(line);
        Contexts.push_back(context);
    }
    void EndElement(IStateContext *context, ISaxParser *parser, const char *name) override
    {
        Events.push_back("end " + std::string(name) + " " + std::to_string(parser->GetDepth()));
        Contexts.push_back(context);
    }
    void CharacterData(IStateContext *, ISaxParser *, const char *text, int length) override
    {
        Text.append(text, length);
    }

    std::vector<std::string> Events;
    std::vector<IStateContext *> Contexts;
    std::string Text;
};

TEST(ExpatParser, ReportsElementsWithTheirDepthsAndAttributes)
{
    TRecorder recorder;
    TNoContext context;
    const std::string document = "<a x='1'><b/>t&amp;u</a>";
    TExpatParser parser(&document, &context, &recorder);
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(recorder.Events,
              (std::vector<std::string>{"start a 1 x=1", "start b 2", "end b 1", "end a 0"}));
    EXPECT_EQ(recorder.Text, "t&u");
    for (IStateContext *seen : recorder.Contexts)
        EXPECT_EQ(seen, &context);
    EXPECT_EQ(parser.GetDepth(), 0);
}

TEST(ExpatParser, ParsesUpToTheFirstNul)
{
    TRecorder recorder;
    const std::string document("<a/>\0<b>", 8);
    TExpatParser parser(&document, nullptr, &recorder);
    EXPECT_TRUE(parser.Parse());
    parser.Reset();
    parser.SetText(std::string("<c/>\0junk", 9));
    EXPECT_TRUE(parser.Parse());
    EXPECT_EQ(recorder.Events, (std::vector<std::string>{"start a 1", "end a 0", "start c 1", "end c 0"}));
}

TEST(ExpatParser, EmptyAndMalformedTextsFailWithAReason)
{
    TRecorder recorder;
    TExpatParser empty;
    empty.SetConsumer(&recorder);
    EXPECT_FALSE(empty.Parse());

    const std::string document = "<a>\n<b>\n</a>";
    TExpatParser parser(&document, nullptr, &recorder);
    EXPECT_FALSE(parser.Parse());
    EXPECT_EQ(parser.GetErrorString(), "mismatched tag at line 3");
    EXPECT_EQ(parser.GetDepth(), 2) << "the elements left open stay counted";
}

TEST(ExpatParser, ADocumentTypeDeclarationIsRefusedWhenAskedAndNothingIsExpanded)
{
    const std::string document = "<!DOCTYPE a [<!ENTITY e 'expanded'>]>\n<a>&e;</a>";
    TRecorder recorder;
    TExpatParser parser(&document, nullptr, &recorder);
    parser.SetRefuseDoctype(true);
    EXPECT_FALSE(parser.Parse());
    EXPECT_EQ(parser.GetErrorString(), "document type declaration not allowed at line 1");
    EXPECT_TRUE(recorder.Events.empty());
    // The refusal stays across a reset; a plain document still parses.
    parser.Reset();
    parser.SetText("<a>text</a>");
    EXPECT_TRUE(parser.Parse());
    EXPECT_EQ(recorder.Text, "text");

    TRecorder permissive;
    TExpatParser local(&document, nullptr, &permissive);
    EXPECT_TRUE(local.Parse()) << "files of the application itself may keep one";
    EXPECT_EQ(permissive.Text, "expanded");
}

TEST(ExpatParser, ASecondDocumentNeedsAReset)
{
    TRecorder recorder;
    TExpatParser parser;
    parser.SetConsumer(&recorder);
    parser.SetText("<a/>");
    EXPECT_TRUE(parser.Parse());
    EXPECT_FALSE(parser.Parse());
    parser.Reset();
    EXPECT_TRUE(parser.Parse());
}

TEST(ExpatParser, SettersReturnWhatTheyReplace)
{
    TRecorder first, second;
    TNoContext context;
    TExpatParser parser;
    EXPECT_EQ(parser.SetConsumer(&first), nullptr);
    EXPECT_EQ(parser.SetConsumer(&second), &first);
    EXPECT_EQ(parser.SetContext(&context), nullptr);
    EXPECT_EQ(parser.SetContext(nullptr), &context);
}

}  // namespace

namespace {

std::string Nested(int depth)
{
    std::string document;
    for (int level = 0; level < depth; ++level)
        document += "<a>";
    document += "text";
    for (int level = 0; level < depth; ++level)
        document += "</a>";
    return document;
}

}  // namespace

TEST(ExpatParser, ADocumentDeeperThanTheLimitIsRefusedAtTheFirstElementPastIt)
{
    TRecorder recorder;
    const std::string limit = Nested(TExpatParser::MaximumDepth);
    TExpatParser parser(&limit, nullptr, &recorder);
    EXPECT_TRUE(parser.Parse());
    EXPECT_EQ(recorder.Text, "text");
    EXPECT_EQ(recorder.Events.size(), 2u * TExpatParser::MaximumDepth);

    for (int depth : {TExpatParser::MaximumDepth + 1, 100000}) {
        recorder.Events.clear();
        recorder.Text.clear();
        const std::string document = Nested(depth);
        TExpatParser deep(&document, nullptr, &recorder);
        EXPECT_FALSE(deep.Parse()) << depth;
        EXPECT_EQ(deep.GetErrorString(), "document nested deeper than 64 elements at line 1") << depth;
        // Nothing past the limit reaches the consumer.
        EXPECT_EQ(recorder.Events.size(), static_cast<std::size_t>(TExpatParser::MaximumDepth)) << depth;
        EXPECT_EQ(recorder.Events.back(), "start a 64") << depth;
        EXPECT_EQ(recorder.Text, "") << depth;
    }

    // The limit counts each document's own elements: neither a refused one
    // nor one left open by a syntax error takes room from the next.
    parser.Reset();
    parser.SetText(Nested(100000));
    EXPECT_FALSE(parser.Parse());
    parser.Reset();
    parser.SetText("<a><b>");
    EXPECT_FALSE(parser.Parse());
    parser.Reset();
    parser.SetText(limit);
    EXPECT_TRUE(parser.Parse()) << parser.GetErrorString();
}

namespace {

// Counts the elements and keeps nothing, so the parse alone allocates.
class TElementCount : public ISaxParserConsumer {
public:
    void StartElement(IStateContext *, ISaxParser *, const char *, const char **) override { ++Started; }
    void EndElement(IStateContext *, ISaxParser *, const char *) override {}
    void CharacterData(IStateContext *, ISaxParser *, const char *, int) override {}

    long Started = 0;
};

std::size_t Allocated()
{
    const struct mallinfo2 now = mallinfo2();
    return now.uordblks + now.hblkhd;
}

}  // namespace

TEST(ExpatParser, ALargeDocumentIsParsedWithoutACopyOfItsOwn)
{
    // 8 MiB of small elements, as a large command set is: what the parse
    // allocates stays far below the document's size (handed to Expat in
    // whole, it kept a copy of twice that size until the parser was freed).
    const std::string element = "<v id='1'>12345.678</v>\n";
    const long elements = 8L * 1024 * 1024 / static_cast<long>(element.size());
    std::string document = "<a>";
    document.reserve(static_cast<std::size_t>(elements) * element.size() + 8);
    for (long i = 0; i < elements; ++i)
        document += element;
    document += "</a>";
    TElementCount count;
    TExpatParser parser(nullptr, nullptr, &count);
    const std::size_t before = Allocated();
    parser.BorrowText(document);
    EXPECT_TRUE(parser.Parse()) << parser.GetErrorString();
    const std::size_t after = Allocated();
    EXPECT_EQ(count.Started, elements + 1);
    EXPECT_LT(after > before ? after - before : 0, document.size() / 8);
}

namespace {

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// A token of many MiB (a comment, an attribute value) costs time in
// proportion to its length: handed to Expat in fixed pieces, it was
// scanned again from its start with every piece, some 500 times for 32 MB
// (tens of seconds). The bound is the CPU of this thread, many times what
// the parse takes, so a loaded machine does not reach it.
TEST(ExpatParser, ALongTokenIsParsedInTimeInProportionToItsLength)
{
    const std::string document = "<a><!--" + std::string(32000000, 'c') + "--><b x='" + std::string(1000000, 'v') +
                                 "'/></a>";
    TElementCount count;
    TExpatParser parser(nullptr, nullptr, &count);
    parser.BorrowText(document);
    const double start = ThreadCpuSeconds();
    EXPECT_TRUE(parser.Parse()) << parser.GetErrorString();
    EXPECT_LT(ThreadCpuSeconds() - start, 3.0);
    EXPECT_EQ(count.Started, 2);
}

// An attribute value over the limit refuses the document as its element
// starts: the consumer sees nothing of that element, and the reason names
// the attribute and the element (a long name by its start and length).
TEST(ExpatParser, AnAttributeValueOverTheLimitRefusesTheDocumentAsItsElementStarts)
{
    TRecorder recorder;
    const std::string name(300, 'n');
    const struct {
        std::string document;
        bool parsed;
        std::string reason;
        std::size_t events;
    } cases[] = {
        {"<a x='" + std::string(10, 'v') + "'/>", true, "", 2},
        {"<a>\n<b x='1' y='" + std::string(11, 'v') + "'/></a>", false,
         "value of attribute 'y' of element 'b' longer than 10 bytes at line 2", 1},
        {"<a><" + name + " x='" + std::string(11, 'v') + "'/></a>", false,
         "value of attribute 'x' of element '" + name.substr(0, 64) + "... (300 bytes)' longer than 10 bytes at line 1",
         1},
    };
    for (const auto &c : cases) {
        recorder.Events.clear();
        TExpatParser parser(&c.document, nullptr, &recorder);
        parser.SetAttributeLimit(10);
        EXPECT_EQ(parser.Parse(), c.parsed) << c.document;
        if (!c.parsed) {
            EXPECT_EQ(parser.GetErrorString(), c.reason);
        }
        EXPECT_EQ(recorder.Events.size(), c.events) << c.document;
    }
}
