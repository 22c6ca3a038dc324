// The file collections under faults and time windows: a refused element
// ends a builder at once with what it logged so far, and the measurement's
// time window is the only source of begin and end.
#include <gtest/gtest.h>

#include <string>

#include "def_collections.h"
#include "row_recorder.h"
#include "translator_fixture.h"
#include "xml_check.h"

namespace {

typedef int (*FileBuilder)(kxp_form_node *, const ic_table *, const char *, int);

struct FileCollection {
  const char *tag;
  FileBuilder builder;
};
const FileCollection kFileCollections[] = {
    {"EN", cv1_def_add_cap_EN},
    {"TSH", cv1_def_add_cap_TSH},
    {"TL", cv1_def_add_cap_TL},
};

class CollectionFaultTest : public ::testing::Test {
 protected:
  std::string build(FileBuilder builder, bool window = false) {
    rec_.clear();
    reset_ic_table(&table_);
    EXPECT_EQ(set_ic_table(&table_, 1, 0, 0), 0);
    if (window) {
      table_.meas_start = 1700000000;
      table_.meas_end = 1700600000.5;
    }
    kxp_form_node *root = kxp_form_init("", "");
    result_ = builder(root, &table_, "", 1);
    std::string doc = render_list(root);
    kxp_form_free_all(root);
    EXPECT_EQ(xmllint_complaints(doc), "");
    return doc;
  }

  RowRecorder rec_;
  ic_table table_;
  int result_ = 0;
};

TEST_F(CollectionFaultTest, ARefusedCapabilityEndsTheCollectionAtItsRow) {
  rec_.fail_after_row(127, "capability");
  std::string doc = build(cv1_def_add_cap_TSH);
  EXPECT_EQ(result_, -1);
  ASSERT_EQ(rec_.rows().size(), 127u);
  for (int i = 0; i < 127; i++) EXPECT_EQ(rec_.rows()[i].number, i + 1);
  EXPECT_EQ(rec_.rows().back().name, "System 2, U5/I2 RMS MAX 10MIN");
  // Everything before the refused entity stays declared, nothing after it.
  EXPECT_EQ(text(doc, "count(//database[entity='126'])"), "1");
  EXPECT_EQ(text(doc, "count(//database[entity>126])"), "0");
  EXPECT_EQ(text(doc, "count(//total_ids)"), "0");
}

TEST_F(CollectionFaultTest, ARefusedCommandLogsNoRow) {
  for (const FileCollection &c : kFileCollections) {
    SCOPED_TRACE(c.tag);
    g_kxp_form_refuse_child = "command";
    std::string doc = build(c.builder);
    EXPECT_EQ(result_, -1);
    EXPECT_TRUE(rec_.rows().empty());
    EXPECT_EQ(text(doc, "count(//capability)"), "0");
  }
}

TEST_F(CollectionFaultTest, OnlyATimeWindowGivesBeginAndEnd) {
  for (const FileCollection &c : kFileCollections) {
    SCOPED_TRACE(c.tag);
    std::string doc = build(c.builder);
    ASSERT_EQ(result_, 0);
    EXPECT_EQ(text(doc, "count(//begin|//end)"), "0");
    doc = build(c.builder, true);
    ASSERT_EQ(result_, 0);
    const std::string stored = "count(//database[collection])";
    EXPECT_EQ(text(doc, "count(//database[collection][begin/seconds='1700000000'][not(begin/nanoseconds!='0')])"),
              text(doc, stored));
    EXPECT_EQ(text(doc, "count(//database[collection][end/seconds='1700600000'][end/nanoseconds='500000000'])"),
              text(doc, stored));
    EXPECT_EQ(text(doc, "count(//database[@store='no'][*])"), "0");
  }
}

}  // namespace
