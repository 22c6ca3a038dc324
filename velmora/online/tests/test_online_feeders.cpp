// The online feeder measurement: the configuration reply read into the
// feeder names, phase names and units and the rows of the feeder list, the
// commands through the scripted mailbox, and the getters the feeder
// evaluation, the tables and the graph read-outs use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "online/online_feeders.h"
#include "online/online_panel.h"
#include "online_fixture.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"
#include "shell/tests/shell_fixture.h"
#include "shell/vlm695.h"
#include "views/m4_front_end.h"
#include "views/m4_table.h"

namespace {

// A reply with the active flags, then the named sections: each a header
// line and one line per feeder (missing lines empty).
std::string feeder_reply(const std::vector<int> &active,
                         const std::vector<std::pair<std::string, std::vector<std::string>>> &sections) {
  // The first flag shares the line of its section name: "[[Aktiv]]" carries no line break, so flag
  // 0 reads "[[Aktiv]] 1" and the other eleven flags stand on lines of their own.
  std::string text = "OK 1000 2008 5 17 138 12 0 0\r\n[[Aktiv]]";
  // A list shorter than twelve counts as inactive for the rest, so {1} makes feeder 0 active and
  // feeders 1 to 11 not.
  for (size_t i = 0; i < 12; i++) text += " " + std::to_string(i < active.size() ? active[i] : 0) + "\r\n";
  for (const auto &section : sections) {
    text += section.first + "\r\n";
    // A line belongs to a feeder by its position alone, so a section gets twelve lines however few
    // are given: {"L3"} becomes "L3" and eleven empty lines before the next header.
    for (size_t i = 0; i < 12; i++) text += (i < section.second.size() ? section.second[i] : "") + "\r\n";
  }
  return text;
}

// Twelve lines of which one is filled. The index counts from 0 and must be below 12, as it is used
// unchecked.
std::vector<std::string> feeder_lines(int feeder, const std::string &line) {
  std::vector<std::string> lines(12);
  lines[static_cast<size_t>(feeder)] = line;
  return lines;
}

// Hands reply texts straight to OnlineFeeders_ReadReply, with no mailbox or panel between. The
// flags, names and units are program-wide state that outlives a test, so they are reset before and
// after; rows_ is fresh because gtest makes a new fixture object for each test.
class FeederReplyTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
    Messages_ResetForTests();
    OnlineFeeders_Reset();
  }
  void TearDown() override {
    OnlineFeeders_Reset();
    ShellTest::TearDown();
  }
  OnlineFeederRows rows_;
};

}  // namespace

// The row is the feeder number counted from 1 in two digits, the name padded to ten characters, a
// blank and the description. Feeder 2 gives "03: ", then "Trafo" with five padding blanks and the
// separating one. The stored name keeps the padding but not the separator.
TEST_F(FeederReplyTest, ANamedFeederWithADescriptionMakesAPaddedRow) {
  std::vector<int> active(12, 0);
  active[2] = 1;
  OnlineFeeders_ReadReply(feeder_reply(active, {{"[[Abgang]]", feeder_lines(2, "Trafo@main feed")}}).c_str(), &rows_);
  EXPECT_TRUE(rows_.active);
  EXPECT_TRUE(rows_.feeders);
  EXPECT_STREQ(rows_.rows[2], "03: Trafo      main feed");
  EXPECT_STREQ(m4_abgang_name[2], "Trafo     ");
  // The section holds empty lines for these feeders too; being inactive, they get an empty row
  // rather than the text for an unnamed feeder.
  for (int i : {0, 1, 3, 11}) EXPECT_STREQ(rows_.rows[i], "") << "inactive feeder " << i;
  EXPECT_EQ(m4_aktiv[2], 1);
  EXPECT_EQ(m4_aktiv[3], 0);
}

