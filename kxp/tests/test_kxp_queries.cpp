// Queries through the exported C interface, in the forms the PC program's
// reply readers use, on replies shaped as the recorder writes them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kxp_sample_replies.h"
#include "kxp_test_support.h"

using KxpQueries = KxpParserTest;

TEST_F(KxpQueries, ChainedAttributePredicatesSelectOneElementWithItsSubtree)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    // The first predicate picks the command, the second a module within it. Only the module with
    // handle 3 passes both, although the reply holds three modules.
    KxpResult result = Query("//command_set_result/command[@type='read_sensor_id']/result/module[@handle='3']");
    ASSERT_NE(result, nullptr);
    ExpectWellFormedRecords(result.get(), nullptr);
    // The root record only holds the hits. The matched element is its child, and its parent link
    // leads to the root, not to the <result> element of the document.
    ASSERT_EQ(result->child_count, 1);

    const kxp_dom_node *module = result->children[0];
    EXPECT_STREQ(module->name, "module");
    EXPECT_EQ(AttributeList(module), "handle=3");
    EXPECT_EQ(ChildNames(module), "sensor sensor");
    // Only the white space directly inside the element is its text.
    EXPECT_STREQ(module->text, "\n        \n        \n      ");

    // The second sensor in document order. Its subtree comes along although the path stopped at
    // the module.
    const kxp_dom_node *second = module->children[1];
    EXPECT_EQ(AttributeList(second), "channel=2");
    EXPECT_EQ(ChildNames(second), "success text");
    EXPECT_STREQ(second->children[1]->text, "CLAMP 10A");
    EXPECT_STREQ(second->children[0]->text, "");
}

TEST_F(KxpQueries, ReplyReaderPathsFindTheirValues)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    // With no hits there is no first text, so firstText is null in those cases and is not read.
    struct Case { const char *path; int hits; const char *firstText; };
    // The path ending in sensor/success hits twice, for channels 0 and 2; the <success/> under
    // <scale> is deeper and does not count. In [sensor/@channel='1']/sensor/failure the predicate
    // selects the module, after which all its sensors are searched, and only one has a failure.
    static const Case cases[] = {
        {"/command_set_result/command/result/module[@handle='1']/sensor[@channel='0']/text", 1, "PQ 1000A/1V"},
        {"//command_set_result/command[@type='get_instrument_probe_data']/result/module[@handle='0']"
         "/instrument_probe[@channel='5']/scale/value", 1, "1.23457"},
        {"//command_set_result/command[@type='get_instrument_probe_data']/result/module[@handle='0']"
         "/instrument_probe[@channel='5']/offset/failure", 1, "Unable to retrieve requested data"},
        {"//command_set_result/command[@type='get_instrument_probe_data']/result/module[@handle='0']"
         "/instrument_probe[@channel='4']/scale/value", 0, nullptr},
        {"/command_set_result/command/result/module/sensor/success", 2, ""},
        {"/command_set_result/command_set_error", 1, "Not continuing because of the error above"},
        {"/command_set_result/user/secret", 1, ""},
        {"//module[@handle='3'][sensor/@channel='1']/sensor/failure", 1,
         "Unable to get sensor id or string is not well formed"},
        {"/command_set_result/command/result/module[@handle='9']", 0, nullptr},
        {"/command_set_result/command/results", 0, nullptr},
    };
    for (const auto &c : cases) {
        KxpResult result = Query(c.path);
        ASSERT_NE(result, nullptr) << c.path;
        ExpectWellFormedRecords(result.get(), nullptr);
        // This check must be fatal: with no hits the children array is null and the access below
        // would fail.
        ASSERT_EQ(result->child_count, c.hits) << c.path;
        if (c.hits > 0) {
            EXPECT_STREQ(result->children[0]->text, c.firstText) << c.path;
        }
    }
}

TEST_F(KxpQueries, FailureWithIdIsFoundWithAndWithoutItsPredicate)
{
    ASSERT_EQ(Parse(FailureReply), 1);
    const std::string result = "/command_set_result/command/result";
    // The id is compared as text. Dropping the predicate below gives the same single element, so a
    // reader may ask either way.
    KxpResult withId = Query(result + "/failure[@id='44']");
    ASSERT_EQ(withId->child_count, 1);
    EXPECT_STREQ(withId->children[0]->text, "MEASUREMENT_ALREADY_ACTIVE");
    EXPECT_EQ(AttributeList(withId->children[0]), "id=44");
    EXPECT_EQ(Query(result + "/failure")->child_count, 1);
    EXPECT_EQ(Query(result + "/success")->child_count, 0);
}

