// The event-table text of an event-table window in its three forms, checked
// byte for byte against texts written out here from the forms' layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_userint.h"
#include "graph/table_operations.h"
#include "graph/tests/table_fixture.h"
#include "shell/custom_numbers.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "views/event_table_text.h"

namespace {

using Row = std::vector<std::string>;

// Each test fills a table with useRows and reads it back with text, which passes only the panel
// and the form to the export function. The heading line comes from the global definition name that
// SetUp writes, so a test that expects another heading must change that name before calling text.
class EventTableTextTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    // The name has a folder, an inner point and an extension. The fixed form must show
    // "meas.v2.def", the two export forms "meas;v2;def", and none of them the folder.
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", "C:\\data\\meas.v2.def");
  }
  void TearDown() override {
    g_DefFileName[0] = '\0';
    if (panel_ > 0) DiscardPanel(panel_);
    TableTest::TearDown();
  }
  // A panel whose table (the table window's control id) holds these rows.
  void useRows(const std::vector<Row> &rows) {
    panel_ = NewPanel(0, "events", 0, 0, 300, 600);
    const int table = NewCtrl(panel_, CTRL_TABLE, "", 0, 0);
    // The export function gets no control id, so the table must be the control that
    // get_table_control_val names. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ASSERT_EQ(table, get_table_control_val());
    InsertTableColumns(panel_, table, -1, 6, VAL_CELL_STRING);
    // An empty list skips the insertion, which leaves a table with six columns and no rows.
    if (!rows.empty()) InsertTableRows(panel_, table, -1, static_cast<int>(rows.size()), VAL_CELL_STRING);
    // MakePoint takes the column first and both numbers count from 1: rows[0][1], "L1", goes to
    // point (2, 1).
    for (size_t r = 0; r < rows.size(); r++)
      for (size_t c = 0; c < rows[r].size(); c++)
        SetTableCellVal(panel_, table, MakePoint(static_cast<int>(c) + 1, static_cast<int>(r) + 1), rows[r][c].c_str());
  }
  std::string text(int form, int *length = nullptr) {
    // The start value is neither null nor a valid address, so the function has to store a result
    // of its own, even for an empty text.
    char *out = reinterpret_cast<char *>(1);
    const int n = EreignisTabelleFuerExportVorbereiten(form, &out, panel_);
    EXPECT_NE(out, nullptr);
    std::string s = out ? out : "";
    // The caller owns the returned buffer and releases it with free, after s has taken its copy.
    std::free(out);
    if (length) *length = n;
    // The length excludes the closing null. Since s ends at the first null, a null inside the text
    // would also show here.
    EXPECT_EQ(static_cast<size_t>(n), s.size());
    return s;
  }
  int panel_ = 0;
};

// Some cells carry outer blanks and one flag cell is only blanks. The expected rows hold them
// trimmed: "  Dip  " becomes "Dip" and "   " becomes "".
const std::vector<Row> kThreeRows = {
    {"  Dip  ", "L1", "12.03.2024 10:00:00.120", "115.0 V", "0.100 s", "   "},
    {"Swell", " L2 ", "12.03.2024 10:05:00.000", "264.5 V", "0.200 s", "*"},
    {"Interruption", "L3", "12.03.2024 11:00:00.500", "2.0 V", "1.500 s", ""},
};

// Texts of the built message file: 9.001 and the five captions.
std::string fixed_line(const Row &cells) {
  char line[256];
  // The widths add up to 25 + 12 + 27 + 11 + 15 + 1 + 7 = 98 characters. They are minimums, so a
  // longer cell shifts the rest to the right instead of being cut.
  std::snprintf(line, sizeof line, "%-25s%-12s%-27s%11s%15s %-7s", cells[0].c_str(), cells[1].c_str(),
                cells[2].c_str(), cells[3].c_str(), cells[4].c_str(), cells[5].c_str());
  return line;
}

TEST_F(EventTableTextTest, TheThreeFormsMatchTheirLayoutsByteForByte) {
  useRows(kThreeRows);
  const Row header = {"Event", "Phase", "Begin", "Duration", "Value", ""};
  const Row r1 = {"Dip", "L1", "12.03.2024 10:00:00.120", "115.0 V", "0.100 s", ""};
  const Row r2 = {"Swell", "L2", "12.03.2024 10:05:00.000", "264.5 V", "0.200 s", "*"};
  const Row r3 = {"Interruption", "L3", "12.03.2024 11:00:00.500", "2.0 V", "1.500 s", ""};

  // Heading and column captions are each followed by a blank line, and no line break follows the
  // last row.
  const std::string form0 = "meas.v2.def - Event table\r\n\r\n" + fixed_line(header) + "\r\n\r\n" + fixed_line(r1) +
                            "\r\n" + fixed_line(r2) + "\r\n" + fixed_line(r3);
  EXPECT_EQ(text(kEventTableTextFixed), form0);

  // Five separators stand in each line even when the sixth cell is empty, so the first row ends in
  // "@" and the second in "@*".
  const std::string form1 =
      "{ErrorTable7140}\nmeas;v2;def - Event table\n\nEvent@Phase@Begin@Duration@Value@\n\n"
      "Dip@L1@12.03.2024 10:00:00.120@115.0 V@0.100 s@\n"
      "Swell@L2@12.03.2024 10:05:00.000@264.5 V@0.200 s@*\n"
      "Interruption@L3@12.03.2024 11:00:00.500@2.0 V@1.500 s@";
  EXPECT_EQ(text(kEventTableTextExcel), form1);

  // The Word form joins the tag line, semicolons and bare "\n" of the Excel form with the padded
  // columns of the fixed form.
  const std::string form2 = "{ErrorTable7140}\nmeas;v2;def - Event table\n\n" + fixed_line(header) + "\n\n" +
                            fixed_line(r1) + "\n" + fixed_line(r2) + "\n" + fixed_line(r3);
  EXPECT_EQ(text(kEventTableTextWord), form2);
}

