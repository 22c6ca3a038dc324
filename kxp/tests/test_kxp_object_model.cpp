// The object model behind the exports: the ordered attribute table, the
// node accessors and the libxml2 parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "THashTable.h"
#include "TLibXmlDomNode.h"
#include "TLibXmlDomParser.h"

// Byte order puts capitals before small letters ('B' is 0x42, 'a' is 0x61) and the empty name
// before everything. Five insertions leave four entries because the second "alpha" is dropped.
TEST(THashTable, KeepsNamesInByteOrderAndTheFirstValue)
{
    THashTable table;
    table.Insert("zeta", "1");
    table.Insert("alpha", "2");
    table.Insert("Beta", "3");
    table.Insert("alpha", "ignored");
    table.Insert("", "empty name");
    ASSERT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.GetName(0), "");
    EXPECT_EQ(table.GetName(1), "Beta");
    EXPECT_EQ(table.GetName(2), "alpha");
    EXPECT_EQ(table.GetName(3), "zeta");
    EXPECT_EQ(table.Get("alpha"), "2");
    EXPECT_EQ(table.Get(""), "empty name");
}

TEST(THashTable, MissingNameOrPositionRaisesItsOwnException)
{
    THashTable table;
    table.Insert("a", "1");
    // With one entry, 1 is the first position past the end. -1 must be refused with the same
    // message rather than be used as an offset.
    for (int index : {1, 2, -1}) {
        try {
            table.GetName(index);
            // Reached only when nothing was thrown; without it a lookup that quietly returned
            // would pass.
            ADD_FAILURE() << index;
        } catch (const THashTableException &e) {
            EXPECT_EQ(e.GetMessage(), "Index too big.") << index;
        }
    }
    try {
        table.Get("b");
        ADD_FAILURE();
    } catch (const THashTableException &e) {
        EXPECT_EQ(e.GetMessage(), "Key not found in hash table.");
    }
}

// Unlike the table, the node does not throw for a missing name or position. It answers with an
// empty string or a null child, which lets callers ask without checking first.
TEST(TLibXmlDomNode, AccessorsAnswerEmptyForWhatIsMissing)
{
    TLibXmlDomNode node;
    node.SetName("module");
    node.AddAttribute("handle", "3");
    // The node takes the child over. The returned pointer only refers to it and is good as long as
    // the node lives.
    TLibXmlDomNode *child = node.AddChild(std::make_unique<TLibXmlDomNode>());
    EXPECT_EQ(child->GetParent(), &node);
    EXPECT_EQ(node.GetParent(), nullptr);
    EXPECT_EQ(node.GetChild(0), child);
    EXPECT_EQ(node.GetChild(1), nullptr);
    EXPECT_EQ(node.GetChild(-1), nullptr);
    EXPECT_EQ(node.GetAttribute("handle"), "3");
    EXPECT_EQ(node.GetAttribute("channel"), "");
    EXPECT_EQ(node.GetAttributeName(0), "handle");
    EXPECT_EQ(node.GetAttributeName(1), "");
    EXPECT_EQ(node.GetAttributeName(-5), "");
}

TEST(TLibXmlDomParser, EvaluatesOnlyWithADocumentAndAValidExpression)
{
    TLibXmlDomParser parser;
    // Null stands for "could not be evaluated", here for want of a document and below for a bad
    // expression. The C interface turns it into an empty root, so the difference is visible only
    // at this level.
    EXPECT_EQ(parser.EvaluateXPath("/"), nullptr);
    ASSERT_TRUE(parser.ParseMemory("<r><e a='1'>x</e></r>"));
    EXPECT_EQ(parser.EvaluateXPath("//["), nullptr);

    std::unique_ptr<IDomNode> root = parser.EvaluateXPath("/r/e");
    ASSERT_NE(root, nullptr);
    // The root is a container for the hits, not the matched element: its own name and text stay
    // empty and <e> is its first child.
    EXPECT_EQ(root->GetName(), "");
    EXPECT_EQ(root->GetText(), "");
    EXPECT_EQ(root->GetAttributeCount(), 0);
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChild(0)->GetParent(), root.get());
    EXPECT_EQ(root->GetChild(0)->GetText(), "x");

    // A valid expression whose value is a number gives a root without children, not null.
    std::unique_ptr<IDomNode> none = parser.EvaluateXPath("count(//e)");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetChildCount(), 0);

    // A refused parse also drops the document held before, so the next query has nothing to work
    // on.
    EXPECT_FALSE(parser.ParseMemory(""));
    EXPECT_EQ(parser.EvaluateXPath("/"), nullptr);
}

TEST(TLibXmlDomParser, ParsesFilesWithTheSameRefusals)
{
    char path[] = "/tmp/kxp_file_XXXXXX";
    // The call replaces the X characters in place, hence the writable array, and creates the file.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    TLibXmlDomParser parser;
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the parser opens it.
        std::ofstream(path) << "<r><e>from file</e></r>";
    }
    ASSERT_TRUE(parser.ParseFile(path));
    std::unique_ptr<IDomNode> root = parser.EvaluateXPath("/r/e");
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChild(0)->GetText(), "from file");

    {
        // Opening for output truncates, so nothing of the first document remains.
        std::ofstream(path) << "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>";
    }
    EXPECT_FALSE(parser.ParseFile(path));
    EXPECT_EQ(parser.EvaluateXPath("/"), nullptr);
    unlink(path);
    // A file that cannot be opened gives false like a refused document, not an exception.
    EXPECT_FALSE(parser.ParseFile(path));
}