TEST_F(KxpQueries, NodeSetOrderIsDocumentOrder)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    // The operands are given in the opposite order to the expected outcome, since a handle comes
    // before the channels inside its module. The union must be sorted by place in the document,
    // not by operand.
    KxpResult result = Query("//sensor/@channel | //module/@handle");
    // Three modules and three sensors. The channel of <instrument_probe> is not counted, as the
    // path asks for sensors only.
    ASSERT_EQ(result->child_count, 6);
    std::string order;
    for (int i = 0; i < result->child_count; ++i)
        order += std::string(result->children[i]->name) + "=" + result->children[i]->text + " ";
    EXPECT_EQ(order, "handle=1 channel=0 handle=3 channel=1 channel=2 handle=0 ");
}

TEST_F(KxpQueries, ElementTextJoinsItsOwnTextAndCdataOnly)
{
    struct Case { const char *document; const char *path; const char *text; int children; const char *childText; };
    // Text pieces on either side of a child are joined, so "one" and "two" give "onetwo". Entities
    // and character references are decoded (&#65; is A, &#x42; is B), whereas CDATA is taken
    // literally and keeps its &amp;. Comments, processing instructions and the text of children
    // add nothing.
    static const Case cases[] = {
        {"<r><e>one<empty/>two</e></r>", "/r/e", "onetwo", 1, ""},
        {"<r><e>bad &amp; worse</e></r>", "/r/e", "bad & worse", 0, nullptr},
        {"<r><e>&lt;&gt;&quot;&apos;&#65;&#x42;</e></r>", "/r/e", "<>\"'AB", 0, nullptr},
        {"<r><e>a<![CDATA[<x>&amp;</x>]]>b</e></r>", "/r/e", "a<x>&amp;</x>b", 0, nullptr},
        {"<r><e><!-- note -->kept<?pi data?></e></r>", "/r/e", "kept", 0, nullptr},
        {"<r><e>own<c>child text</c></e></r>", "/r/e", "own", 1, "child text"},
        {"<r><e></e></r>", "/r/e", "", 0, nullptr},
        {"<r><e>\xc3\xa4\xe2\x82\xac</e></r>", "/r/e", "\xc3\xa4\xe2\x82\xac", 0, nullptr},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(Parse(c.document), 1) << c.document;
        KxpResult result = Query(c.path);
        ASSERT_EQ(result->child_count, 1) << c.document;
        EXPECT_STREQ(result->children[0]->text, c.text) << c.document;
        EXPECT_EQ(result->children[0]->child_count, c.children) << c.document;
        // Only cases with a child have a children array to look into.
        if (c.children == 1) {
            EXPECT_STREQ(result->children[0]->children[0]->text, c.childText) << c.document;
        }
    }
}

// The order is that of the bytes taken as unsigned: 0x42 for B, then 0x61, 0x62 and 0x7a, and 0xc3
// for the first byte of the last name. Compared as signed values, that name would come first.
TEST_F(KxpQueries, AttributesAreListedInByteOrderOfTheirNames)
{
    ASSERT_EQ(Parse("<r><e z='1' b='2' B='3' \xc3\xa9='4' a='5'/></r>"), 1);
    KxpResult result = Query("/r/e");
    ASSERT_EQ(result->child_count, 1);
    EXPECT_EQ(AttributeList(result->children[0]), "B=3 a=5 b=2 z=1 \xc3\xa9=4");
}

TEST_F(KxpQueries, AttributeValuesAreDecodedWithoutQuotes)
{
    // The quotes around a value are not part of it, but a quote written as an entity is. The
    // reference &#49; is the digit 1, so n becomes 10.
    ASSERT_EQ(Parse("<r><e q=\"say &quot;hi&quot;\" s='&lt;a&amp;b&gt;' n='&#49;0'/></r>"), 1);
    KxpResult result = Query("/r/e");
    ASSERT_EQ(result->child_count, 1);
    EXPECT_EQ(AttributeList(result->children[0]), "n=10 q=say \"hi\" s=<a&b>");
}

// Records carry the local name without its prefix, so p:x and q:x are both "x". The attribute
// table keeps the first value given for a name and ignores the second.
TEST_F(KxpQueries, SameLocalNameInTwoNamespacesKeepsTheFirstValue)
{
    ASSERT_EQ(Parse("<r xmlns:p='urn:p' xmlns:q='urn:q'><e p:x='first' q:x='second'/></r>"), 1);
    KxpResult result = Query("/r/e");
    ASSERT_EQ(result->child_count, 1);
    EXPECT_EQ(AttributeList(result->children[0]), "x=first");
}

TEST_F(KxpQueries, AttributeHitGivesRecordNamedAfterItWithValueAsText)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    KxpResult result = Query("//command/@type");
    ExpectWellFormedRecords(result.get(), nullptr);
    // One record for each of the two commands, directly under the root; the elements that carry
    // the attributes do not appear.
    ASSERT_EQ(result->child_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(result->children[i]->name, "type");
        EXPECT_EQ(result->children[i]->attribute_count, 0);
        EXPECT_EQ(result->children[i]->child_count, 0);
    }
    // The value is the record's text. A reader must not look for it in the record's attribute
    // list, which is empty here.
    EXPECT_STREQ(result->children[0]->text, "read_sensor_id");
    EXPECT_STREQ(result->children[1]->text, "get_instrument_probe_data");
}