// A kind as long as its column or longer keeps its columns apart in the
// fixed forms: "Three-phase interruptions" fills its 25 characters.
TEST_F(EventTableTextTest, ACellThatFillsItsColumnKeepsABlankBeforeTheNext) {
  // The lines are written out because fixed_line would add no blank after a full column.
  // "Three-phase dips" has 16 characters and gets 9 blanks of padding, with no extra one.
  const struct {
    const char *kind;
    const char *line;
  } cases[] = {
      {"Three-phase interruptions", "Three-phase interruptions U 3ph"},
      {"Three-phase interruptions (3P_K)", "Three-phase interruptions (3P_K) U 3ph"},
      {"Three-phase dips", "Three-phase dips         U 3ph"},
  };
  for (const auto &c : cases) {
    useRows({{c.kind, "U 3ph", "12.03.2024 10:00:00.120", "300.0 ms", "0.0 V", ""}});
    for (int form : {kEventTableTextFixed, kEventTableTextWord}) {
      const std::string t = text(form);
      EXPECT_NE(t.find(c.line), std::string::npos) << form << "\n" << t;
    }
    EXPECT_NE(text(kEventTableTextExcel).find(std::string(c.kind) + "@U 3ph@"), std::string::npos) << c.kind;
  }
}

// The flagging caption heads column 6 only for a definition of device type 4.
TEST_F(EventTableTextTest, TheFlaggingCaptionHeadsColumnSixForDeviceTypeFour) {
  useDefinition({{"DeviceType", {"4"}}});
  useRows(kThreeRows);
  const std::string excel = text(kEventTableTextExcel);
  const size_t header = excel.find("Event@Phase@Begin@Duration@Value@");
  ASSERT_NE(header, std::string::npos);
  const std::string headerLine = excel.substr(header, excel.find('\n', header) - header);
  // Only the length is compared, so the caption's wording stays open. Without device type 4 the
  // line ends at the fifth "@".
  EXPECT_GT(headerLine.size(), std::strlen("Event@Phase@Begin@Duration@Value@")) << headerLine;
}

// The export's number conversion gives the file name its points back in
// both export forms, also when the Excel option keeps points off.
TEST_F(EventTableTextTest, TheFileNameKeepsItsPointsThroughTheExportConversion) {
  useRows(kThreeRows);
  for (int option : {0, 1}) {
    set_excel_convertstate(option, 0, 0);
    for (int form : {kEventTableTextExcel, kEventTableTextWord}) {
      std::string t = text(form);
      // The conversion changes its text in place, so it gets a writable copy with its own closing
      // null.
      std::vector<char> buffer(t.begin(), t.end());
      buffer.push_back('\0');
      convert_points_format(buffer.data());
      const std::string converted = buffer.data();
      EXPECT_NE(converted.find("\nmeas.v2.def - Event table\n"), std::string::npos) << form << " " << option;
    }
  }
  // The option outlives the test, so it is set back to 0.
  set_excel_convertstate(0, 0, 0);
  EXPECT_NE(text(kEventTableTextFixed).find("meas.v2.def - "), std::string::npos);
}

TEST_F(EventTableTextTest, EmptyTablesAndUnknownFormsGiveTheEmptyText) {
  useRows({});
  int length = -1;
  EXPECT_EQ(text(kEventTableTextFixed, &length), "");
  EXPECT_EQ(length, 0);
  useRows(kThreeRows);
  EXPECT_EQ(text(3), "");
  // The table still has three rows here, so the 0 comes from the null output pointer and not from
  // an empty table.
  EXPECT_EQ(EreignisTabelleFuerExportVorbereiten(0, nullptr, panel_), 0);
}

// A table far longer than any fixed buffer comes out whole.
TEST_F(EventTableTextTest, ALongTableIsComplete) {
  std::vector<Row> rows;
  for (int i = 0; i < 6000; i++)
    rows.push_back({"Dip", "L" + std::to_string(i % 3 + 1), "row " + std::to_string(i), "115.0 V", "0.100 s", ""});
  useRows(rows);
  const std::string t = text(kEventTableTextFixed);
  // 29 characters of heading, 6001 lines of 98 (captions and rows), one extra break after the
  // captions and 6000 breaks between lines: 600129 in all.
  EXPECT_EQ(t.size(), std::string("meas.v2.def - Event table\r\n\r\n").size() + 2 + 6001 * (25 + 12 + 27 + 11 + 15 + 8) +
                          6000 * 2);
  EXPECT_EQ(t.substr(t.size() - 98), fixed_line(rows.back()));
}

}  // namespace
