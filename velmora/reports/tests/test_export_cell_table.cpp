// The export cell table as a table of cases: each case's stores are replayed
// by an independent Python model of the grid (export_cell_table.py) and the
// finished text is compared byte for byte.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reports/export_cell_table.h"
#include "shell/program_type.h"
#include "shell/tests/shell_fixture.h"

namespace {
// One cell to store. A refused one is still passed to the real table, which has to reject it, but
// is left out of the model's input, so the two texts agree only if it had no effect.
struct Store {
  int row, column;
  std::string text;
  bool refused;  // outside the table: the model never sees it
};

struct Case {
  const char *name;
  int rows, columns, excelOption;
  std::vector<Store> stores;
};

// The model's texts of all cases, from one run of the script.
std::vector<std::string> expected_texts(const std::vector<Case> &cases) {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/cell_table_XXXXXX";
  // Only non-fatal checks are possible here, because gtest's ASSERT macros need a function that
  // returns void.
  EXPECT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder, operations = dir + "/operations.txt";
  std::string ops;
  for (size_t i = 0; i < cases.size(); i++) {
    const Case &c = cases[i];
    // One tab-separated command per line. The case's index names its result file, so index 3 is
    // read back from 3.txt. A cell text must not contain a tab or a newline, as nothing is
    // escaped.
    ops += "case\t" + std::to_string(i) + "\noption\t" + std::to_string(c.excelOption) + "\nstart\t" +
           std::to_string(c.rows) + "\t" + std::to_string(c.columns) + "\n";
    for (const auto &s : c.stores)
      if (!s.refused) ops += "store\t" + std::to_string(s.row) + "\t" + std::to_string(s.column) + "\t" + s.text + "\n";
  }
  FILE *f = std::fopen(operations.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fwrite(ops.data(), 1, ops.size(), f);
    std::fclose(f);
  }
  std::string command = "python3 " + shell_quote(pq_joined_path(EXPORT_TEST_DIR, "/export_cell_table.py")) + " " +
                        shell_quote(operations) + " " + shell_quote(dir);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> texts;
  for (size_t i = 0; i < cases.size(); i++) {
    // A result that is missing keeps this placeholder, so the list stays aligned with the cases
    // and only the affected case fails.
    std::string path = dir + "/" + std::to_string(i) + ".txt", text = "<no model text>";
    if (FILE *in = std::fopen(path.c_str(), "rb")) {
      text.clear();
      char buffer[65536];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
      std::fclose(in);
    }
    texts.push_back(text);
  }
  std::system(("rm -rf " + shell_quote(dir)).c_str());
  return texts;
}

// Runs a case through the start, store and finish calls in the order the table needs. The finished
// text belongs to the caller and is released with free. The Excel option is set before the start
// and put back to 0 so that it does not reach the next case.
std::string finished_text(const Case &c) {
  set_excel_convertstate(c.excelOption, 0, 0);
  TextInTempTabelleSchreiben(kCellTableStart, c.rows, c.columns, nullptr, nullptr);
  for (const auto &s : c.stores) TextInTempTabelleSchreiben(kCellTableStore, s.row, s.column, s.text.c_str(), nullptr);
  char *text = nullptr;
  EXPECT_EQ(TextInTempTabelleSchreiben(kCellTableFinish, 0, 0, nullptr, &text), 0);
  std::string out = text ? text : "<none>";
  std::free(text);
  set_excel_convertstate(0, 0, 0);
  return out;
}

// Each column repeats its own digit, 1 to 9 and then 0 for column 10, so cells that were swapped
// or cut short change the text.
std::vector<Store> long_row() {
  std::vector<Store> stores;
  for (int column = 1; column <= 10; column++) stores.push_back({3, column, std::string(20000, '0' + column % 10), false});
  return stores;
}

// Counting newlines gives the number of rows, because every row ends with one, the last included.
int count_lines(const std::string &text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n;
}
}  // namespace

