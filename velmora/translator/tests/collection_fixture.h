// Fixture of the collection builders' tests: the entity rows a builder logs
// are captured instead of written, the builder runs on a fresh tree (or in
// an "action" element of it), and the rendered document is checked by
// xmllint before the tests read it back by XPath.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "translator/def_entity_tables.h"
#include "translator/ic_table.h"
#include "xml/xml_formatter.h"

struct LoggedRow {
  std::string tag;
  int number, count;
  std::string type;
  int flags;
  std::string value, name;
};
// The rows logged since the test began (or since the test cleared them).
extern std::vector<LoggedRow> g_rows;

// A single float's bit pattern as a signed integer, by Python.
std::string float_pattern(double value);

typedef int (*FileBuilder)(kxp_form_node *, const ic_table *, const char *, int);

class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds on a fresh root; the rendered document, checked by xmllint.
  std::string build(FileBuilder builder, int system, const char *text = "", int full_cycle = 1,
                    int line_to_line = 0, void (*prepare)(ic_table *) = nullptr);
  // The same for a builder given the root, or (in_action) an "action"
  // element under it, and the table.
  std::string build_with(const std::function<int(kxp_form_node *, const ic_table *)> &builder, int system,
                         int line_to_line = 0, bool in_action = false, void (*prepare)(ic_table *) = nullptr);

  // The logged rows against a static table, row for row.
  void expect_rows_equal(const DefEntity *table, int count);
  // Dense ids from 0, total_ids their number, every source unstored.
  void expect_dense(const std::string &doc, const std::string &command, int capabilities);

  ic_table table_;
  int result_ = 0;
};