TEST_F(KxpQueries, ValuesThatAreNotNodeSetsGiveAnEmptyRoot)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    // These are all valid and yield a number, string or boolean. Such a value is not passed on:
    // count(//sensor) would be 3, but the caller gets only a root without children.
    static const char *const expressions[] = {
        "count(//sensor)", "string(//text)", "boolean(//success)", "1 + 1", "true()", "name(/*)",
    };
    for (const char *expression : expressions)
        ExpectNothingFound(Query(expression), expression);
}

TEST_F(KxpQueries, ExpressionsThatCannotBeEvaluatedGiveAnEmptyRoot)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    // Most of these break the grammar. The unknown function and the undefined variable are well
    // formed and fail only on evaluation. The caller sees the same empty root as for a path
    // without hits.
    static const char *const expressions[] = {
        "", "//", "//[", "/command_set_result/command[@type='x'", "count(", "unknown_function()",
        "$undefined", "//module[@handle=]", "///", "@@",
    };
    for (const char *expression : expressions)
        ExpectNothingFound(Query(expression), expression);
    // The parser is still usable afterwards.
    EXPECT_EQ(Query("//module")->child_count, 3);
}

TEST_F(KxpQueries, TextNodeHitIsNamedTextWithEmptyText)
{
    ASSERT_EQ(Parse("<r><e>hello<c/>world</e></r>"), 1);
    KxpResult result = Query("/r/e/text()");
    ExpectWellFormedRecords(result.get(), nullptr);
    // The <c/> between them splits the characters into two text nodes, hence two hits.
    ASSERT_EQ(result->child_count, 2);
    for (int i = 0; i < 2; ++i) {
        // The name is the one libxml2 gives to text nodes. The characters have to be read from the
        // element's record, whose text joins both pieces.
        EXPECT_STREQ(result->children[i]->name, "text");
        EXPECT_STREQ(result->children[i]->text, "");
        EXPECT_EQ(result->children[i]->child_count, 0);
    }
}

// Node kinds without a defined record still answer: their name (empty where
// they have none), empty text, nothing below.
TEST_F(KxpQueries, OtherNodeKindsGiveNamedRecordsWithEmptyText)
{
    // Comments and processing instructions appear both outside and inside the root element, so the
    // searches below have to find two of each. The three nodes inside <e> are a CDATA section, a
    // comment and a processing instruction.
    ASSERT_EQ(Parse("<?pc-hint first?><!-- head --><r xmlns='urn:d' xmlns:p='urn:p'>"
                    "<e><![CDATA[raw]]><!-- inner --><?pc-hint second?></e></r>"),
              1);
    struct Case { const char *path; int hits; const char *firstName; };
    // The document node and the CDATA section have no name, so their cases expect an empty one. In
    // the last case only the first of the three hits is compared by name.
    static const Case cases[] = {
        {"/", 1, ""},
        {"//comment()", 2, "comment"},
        {"//processing-instruction()", 2, "pc-hint"},
        {"/*/namespace::p", 1, "p"},
        {"/*/*/node()", 3, ""},
    };
    for (const auto &c : cases) {
        KxpResult result = Query(c.path);
        ExpectWellFormedRecords(result.get(), nullptr);
        ASSERT_EQ(result->child_count, c.hits) << c.path;
        EXPECT_STREQ(result->children[0]->name, c.firstName) << c.path;
        // The document node hit by "/" is covered as well: its record has no children although the
        // document has a root element.
        for (int i = 0; i < c.hits; ++i) {
            EXPECT_STREQ(result->children[i]->text, "") << c.path;
            EXPECT_EQ(result->children[i]->child_count, 0) << c.path;
            EXPECT_EQ(result->children[i]->attribute_count, 0) << c.path;
        }
    }
    // The default namespace has no prefix, hence an empty name.
    KxpResult namespaces = Query("/*/namespace::*");
    ExpectWellFormedRecords(namespaces.get(), nullptr);
    // A multiset leaves the order of the namespace nodes open but would still show one reported
    // twice.
    std::multiset<std::string> prefixes;
    for (int i = 0; i < namespaces->child_count; ++i)
        prefixes.insert(namespaces->children[i]->name);
    // The xml prefix is in scope on every element without being declared, so three are found for
    // two declarations.
    EXPECT_EQ(prefixes, (std::multiset<std::string>{"", "p", "xml"}));

    // All node kinds of this document in one set, so that records of every kind pass the shape
    // check together.
    KxpResult everything = Query("//node() | //@* | //namespace::*");
    ExpectWellFormedRecords(everything.get(), nullptr);
    // Seven nodes lie below the document node and there are no attributes, so a count above 8 is
    // reached only if namespace nodes are included.
    EXPECT_GT(everything->child_count, 8);
}
