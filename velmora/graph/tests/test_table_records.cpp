// Event-table records: construction, resizing with an injected failure, the
// line-to-line label mapping and appending rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "definition/def_registry.h"
#include "graph/tab_prep.h"
#include "graph/table_operations.h"
#include "graph/table_records.h"

namespace {

// Checks the table record itself, which is a set of ten parallel arrays with a shared capacity and
// a row count, and the functions that resize it, append to it and derive its labels. RecordGuard
// frees its record when the test scope ends, even after a failed ASSERT returns early; a copied
// guard would free the same record twice. The resize tests list the array pointers before and
// after a call to see whether storage was replaced, and compare bytes to see that new rows are
// zero. The mapping test changes the global messystemflag and puts it back to 0.
struct RecordGuard {
  table_datastruct *td;
  explicit RecordGuard(int fileType) : td(constructor_table_datastruct(fileType)) {}
  ~RecordGuard() { free_table_datastruct(&td); }
};

// Callers pass bytes, not rows, so the size is the row count times the row width, such as 5000 *
// 15 for labels.
bool all_zero(const void *block, size_t bytes) {
  const auto *p = static_cast<const unsigned char *>(block);
  for (size_t i = 0; i < bytes; i++)
    if (p[i]) return false;
  return true;
}

// Compares addresses, not contents: equal lists mean that no array was moved or exchanged.
std::vector<const void *> arrays(const table_datastruct *td) {
  return {td->channel, td->value, td->flags, td->duration, td->begin,
          td->label,   td->unit,  td->kind_text, td->order, td->kind_id};
}

TEST(TableRecords, ConstructedRecordHoldsFiveThousandZeroRows) {
  RecordGuard g(13);
  table_datastruct *td = g.td;
  ASSERT_NE(td, nullptr);
  EXPECT_EQ(td->filetype, 13);
  EXPECT_EQ(td->count, 0);
  EXPECT_EQ(td->capacity, 5000);
  EXPECT_EQ(td->start_time, 0.0);
  EXPECT_EQ(td->end_time, 0.0);
  EXPECT_EQ(td->title[0], '\0');
  // Text rows are zero too: a cell or sort key of an unwritten row is empty.
  EXPECT_TRUE(all_zero(td->label, 5000 * 15));
  EXPECT_TRUE(all_zero(td->unit, 5000 * 4));
  EXPECT_TRUE(all_zero(td->kind_text, 5000 * 30));
  EXPECT_TRUE(all_zero(td->kind_id, 5000 * 30));
  EXPECT_TRUE(all_zero(td->order, 5000 * sizeof(int)));
  // The text arrays are flat blocks with fixed row widths of 15, 4, 30 and 30 bytes, so row 2 of
  // the labels starts at byte 30 and row 3 of the kind ids at byte 90.
  EXPECT_EQ(table_label(td, 2) - td->label, 30);
  EXPECT_EQ(table_unit(td, 2) - td->unit, 8);
  EXPECT_EQ(table_kind_text(td, 2) - td->kind_text, 60);
  EXPECT_EQ(table_kind_id(td, 3) - td->kind_id, 90);
}

TEST(TableRecords, ResizeKeepsSharedRowsAndZeroFillsNewOnes) {
  RecordGuard g(1);
  table_datastruct *td = g.td;
  const std::vector<const void *> before = arrays(td);
  EXPECT_EQ(realloc_table_datastruct(td, 0), 0);
  EXPECT_EQ(realloc_table_datastruct(td, -3), 0);
  EXPECT_EQ(arrays(td), before) << "no rows asked: nothing changes";
  EXPECT_EQ(td->capacity, 5000);

  // The last old row is the probe, because a copy that stopped one row short would lose exactly
  // this one.
  td->begin[4999] = 7.5;
  std::strcpy(table_label(td, 4999), "UL1>");
  td->count = 17;
  ASSERT_EQ(realloc_table_datastruct(td, 6000), 0);
  EXPECT_EQ(td->capacity, 6000);
  EXPECT_EQ(td->count, 17) << "the row count is the caller's";
  EXPECT_EQ(td->begin[4999], 7.5);
  EXPECT_STREQ(table_label(td, 4999), "UL1>");
  EXPECT_TRUE(all_zero(table_label(td, 5000), 1000 * 15));
  EXPECT_TRUE(all_zero(table_kind_id(td, 5000), 1000 * 30));
  EXPECT_TRUE(all_zero(&td->order[5000], 1000 * sizeof(int)));

  ASSERT_EQ(realloc_table_datastruct(td, 10), 0);
  EXPECT_EQ(td->capacity, 10);
}

TEST(TableRecords, FailedResizeLeavesEveryArrayAsItWas) {
  RecordGuard g(1);
  table_datastruct *td = g.td;
  td->value[3] = 230.5f;
  const std::vector<const void *> before = arrays(td);
  // The positions spread over the ten arrays. A resize that exchanged arrays one by one would
  // leave some of them replaced after a failure at 7 or 10, and the pointer list would differ.
  for (int failing : {1, 7, 10}) {
    TableRecords_FailAllocation(failing);
    EXPECT_EQ(realloc_table_datastruct(td, 8000), -1) << failing;
    EXPECT_EQ(arrays(td), before) << failing;
    EXPECT_EQ(td->capacity, 5000) << failing;
  }
  TableRecords_FailAllocation(0);
  EXPECT_EQ(td->value[3], 230.5f);
  // The same size succeeds once the failure is switched off, so the failed attempts left the
  // record usable.
  EXPECT_EQ(realloc_table_datastruct(td, 8000), 0);
}

TEST(TableRecords, LabelsMapToLineToLineNamesOfTheSystem) {
  struct Case {
    int system;
    const char *label, *kindId, *expected;
  };
  // Systems 2 and 4 map UL1 to UL3 by different tables, for example UL1 to Ul13 in one and to Ul12
  // in the other. System 3 also needs the suffix 1 or 2, which moves into brackets. Any other
  // label, kind id or system shown here leaves the text as it is.
  static const Case cases[] = {
      {2, "UL1", "event_ID_U", "Ul13"},          {2, "UL2", "event_ID_U", "Ul23"},
      {2, "UL3", "event_ID_U", "Ul12"},          {4, "UL1", "event_ID_U", "Ul12"},
      {4, "UL2", "event_ID_U", "Ul31"},          {4, "UL3", "event_ID_U", "Ul32"},
      {3, "UL2 1", "event_ID_U", "Ul23 (1)"},    {3, "UL1 2", "event_ID_U", "Ul13 (2)"},
      {3, "UL3 1", "event_ID_U", "Ul12 (1)"},    {3, "UL2 7", "event_ID_U", "UL2 7"},
      {3, "UL2", "event_ID_U", "UL2"},           {2, "UL1", "event_ID_trans", "UL1"},
      {2, "IL1", "event_ID_U", "IL1"},           {4, "IL2", "event_ID_U", "IL2"},
      {0, "UL1", "event_ID_U", "UL1"},           {1, "UL1", "event_ID_U", "UL1"},
      {2, "UL4", "event_ID_U", "UL4"},           {2, "", "event_ID_U", ""},
  };
  for (const auto &c : cases) {
    messystemflag = c.system;
    // The mapping writes in place and can lengthen the text, "UL2 1" to "Ul23 (1)", so it gets a
    // full 15-byte label row and not a literal.
    char label[15];
    std::snprintf(label, sizeof label, "%s", c.label);
    char kindId[30];
    // Padded as in the record, so the mapping has to recognise the id with its trailing blanks.
    std::snprintf(kindId, sizeof kindId, "%-25.25s", c.kindId);
    W2mapping(label, kindId);
    EXPECT_STREQ(label, c.expected) << c.system << " " << c.label << " " << c.kindId;
  }
  messystemflag = 0;
}

TEST(TableRecords, AppendStopsAtTheCapacityAndNumbersItsRows) {
  const float values[5] = {1, 2, 3, 4, 5};
  const double durations[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
  const double begins[5] = {10, 20, 30, 40, 50};
  {
    RecordGuard g(1);
    g.td->count = 4998;
    // Only two of the five rows fit, 4998 and 4999, and the call still returns 0. Callers see the
    // loss in the count, not in the result. Unlike the preparation, appending does not grow the
    // record.
    EXPECT_EQ(table_append(g.td, 5, values, durations, begins, "U", "L1 long label text", "[kV]", "Trigger"), 0);
    EXPECT_EQ(g.td->count, 5000);
    EXPECT_EQ(g.td->order[4998], 4998);
    EXPECT_EQ(g.td->order[4999], 4999);
    EXPECT_EQ(g.td->value[4999], 2.0f);
    EXPECT_EQ(g.td->begin[4998], 10.0);
    EXPECT_STREQ(table_label(g.td, 4998), "UL1 long label") << "cut to 14 characters";
    // A unit row has 4 bytes, so three characters and the terminator remain of "[kV]".
    EXPECT_STREQ(table_unit(g.td, 4998), "[kV");
    EXPECT_STREQ(table_kind_text(g.td, 4999), "Trigger");
  }
  {
    RecordGuard g(1);
    ASSERT_EQ(realloc_table_datastruct(g.td, 10), 0);
    g.td->count = 9;
    table_append(g.td, 5, values, durations, begins, "U", "L1", "[V]", "Trigger");
    EXPECT_EQ(g.td->count, 10) << "a shrunk record takes what fits";
    EXPECT_EQ(g.td->order[9], 9);
  }
}

TEST(TableRecords, DigitalLabelsAndPhases) {
  struct Case {
    int kind;
    const char *label;
  };
  // The pairs sit on the edges of the groups of twelve: 11 is the last of group 1, 12 the first of
  // group 2, and 23 and 24 the same for groups 2 and 3.
  static const Case cases[] = {{0, "1-1"}, {11, "1-12"}, {12, "2-1"}, {23, "2-12"}, {24, "3-1"}, {30, "3-7"}};
  for (const auto &c : cases) {
    char text[16];
    EXPECT_EQ(find_digital_label(c.kind, text), 0);
    EXPECT_STREQ(text, c.label) << c.kind;
  }
  // Only kinds 2 and 3 lead to indices 1 and 2; the others tested share index 0. That is why kind
  // 7 is scaled by the first header factor in the preparation test.
  const int phases[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {7, 0}, {27, 0}};
  for (const auto &p : phases) EXPECT_EQ(find_phase(p[0]), p[1]) << p[0];
}

}  // namespace
