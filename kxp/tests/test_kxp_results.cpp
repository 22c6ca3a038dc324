// Result records: their layout, their owners and their lifetime apart from
// the parser that made them.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "IDomNode.h"
#include "kxp_sample_replies.h"
#include "kxp_test_support.h"

using KxpResults = KxpParserTest;

// What these return is compared below with this unit's own sizeof and offsetof, so a differing
// view of the record on their side fails the layout test.
extern "C" size_t kxp_header_check_node_size(void);
extern "C" size_t kxp_header_check_owner_offset(void);

TEST(KxpRecordLayout, FieldsFollowTheTableAtPointerWidth)
{
    // Five pointers, two 32-bit counts, the owner pointer; no padding on a
    // 32-bit (4-byte pointer) or 64-bit (8-byte) build.
    const size_t p = sizeof(void *);
    EXPECT_EQ(offsetof(kxp_dom_node, name), 0u);
    EXPECT_EQ(offsetof(kxp_dom_node, text), p);
    EXPECT_EQ(offsetof(kxp_dom_node, attributes), 2 * p);
    EXPECT_EQ(offsetof(kxp_dom_node, children), 3 * p);
    EXPECT_EQ(offsetof(kxp_dom_node, parent), 4 * p);
    // With 8-byte pointers the counts lie at 40 and 44, the owner at 48, and the record takes 56
    // bytes; with 4-byte pointers these are 20, 24, 28 and 32.
    EXPECT_EQ(offsetof(kxp_dom_node, attribute_count), 5 * p);
    EXPECT_EQ(offsetof(kxp_dom_node, child_count), 5 * p + 4);
    EXPECT_EQ(offsetof(kxp_dom_node, owner), 5 * p + 8);
    EXPECT_EQ(sizeof(kxp_dom_node), 6 * p + 8);
    EXPECT_EQ(sizeof(kxp_dom_attribute), 2 * p);

    // Matching offsets let code written against either pair of structs read these fields from the
    // same record.
    EXPECT_EQ(offsetof(kxp_form_node, text), offsetof(kxp_dom_node, text));
    EXPECT_EQ(offsetof(kxp_form_node, attributes), offsetof(kxp_dom_node, attributes));
    EXPECT_EQ(offsetof(kxp_form_node, children), offsetof(kxp_dom_node, children));
    EXPECT_EQ(offsetof(kxp_form_node, parent), offsetof(kxp_dom_node, parent));
    EXPECT_EQ(offsetof(kxp_form_attribute, value), offsetof(kxp_dom_attribute, value));

    EXPECT_EQ(kxp_header_check_node_size(), sizeof(kxp_dom_node));
    EXPECT_EQ(kxp_header_check_owner_offset(), offsetof(kxp_dom_node, owner));
}

TEST_F(KxpResults, RecordsMirrorTheirOwnerNodes)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    KxpResult result = Query("//module");
    ASSERT_EQ(result->child_count, 3);

    // The owner of the result's root record is itself a node, and its children are the matches in
    // the same order as the records.
    auto rootNode = static_cast<const IDomNode *>(result->owner);
    ASSERT_NE(rootNode, nullptr);
    EXPECT_EQ(rootNode->GetChildCount(), 3);
    for (int i = 0; i < result->child_count; ++i) {
        const kxp_dom_node *module = result->children[i];
        auto node = static_cast<const IDomNode *>(module->owner);
        EXPECT_EQ(node, rootNode->GetChild(i));
        // The record's texts are the node's own strings, not copies.
        EXPECT_EQ(module->name, node->GetName().c_str());
        // EXPECT_EQ on two char pointers compares addresses, so equal text in a separate buffer
        // would fail here; EXPECT_STREQ would not notice the difference.
        EXPECT_EQ(module->text, node->GetText().c_str());
        ASSERT_EQ(module->attribute_count, node->GetAttributeCount());
        // This also fixes the order of the attributes: handle has to be the first one in the
        // record.
        EXPECT_EQ(module->attributes[0].value, node->GetAttribute("handle").c_str());
        for (int c = 0; c < module->child_count; ++c)
            EXPECT_EQ(module->children[c]->owner, node->GetChild(c));
    }
}