// The first "@" splits a line into name and description, so "A@b@c" keeps "b@c" as description.
// Without an "@" a non-empty line becomes the row as it stands, without number, and stores no
// name. An empty name takes a message text followed by the feeder number. Padding fills up to ten
// characters but does not cut: "LongerThanTen" keeps its thirteen. With an empty description the
// row drops the padding that the stored name keeps.
TEST_F(FeederReplyTest, RowsOfTheKindsOfFeederLines) {
  const std::string unnamed = LRST(60.040f), described = LRST(60.039f);
  ASSERT_FALSE(unnamed.empty());
  struct Case {
    int feeder;
    const char *line;
    std::string row, name;
  } cases[] = {
      {0, "", "01: " + unnamed + "1", ""},
      {0, "@only a description", "01: " + described + "1", ""},
      {0, "Busbar without description", "Busbar without description", ""},
      {0, "Pump@", "01: Pump", "Pump      "},
      {9, "Line 10@east", "10: Line 10    east", "Line 10   "},
      {11, "A@b@c", "12: A          b@c", "A         "},
      {1, "LongerThanTen@x", "02: LongerThanTen x", "LongerThanTen"},
  };
  for (const Case &c : cases) {
    // Names and flags of the case before would otherwise remain, and an expected empty name could
    // not be told from one that was left over.
    OnlineFeeders_Reset();
    std::vector<int> active(12, 0);
    active[static_cast<size_t>(c.feeder)] = 1;
    OnlineFeeders_ReadReply(feeder_reply(active, {{"[[Abgang]]", feeder_lines(c.feeder, c.line)}}).c_str(), &rows_);
    EXPECT_EQ(std::string(rows_.rows[c.feeder]), c.row) << c.line;
    EXPECT_EQ(std::string(m4_abgang_name[c.feeder]), c.name) << c.line;
  }
}

// Phase names follow another rule than feeder names: a line without "@" is taken whole, so "Plain"
// is a name here, and nothing is padded. A unit is the first word of its line with leading blanks
// skipped: "kW extra words" gives "kW" and "  A" gives "A".
TEST_F(FeederReplyTest, PhaseNamesAndUnits) {
  std::vector<std::string> phase1 = {"L1@first", "@none", "Plain"};
  std::vector<std::string> units = {"kW extra words", "", "  A"};
  OnlineFeeders_ReadReply(
      feeder_reply({1, 1, 1}, {{"[[AbgangPhase1]]", phase1}, {"[[AbgangPhase3]]", {"L3"}}, {"[[Einheit]]", units}}).c_str(),
      &rows_);
  EXPECT_FALSE(rows_.feeders) << "no feeder section: the list is not cleared";
  EXPECT_STREQ(OnlineFeeders_Abgang(0, 1), "L1");
  EXPECT_STREQ(OnlineFeeders_Abgang(1, 1), "");
  EXPECT_STREQ(OnlineFeeders_Abgang(2, 1), "Plain");
  EXPECT_STREQ(OnlineFeeders_Abgang(0, 3), "L3");
  EXPECT_STREQ(OnlineFeeders_Abgang(0, 2), "") << "no section for phase 2";
  // The flag tells whether the last reply had a unit section, not whether a particular feeder has
  // a unit: feeder 1 has none and the flag is still 1.
  EXPECT_EQ(OnlineFeeders_Einheit(), 1);
  EXPECT_STREQ(OnlineFeeders_Unit(0), "kW");
  EXPECT_STREQ(OnlineFeeders_Unit(1), "");
  EXPECT_STREQ(OnlineFeeders_Unit(2), "A");
  // Without units the flag drops and the units stay.
  OnlineFeeders_ReadReply(feeder_reply({1}, {}).c_str(), &rows_);
  EXPECT_EQ(OnlineFeeders_Einheit(), 0);
  EXPECT_STREQ(OnlineFeeders_Unit(0), "kW");
}

// Names and units answer an index outside their range with a null pointer, which callers must
// test. The active flag differs: index 12 still gives a pointer that can be read, and it reads 0.
TEST_F(FeederReplyTest, GettersOutsideTheFeeders) {
  EXPECT_EQ(OnlineFeeders_Abgang(0, 4), nullptr);
  EXPECT_EQ(OnlineFeeders_Abgang(0, -1), nullptr);
  EXPECT_EQ(OnlineFeeders_Abgang(12, 0), nullptr);
  EXPECT_EQ(OnlineFeeders_Abgang(-1, 0), nullptr);
  EXPECT_EQ(OnlineFeeders_Unit(12), nullptr);
  ASSERT_NE(OnlineFeeders_Active(12), nullptr);
  EXPECT_EQ(*OnlineFeeders_Active(12), 0);
  char name[64] = "x";
  // The buffer starts as "x" to show that a refused index also empties it, so a caller that
  // ignores the result does not print old text.
  EXPECT_EQ(OnlineFeeders_GetName(-1, name), 0);
  EXPECT_STREQ(name, "");
}