TEST(ExportCellTable, FinishedTextMatchesTheModel) {
  // The last case is created without stores and filled through cases.back() by the loop behind the
  // table, so a new case has to go before it.
  std::vector<Case> cases = {
      {"one cell in a 500-row table", 500, 10, 0, {{2, 3, "x", false}}},
      {"trailing empty cells dropped", 4, 5, 0,
       {{1, 1, "a", false}, {1, 2, "", false}, {1, 3, "b", false}, {1, 4, "", false}, {1, 5, "", false}}},
      {"decimal point converted", 2, 3, 0, {{1, 1, "12.5", false}}},
      {"decimal point kept with the Excel option", 2, 3, 1, {{1, 1, "12.5", false}}},
      {"date semicolons become points", 2, 3, 0, {{1, 2, "01;02;2024", false}}},
      {"date semicolons become points with the option", 2, 3, 1, {{1, 2, "01;02;2024", false}}},
      {"an @ in a text makes two cells", 2, 3, 0, {{1, 1, "a@b", false}, {1, 3, "c", false}}},
      {"a row beyond the start grows the table", 500, 4, 0, {{1500, 2, "far", false}, {1, 1, "near", false}}},
      {"a cell stored twice keeps the second text", 3, 3, 0, {{2, 2, "first", false}, {2, 2, "second", false}}},
      {"column 11 of 10 refused", 3, 10, 0,
       {{1, 10, "last", false}, {1, 11, "spill", true}, {2, 0, "zero", true}, {0, 1, "row0", true}}},
      {"row count 0 means 1000", 0, 2, 0, {{7, 1, "7", false}}},
      {"texts in any order", 5, 3, 0, {{5, 3, "c", false}, {1, 1, "a", false}, {3, 2, "1.25", false}}},
      {"a 200 000-character row", 3, 10, 0, long_row()},
      {"cells beyond one pool step", 15000, 10, 0, {}},
  };
  // 150 000 texts of ten characters overflow the first pool step.
  for (int row = 1; row <= 15000; row++)
    for (int column = 1; column <= 10; column++) cases.back().stores.push_back({row, column, "1234.56789", false});
  const std::vector<std::string> expected = expected_texts(cases);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); i++) {
    std::string text = finished_text(cases[i]);
    // The sizes are compared separately because the texts can be very long: a difference in length
    // shows as two numbers, and the message below prints only the first 300 characters.
    EXPECT_EQ(text.size(), expected[i].size()) << cases[i].name;
    EXPECT_TRUE(text == expected[i]) << cases[i].name << "\n" << text.substr(0, 300) << "\nexpected\n"
                                     << expected[i].substr(0, 300);
  }
}

TEST(ExportCellTable, LineCountsFollowTheRowCount) {
  Case grown{"grown", 500, 10, 0, {{1500, 1, "x", false}}};
  // The table has as many rows as the larger of the start count and the highest row stored, here
  // 1500 against 500.
  EXPECT_EQ(count_lines(finished_text(grown)), 1500);
  Case started{"started", 500, 10, 0, {{2, 3, "x", false}}};
  std::string text = finished_text(started);
  EXPECT_EQ(count_lines(text), 500);
  // Row 1 is empty, row 2 has two separators for its empty columns before the x, and the columns
  // after it are dropped. The sixth character is the newline of the empty row 3.
  EXPECT_EQ(text.substr(0, 6), "\n;;x\n\n");
  Case c{"a 200 000-character row", 3, 10, 0, long_row()};
  EXPECT_EQ(finished_text(c).size(), 2u + 200000u + 9u + 1u) << "two empty lines, ten cells, nine separators, a newline";
}

TEST(ExportCellTable, RefusedCellIsLogged) {
  // Starting before the capture leaves only the output of the store call to be searched.
  TextInTempTabelleSchreiben(kCellTableStart, 2, 10, nullptr, nullptr);
  ::testing::internal::CaptureStderr();
  TextInTempTabelleSchreiben(kCellTableStore, 1, 11, "spill", nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("(1, 11)"), std::string::npos);
  char *text = nullptr;
  TextInTempTabelleSchreiben(kCellTableFinish, 0, 0, nullptr, &text);
  ASSERT_NE(text, nullptr);
  // In a table ten columns wide, counting on past column 10 of row 1 leads to the first cell of
  // row 2, so that is where an unchecked store would show.
  EXPECT_STREQ(text, "\n\n") << "nothing landed in row 2";
  std::free(text);
}

TEST(ExportCellTable, AStartOverAnUnfinishedTableBeginsAfresh) {
  ::testing::internal::CaptureStderr();
  TextInTempTabelleSchreiben(kCellTableStart, 3, 2, nullptr, nullptr);
  TextInTempTabelleSchreiben(kCellTableStore, 1, 1, "old", nullptr);
  TextInTempTabelleSchreiben(kCellTableStart, 2, 2, nullptr, nullptr);
  TextInTempTabelleSchreiben(kCellTableStore, 2, 2, "new", nullptr);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("unfinished"), std::string::npos);
  char *text = nullptr;
  TextInTempTabelleSchreiben(kCellTableFinish, 0, 0, nullptr, &text);
  ASSERT_NE(text, nullptr);
  // Two rows, not three, and an empty first one: neither the size nor the "old" cell of the
  // abandoned table is left.
  EXPECT_STREQ(text, "\n;new\n");
  std::free(text);
  // A finish without a table gives an empty text and no crash.
  text = nullptr;
  TextInTempTabelleSchreiben(kCellTableFinish, 0, 0, nullptr, &text);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  std::free(text);
}