// The queries run before the second parse and the release, and their records are read only
// afterwards, so anything still tied to the parser's current document would show here.
TEST_F(KxpResults, ResultsOutliveASecondParseAndTheRelease)
{
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    KxpResult sensors = Query("//sensor[success]/text");
    KxpResult types = Query("//command/@type");
    ASSERT_EQ(Parse(FailureReply), 1);
    KxpResult failure = Query("//failure");

    // One result is given back while its parser still lives, the others
    // after its release.
    types.reset();
    // Clearing the member keeps the released handle out of later use; kxp_release accepts null, as
    // the null-handle test below checks.
    kxp_release(parser);
    parser = nullptr;

    ASSERT_EQ(sensors->child_count, 2);
    EXPECT_STREQ(sensors->children[0]->text, "PQ 1000A/1V");
    EXPECT_STREQ(sensors->children[1]->text, "CLAMP 10A");
    // The parent of a match is a record with an empty name, not the sensor element the match was
    // found under.
    EXPECT_STREQ(sensors->children[1]->parent->name, "");
    ASSERT_EQ(failure->child_count, 1);
    EXPECT_EQ(AttributeList(failure->children[0]), "id=44");
    EXPECT_STREQ(failure->children[0]->text, "MEASUREMENT_ALREADY_ACTIVE");
}

TEST_F(KxpResults, ParsersAreIndependent)
{
    kxp_handle other = kxp_initialize();
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, parser);
    ASSERT_EQ(Parse(SensorAndProbeReply), 1);
    // The length leaves out the array's terminating null byte, which is not part of the reply.
    ASSERT_EQ(kxp_parse_buffer(other, FailureReply, static_cast<int>(sizeof FailureReply - 1)), 1);

    EXPECT_EQ(Query("//failure[@id]")->child_count, 0);
    EXPECT_EQ(Query(other, "//failure[@id]")->child_count, 1);

    // A failed parse, and then the release, of one parser must leave the document held by the
    // other untouched.
    EXPECT_EQ(kxp_parse_buffer(other, "<broken", 7), 0);
    EXPECT_EQ(Query("//module")->child_count, 3);
    EXPECT_EQ(kxp_release(other), 1);
    EXPECT_EQ(Query("//module")->child_count, 3);
}

TEST(KxpHandles, NullHandlesAndRootsAreHarmless)
{
    EXPECT_EQ(kxp_release(nullptr), 1);
    kxp_free_dom_node(nullptr);
    EXPECT_EQ(kxp_parse_buffer(nullptr, "<a/>", 4), 0);
    KxpResult result(kxp_xpath_value(nullptr, "/"), FreeResult);
    ExpectNothingFound(result, "null handle");

    // The parser holds a parsed document here, so the null expression is the only reason for an
    // empty result.
    kxp_handle parser = kxp_initialize();
    ASSERT_NE(parser, nullptr);
    ASSERT_EQ(kxp_parse_buffer(parser, "<a/>", 4), 1);
    KxpResult noExpression(kxp_xpath_value(parser, nullptr), FreeResult);
    ExpectNothingFound(noExpression, "null expression");
    EXPECT_EQ(kxp_release(parser), 1);
}

TEST_F(KxpResults, DeepAndWideTreesConvertCompletely)
{
    // 200 nested levels (below the parser's depth limit) and 3000 siblings.
    std::string deep;
    // Levels are numbered from 0 on the outside, so the innermost of the 200 carries n=199.
    for (int i = 0; i < 200; ++i)
        deep += "<d n='" + std::to_string(i) + "'>";
    for (int i = 0; i < 200; ++i)
        deep += "</d>";
    ASSERT_EQ(Parse(deep), 1);
    KxpResult chain = Query("/d");
    ExpectWellFormedRecords(chain.get(), nullptr);
    const kxp_dom_node *node = chain->children[0];
    // Counting starts at 1 because node is already the outermost element; 199 steps down then give
    // 200, and the loop ends at the innermost element, which has no child.
    int depth = 1;
    while (node->child_count == 1) {
        node = node->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, 200);
    EXPECT_EQ(AttributeList(node), "n=199");

    std::string wide = "<w>";
    for (int i = 0; i < 3000; ++i)
        wide += "<i>" + std::to_string(i) + "</i>";
    wide += "</w>";
    ASSERT_EQ(Parse(wide), 1);
    KxpResult items = Query("/w/i");
    // A fatal assertion is needed, since the next check reads index 2999.
    ASSERT_EQ(items->child_count, 3000);
    EXPECT_STREQ(items->children[2999]->text, "2999");
    KxpResult parent = Query("/w");
    EXPECT_EQ(parent->children[0]->child_count, 3000);
}