// The cut comes before the split at "@". With a name of 100 characters the "@" lies behind the 69
// kept ones, so the line counts as one without description: the row has no number and the feeder
// no name.
TEST_F(FeederReplyTest, LongLinesAreCutToTheFields) {
  const std::string longName(100, 'N');
  std::vector<int> active(12, 1);
  OnlineFeeders_ReadReply(feeder_reply(active, {{"[[Abgang]]", feeder_lines(4, longName + "@" + std::string(300, 'd'))},
                                                {"[[Einheit]]", feeder_lines(4, std::string(90, 'u'))}})
                              .c_str(),
                          &rows_);
  // The line holds 69 characters: the name alone, no "@" left.
  EXPECT_EQ(std::string(rows_.rows[4]), std::string(69, 'N'));
  EXPECT_EQ(std::strlen(m4_abgang_name[4]), 0u) << "a line without \"@\" names no feeder";
  EXPECT_EQ(std::strlen(OnlineFeeders_Unit(4)), 69u);
  char name[64];
  // Written directly into the field, since the reply reader cannot deliver a name this long. It
  // takes 70 bytes with its terminator, more than the 64 of the caller's buffer.
  std::strcpy(m4_abgang_name[5], std::string(69, 'M').c_str());
  OnlineFeeders_GetName(5, name);
  // GetName cuts to 63 characters and the terminator, so a caller's buffer needs 64 bytes.
  EXPECT_EQ(std::strlen(name), 63u);
}

// The values are set by hand beforehand, so that a reader that cleared the feeders before finding
// the flags would show up here.
TEST_F(FeederReplyTest, AReplyWithoutFlagsChangesNoFeeder) {
  m4_aktiv[1] = 1;
  std::strcpy(m4_abgang_name[1], "Kept");
  OnlineFeeders_ReadReply("NOK DEVICE NOT AVAILABLE", &rows_);
  EXPECT_FALSE(rows_.active);
  EXPECT_EQ(m4_aktiv[1], 1);
  EXPECT_STREQ(m4_abgang_name[1], "Kept");
}

// Through the mailbox: every call configures, fills the list of set 17 and
// asks for the snapshot.
TEST_F(OnlineTest, TheFeederCallFillsTheListOfItsSetPanel) {
  onlineChooser({"RT4"});
  // The set panel has to exist before the request, because the call fills the list on it.
  const int set = evalSet(17);
  ASSERT_GT(set, 0);
  std::vector<int> active(12, 0);
  active[0] = active[2] = 1;
  std::vector<std::string> feeders(12);
  feeders[0] = "Trafo@main feed";
  feeders[2] = "Pump";
  reply(feeder_reply(active, {{"[[Abgang]]", feeders}}));
  // The second reply answers the snapshot request. Its refusal does not fail the call, which still
  // returns 0 with the list filled from the first reply.
  reply("NOK no snapshot");
  EXPECT_EQ(OnlineM40Settings(0), 0);
  EXPECT_EQ(commands(), (std::vector<std::string>{"@RMSDATAON\r\n", "GETONLINERMS"}));
  int count = 0;
  GetNumListItems(set, kOnlineFeederList, &count);
  // Inactive feeders keep an empty item, so the list index, the item's value and the feeder index
  // stay the same number.
  ASSERT_EQ(count, 12);
  char label[300] = "";
  GetLabelFromIndex(set, kOnlineFeederList, 0, label);
  EXPECT_STREQ(label, "01: Trafo      main feed");
  GetLabelFromIndex(set, kOnlineFeederList, 2, label);
  // "Pump" came without "@", so it is shown without a number and stored without a name.
  EXPECT_STREQ(label, "Pump");
  int value = -1;
  GetValueFromIndex(set, kOnlineFeederList, 11, &value);
  EXPECT_EQ(value, 11);
  // The graph read-outs and tables see the names through the program's services.
  char name[64];
  m4_get_abgang_name(0, name);
  EXPECT_STREQ(name, "Trafo     ");
  EXPECT_EQ(*get_m4_aktiv(2), 1);
  // Phase 0 is the feeder's own name; 1 to 3 are its phases, and 4 is already outside.
  EXPECT_STREQ(get_m4_abgang(0, 0), "Trafo     ");
  EXPECT_EQ(get_m4_abgang(0, 4), nullptr);
  EXPECT_EQ(get_m4_unit(12), nullptr);
  EXPECT_EQ(get_m4_einheit(), 0) << "the reply had no units";
}

