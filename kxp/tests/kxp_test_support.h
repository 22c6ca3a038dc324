// Fixture and small readers shared by the query library's tests.
#ifndef KXP_TEST_SUPPORT_H
#define KXP_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxp.h"

using KxpResult = std::unique_ptr<kxp_dom_node, void (*)(kxp_dom_node *)>;

// A plain function whose type matches the deleter named in KxpResult, whatever calling convention
// KXP_CALL gives the export.
inline void FreeResult(kxp_dom_node *root)
{
    kxp_free_dom_node(root);
}

// Each test gets a handle of its own, so a document parsed in one test cannot answer a query in
// another.
class KxpParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parser = kxp_initialize();
        // A fatal failure here makes the test framework skip the test body. TearDown still runs,
        // and releasing a null handle deletes nothing.
        ASSERT_NE(parser, nullptr);
    }
    void TearDown() override { kxp_release(parser); }

    int Parse(const std::string &text)
    {
        // The length comes from the string's size, so zero bytes inside the text reach the parser
        // instead of ending it.
        return kxp_parse_buffer(parser, text.data(), static_cast<int>(text.size()));
    }
    KxpResult Query(const std::string &xpath) { return Query(parser, xpath); }
    static KxpResult Query(kxp_handle handle, const std::string &xpath)
    {
        // The result owns its records and strings. A pointer taken from an unnamed result is good
        // only until the end of that full expression.
        return KxpResult(kxp_xpath_value(handle, xpath.c_str()), FreeResult);
    }

    kxp_handle parser = nullptr;
};

// "name=value name=value" in record order.
inline std::string AttributeList(const kxp_dom_node *node)
{
    std::string list;
    for (int i = 0; i < node->attribute_count; ++i) {
        if (i > 0)
            list += ' ';
        // The first operand must be a std::string, as two C strings cannot be added.
        list += std::string(node->attributes[i].name) + "=" + node->attributes[i].value;
    }
    return list;
}

// Child names in record order, blank-separated.
inline std::string ChildNames(const kxp_dom_node *node)
{
    std::string names;
    for (int i = 0; i < node->child_count; ++i) {
        if (i > 0)
            names += ' ';
        names += node->children[i]->name;
    }
    return names;
}

// The shape every record promises: arrays present exactly when counted,
// parent links back to the record above, texts present.
inline void ExpectWellFormedRecords(const kxp_dom_node *node, const kxp_dom_node *parent)
{
    // A fatal check leaves only the current call. In the recursion the siblings and the calling
    // test go on.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent, parent);
    ASSERT_NE(node->name, nullptr);
    ASSERT_NE(node->text, nullptr);
    EXPECT_NE(node->owner, nullptr);
    // Comparing the two truth values catches both mistakes: an array without a count and a count
    // without an array.
    EXPECT_EQ(node->attributes == nullptr, node->attribute_count == 0);
    EXPECT_EQ(node->children == nullptr, node->child_count == 0);
    for (int i = 0; i < node->attribute_count; ++i) {
        EXPECT_NE(node->attributes[i].name, nullptr);
        EXPECT_NE(node->attributes[i].value, nullptr);
    }
    // This record becomes the expected parent one level down, so the whole tree's links are
    // checked.
    for (int i = 0; i < node->child_count; ++i)
        ExpectWellFormedRecords(node->children[i], node);
}

inline void ExpectNothingFound(const KxpResult &result, const std::string &what)
{
    // Finding nothing still yields a root record. A null result is a failure here, and the checks
    // below would dereference it.
    ASSERT_NE(result, nullptr) << what;
    EXPECT_STREQ(result->name, "") << what;
    EXPECT_STREQ(result->text, "") << what;
    EXPECT_EQ(result->child_count, 0) << what;
    EXPECT_EQ(result->children, nullptr) << what;
    EXPECT_EQ(result->attribute_count, 0) << what;
    EXPECT_EQ(result->parent, nullptr) << what;
}

#endif
