// The file collections under faults and time windows: a refused addition
// ends a builder at once with what it logged so far, and the measurement's
// time window is the only source of begin and end.
#include <gtest/gtest.h>

#include <string>

#include "addition_fault.h"
#include "collection_fixture.h"
#include "translator/def_collections.h"
#include "translator_fixture.h"

namespace {

struct FileCollection {
  const char *tag;
  FileBuilder builder;
};
const FileCollection kFileCollections[] = {
    {"EN", cv1_def_add_cap_EN},
    {"TSH", cv1_def_add_cap_TSH},
    {"TL", cv1_def_add_cap_TL},
    {"TD", cv1_def_add_cap_TD},
};

void time_window(ic_table *t) {
  t->meas_start = 1700000000;
  t->meas_end = 1700600000.5;
}

class CollectionFaultTest : public CollectionTest {
 protected:
  void TearDown() override {
    clear_addition_fault();
    CollectionTest::TearDown();
  }
  // Builds with the fault armed just before the builder runs.
  std::string build_refusing(FileBuilder builder, int entity) {
    return build_with(
        [&](kxp_form_node *root, const ic_table *table) {
          refuse_addition_after_row(entity);
          return builder(root, table, "", 1);
        },
        1);
  }
};

TEST_F(CollectionFaultTest, ARefusedCapabilityEndsTheCollectionAtItsRow) {
  std::string doc = build_refusing(cv1_def_add_cap_TSH, 127);
  EXPECT_EQ(result_, -1);
  ASSERT_EQ(g_rows.size(), 127u);
  for (int i = 0; i < 127; i++) EXPECT_EQ(g_rows[i].number, i + 1);
  // Block C, phase 2, the system-2 RMS maximum.
  EXPECT_EQ(g_rows.back().name, "System 2, U5/I2 RMS MAX 10MIN");
  // Everything before the refused entity stays declared, nothing after it.
  EXPECT_EQ(text(doc, "count(//database[entity='126'])"), "1");
  EXPECT_EQ(text(doc, "count(//database[entity>126])"), "0");
  EXPECT_EQ(text(doc, "count(//total_ids)"), "0");
}

TEST_F(CollectionFaultTest, ARefusedCommandLogsNoRow) {
  for (const FileCollection &c : kFileCollections) {
    SCOPED_TRACE(c.tag);
    std::string doc = build_refusing(c.builder, 0);
    EXPECT_EQ(result_, -1);
    EXPECT_TRUE(g_rows.empty());
    EXPECT_EQ(text(doc, "count(//command|//capability)"), "0");
  }
}

TEST_F(CollectionFaultTest, OnlyATimeWindowGivesBeginAndEnd) {
  for (const FileCollection &c : kFileCollections) {
    SCOPED_TRACE(c.tag);
    std::string doc = build(c.builder, 1);
    ASSERT_EQ(result_, 0);
    EXPECT_EQ(text(doc, "count(//begin|//end)"), "0");
    doc = build(c.builder, 1, "", 1, 0, time_window);
    ASSERT_EQ(result_, 0);
    const std::string stored = text(doc, "count(//database[collection])");
    EXPECT_NE(stored, "0");
    EXPECT_EQ(text(doc, "count(//database[collection][begin/seconds='1700000000'][begin/nanoseconds='0'])"), stored);
    EXPECT_EQ(text(doc, "count(//database[collection][end/seconds='1700600000'][end/nanoseconds='500000000'])"),
              stored);
    EXPECT_EQ(text(doc, "count(//database[@store='no'][*])"), "0");
  }
}

}  // namespace