namespace {

// The online feeder type of a first-generation recorder: its mailbox
// scripted, its snapshot "00000001.rt" written by feeder_snapshot.py into
// the folder its address names.
class OnlineFeederSnapshotTest : public OnlineTest {
 protected:
  // The "Shares" entry maps the station name FEEDREC to the test folder "rec", so a snapshot
  // written there is found under the recorder's address.
  void SetUp() override {
    OnlineTest::SetUp();
    std::filesystem::create_directories(file("rec"));
    WriteAppIniFile("Shares", "FEEDREC", file("rec").c_str(), 0);
    connectAs(1, "\\\\FEEDREC");
  }
  // The table is closed through its own callback while its panel still exists; after that the
  // handles, the rows and the online panel are reset, and the base fixture goes last.
  void TearDown() override {
    if (m4_table_open) Shut_onl_tabelle(m4_table_panel, 7, EVENT_COMMIT, nullptr, 0, 0);
    m4_table_panel = m4_table_open = 0;
    M4Table_ForgetRows();
    OnlinePanel_ResetForTests();
    OnlineTest::TearDown();
  }
  std::string snapshot() const { return file("rec/00000001.rt"); }
  // Feeder 2's three phase currents in amperes.
  void writeSnapshot(const std::string &currents) {
    // The script's last argument is the feeder index, a colon and the three currents, for example
    // "2:10,20,30". The paths are quoted for the shell.
    const std::string line = std::string("python3 '") + VELMORA_SOURCE_DIR + "/online/tests/feeder_snapshot.py' '" + snapshot() +
                             "' 2:" + currents;
    // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
  // The recorder's answers to one feeder request: the transformer feed and
  // feeder 2 active, then the snapshot's "OK".
  void scriptFeederRequest() {
    std::vector<int> active(12, 0);
    active[0] = active[2] = 1;
    std::vector<std::string> feeders(12);
    feeders[0] = "Trafo@main feed";
    feeders[2] = "Pump@cooling water";
    reply(feeder_reply(active, {{"[[Abgang]]", feeders}}));
    reply("OK");
  }
  static int entryNamed(const InfoBuffer *buffer, const std::string &name) {
    // Entry 0 is skipped, and the search stops at the entry count or the table size, whichever is
    // smaller. The blank required after the name keeps a longer name with the same beginning from
    // matching. The result is -1 when nothing fits.
    for (int e = 1; e < buffer->entry_count && e < kInfoBufferEntries; e++)
      if (std::strncmp(buffer->entries[e].text, name.c_str(), name.size()) == 0 &&
          buffer->entries[e].text[name.size()] == ' ')
        return e;
    return -1;
  }
  // The table's text with the decimal comma read as a point.
  static std::string tableText() {
    int length = 0;
    GetCtrlAttribute(m4_table_panel, 4, ATTR_STRING_TEXT_LENGTH, &length);
    // The reported length leaves out the terminator, so one more byte is needed; the string is
    // then shortened to the text itself.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    GetCtrlVal(m4_table_panel, 4, &out[0]);
    out.resize(std::strlen(out.c_str()));
    for (char &c : out)
      if (c == ',') c = '.';
    return out;
  }
  static std::vector<std::string> tableLines() {
    std::vector<std::string> lines;
    std::string text = tableText();
    // A last line without a line break is kept, while a break at the very end adds no empty line.
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  // The number a table line ends with.
  static double lastNumber(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const size_t blank = line.find_last_of(' ');
    return std::atof(line.c_str() + (blank == std::string::npos ? 0 : blank + 1));
  }
};

}  // namespace

// Activating the feeder type asks for the feeder configuration and the
// snapshot; the list names the active feeders, and the feeder table shows
// the snapshot's currents of feeder 2 (stored as squares, shown as rms).
// The online refresh asks again and rewrites the table from the new
// snapshot.
TEST_F(OnlineFeederSnapshotTest, TheFeederListAndTheSnapshotInTheFeederTable) {
  const int panel = onlineChooser({"RT4"});
  FileTypeChoose *chooser = FileTypeChooser_Current();
  ASSERT_NE(chooser, nullptr);
  const int button = chooser->rowButtons[0];
  void *type = nullptr;
  GetCtrlAttribute(panel, button, ATTR_CALLBACK_DATA, &type);
  ASSERT_NE(type, nullptr);
  scriptFeederRequest();
  ASSERT_NO_FATAL_FAILURE(writeSnapshot("10,20,30"));
  // The click gets the button's own callback data, as the panel would pass it. Both replies and
  // the snapshot must be in place by now, since the request runs inside this call.
  FileRtTypeActive(panel, button, EVENT_COMMIT, type, 0, 0);
  EXPECT_EQ(commands(), (std::vector<std::string>{"@RMSDATAON\r\n", "GETONLINERMS"}));
  for (const std::string &station : stations_) EXPECT_EQ(station, "\\\\FEEDREC");
  EXPECT_FALSE(std::filesystem::exists(snapshot())) << "the snapshot is taken once";

  const int set = get_eval_set_handle(17);
  ASSERT_GT(set, 0);
  int items = 0;
  GetNumListItems(set, kOnlineFeederList, &items);
  ASSERT_EQ(items, 12);
  char label[300] = "";
  GetLabelFromIndex(set, kOnlineFeederList, 0, label);
  EXPECT_STREQ(label, "01: Trafo      main feed");
  GetLabelFromIndex(set, kOnlineFeederList, 2, label);
  EXPECT_STREQ(label, "03: Pump       cooling water");
  GetLabelFromIndex(set, kOnlineFeederList, 1, label);
  EXPECT_STREQ(label, "") << "an inactive feeder";

  void *data = nullptr;
  ASSERT_GE(GetChainedPanelCallbackData(set, "data", &data), 0);
  auto *buffer = static_cast<InfoBuffer *>(data);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->file_type_kind, 17);
  // The entry counts feeders from 0: "Abgang 2" is the feeder listed as "03: Pump".
  const int current = entryNamed(buffer, "I rms 1N Abgang 2");
  ASSERT_GT(current, 0);
  m4_selected_entry[0] = static_cast<uint16_t>(current);
  M4_Tabelle(set, 22, EVENT_COMMIT, buffer, 0, 0);
  ASSERT_GT(m4_table_open, 0);
  const std::vector<std::string> first = tableLines();
  ASSERT_GE(first.size(), 4u) << tableText();
  for (int phase = 0; phase < 3; phase++)
    EXPECT_NEAR(lastNumber(first[1 + phase]), 10.0 * (phase + 1), 1e-3) << first[1 + phase];

  // The pump's currents rose by a tenth; a refresh of the panel's button.
  commands_.clear();
  // The first request used up both replies and removed the snapshot file, so the refresh needs new
  // ones.
  scriptFeederRequest();
  ASSERT_NO_FATAL_FAILURE(writeSnapshot("11,22,33"));
  EXPECT_EQ(Online_All_Refresh(panel, kOnlineRefreshButton, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(commands(), (std::vector<std::string>{"@RMSDATAON\r\n", "GETONLINERMS"}));
  // The table was not opened again: the refresh itself must have rewritten the text of the open
  // panel, with 33 for the third phase.
  const std::vector<std::string> second = tableLines();
  ASSERT_GE(second.size(), 4u) << tableText();
  for (int phase = 0; phase < 3; phase++)
    EXPECT_NEAR(lastNumber(second[1 + phase]), 11.0 * (phase + 1), 1e-3) << second[1 + phase];
}
