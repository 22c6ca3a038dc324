// The keyed collection's block read by an independent reader (Python struct),
// and the template filling cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_testdriver.h"
#include "link/keyed_collection.h"
#include "link_fixture.h"

// Exercises the keyed collection's calls, the memory block behind it and the filling of text
// templates from it. A collection is a pointer to one block; the calls that build and read it take
// the pointer's address, and each test ends by freeing the block. The template tests write t.rtf,
// run the filling and compare out.rtf.
class CollectionTest : public LinkTest {};

TEST_F(CollectionTest, BlockLayoutReadByStruct) {
  KeyedCollection c = nullptr;
  EXPECT_EQ(Collection_New(&c), 0);
  EXPECT_EQ(Collection_Counts(&c), 0);
  EXPECT_STREQ(Collection_ReadItem(&c, "a"), "");
  EXPECT_EQ(Collection_AddItem(&c, "a", "1"), 1);
  EXPECT_EQ(Collection_AddItem(&c, "b", "2"), 2);
  EXPECT_EQ(Collection_AddItem(&c, "key", "42x"), 3);
  // Adding and removing both return the count that results, so an unknown key leaves it at 2.
  EXPECT_EQ(Collection_RemoveItem(&c, "a"), 2);
  EXPECT_EQ(Collection_RemoveItem(&c, "zz"), 2);
  // Positions count from 1 and close up after a removal: with "a" gone, "b" is first and "key"
  // second.
  EXPECT_STREQ(Collection_ReadIndex(&c, 1), "2");
  EXPECT_STREQ(Collection_ReadIndex(&c, 3), "");
  EXPECT_STREQ(Collection_ReadKey(&c, 2), "key");
  EXPECT_STREQ(Collection_ReadKey(&c, 3), "");
  EXPECT_STREQ(Collection_ReadKey(&c, 0), "");
  // The leading digits are read and the "x" behind them is ignored.
  EXPECT_EQ(Collection_ReadInteger(&c, "key"), 42);
  EXPECT_EQ(Collection_Counts(nullptr), 0);
  int total = 0;
  // The block begins with its own total size, 28 here, which tells how many bytes to save for the
  // Python reader.
  std::memcpy(&total, c, 4);
  writeFile(file("block.bin"), std::string(c, static_cast<size_t>(total)));
  std::free(c);
  EXPECT_EQ(run_python("../../link/tests/collection_check.py", shell_quote(file("block.bin"))),
            "size 28 count 2\nb=2\nkey=42x\n");
}

TEST_F(CollectionTest, DuplicateKeyShowsPopupOnceAndKeepsFirstValue) {
  KeyedCollection c = nullptr;
  Collection_New(&c);
  Collection_AddItem(&c, "a", "first");
  // A refused duplicate returns the unchanged count, not an error code.
  EXPECT_EQ(Collection_AddItem(&c, "a", "second"), 1);
  EXPECT_STREQ(Collection_ReadItem(&c, "a"), "first");
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Fehler");
  EXPECT_EQ(shown[0].message, "Schl\xFCssel bereits vorhanden!");
  std::free(c);
}

TEST_F(CollectionTest, TemplateFilling) {
  struct Case {
    int fixed;
    const char *tpl, *value, *expected;
  };
  // With fixed set, a field is as wide as its marker and the blanks behind it: "$A$ " is 4 wide,
  // so 1234 uses up the blank, while 12345 is cut to 1234 and a blank follows. In the ">" case "1"
  // is 2 shorter than "$A$", and those 2 blanks appear at "$>P$".
  const Case cases[] = {
      {0, "x $A$ y", "12345", "x 12345 y"},
      {1, "x $A$ y", "1234", "x 1234y"},
      {1, "x $A$ y", "12345", "x 1234 y"},
      {1, "|$A$   |", "1", "|1     |"},
      {1, "x $<A$ y", "12345", "x 12345 y"},    // free width: never cut
      {1, "x $<A$ y", "1", "x 1 y"},            // nor padded
      {1, "$A$\r\nz", "12345", "12345\r\nz"},   // the line ends behind the field
      {1, "$A$ $B$|", "1", "1      |"},          // an unknown name becomes blanks
      {0, "a $A$ $>P$|", "1", "a 1   |"},       // ">" takes the shortfall as padding
      {1, "no fields", "1", "no fields"},
      {1, "one $ only", "1", "one $ only"},
  };
  for (const auto &c : cases) {
    // Each case needs a new collection, because adding "A" again would keep the earlier value.
    KeyedCollection coll = nullptr;
    Collection_New(&coll);
    Collection_AddItem(&coll, "A", c.value);
    writeFile(file("t.rtf"), c.tpl);
    ProtokollImRichTextFormat(c.fixed, file("t.rtf").c_str(), file("out.rtf").c_str(), coll);
    EXPECT_EQ(readFile(file("out.rtf")), c.expected) << c.tpl << " / " << c.value;
    std::free(coll);
  }
}

TEST_F(CollectionTest, PaddingIsAtMostFiftyBlanks) {
  KeyedCollection coll = nullptr;
  Collection_New(&coll);
  // The marker is 102 characters wide and its name is unknown, so only the limit brings the blanks
  // down to 50.
  std::string tpl = "$" + std::string(100, 'L') + "$|";
  writeFile(file("t.rtf"), tpl);
  ProtokollImRichTextFormat(1, file("t.rtf").c_str(), file("out.rtf").c_str(), coll);
  EXPECT_EQ(readFile(file("out.rtf")), std::string(50, ' ') + "|");
  // A missing template must not leave the previous result in the output file.
  ProtokollImRichTextFormat(1, file("missing.rtf").c_str(), file("out.rtf").c_str(), coll);
  EXPECT_EQ(readFile(file("out.rtf")), "");
  std::free(coll);
}
