// The online feeder measurement: the configuration reply read into the
// feeder names, phase names and units and the rows of the feeder list, the
// commands through the scripted mailbox, and the getters the feeder
// evaluation, the tables and the graph read-outs use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "messages.h"
#include "online_feeders.h"
#include "online_fixture.h"
#include "shell_fixture.h"
#include "shell_standins.h"

namespace {

// A reply with the active flags, then the named sections: each a header
// line and one line per feeder (missing lines empty).
std::string feeder_reply(const std::vector<int> &active,
                         const std::vector<std::pair<std::string, std::vector<std::string>>> &sections) {
  std::string text = "OK 1000 2008 5 17 138 12 0 0\r\n[[Aktiv]]";
  for (size_t i = 0; i < 12; i++) text += " " + std::to_string(i < active.size() ? active[i] : 0) + "\r\n";
  for (const auto &section : sections) {
    text += section.first + "\r\n";
    for (size_t i = 0; i < 12; i++) text += (i < section.second.size() ? section.second[i] : "") + "\r\n";
  }
  return text;
}

std::vector<std::string> feeder_lines(int feeder, const std::string &line) {
  std::vector<std::string> lines(12);
  lines[static_cast<size_t>(feeder)] = line;
  return lines;
}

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

TEST_F(FeederReplyTest, ANamedFeederWithADescriptionMakesAPaddedRow) {
  std::vector<int> active(12, 0);
  active[2] = 1;
  OnlineFeeders_ReadReply(feeder_reply(active, {{"[[Abgang]]", feeder_lines(2, "Trafo@main feed")}}).c_str(), &rows_);
  EXPECT_TRUE(rows_.active);
  EXPECT_TRUE(rows_.feeders);
  EXPECT_STREQ(rows_.rows[2], "03: Trafo      main feed");
  EXPECT_STREQ(m4_abgang_name[2], "Trafo     ");
  for (int i : {0, 1, 3, 11}) EXPECT_STREQ(rows_.rows[i], "") << "inactive feeder " << i;
  EXPECT_EQ(m4_aktiv[2], 1);
  EXPECT_EQ(m4_aktiv[3], 0);
}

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
    OnlineFeeders_Reset();
    std::vector<int> active(12, 0);
    active[static_cast<size_t>(c.feeder)] = 1;
    OnlineFeeders_ReadReply(feeder_reply(active, {{"[[Abgang]]", feeder_lines(c.feeder, c.line)}}).c_str(), &rows_);
    EXPECT_EQ(std::string(rows_.rows[c.feeder]), c.row) << c.line;
    EXPECT_EQ(std::string(m4_abgang_name[c.feeder]), c.name) << c.line;
  }
}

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
  EXPECT_EQ(OnlineFeeders_Einheit(), 1);
  EXPECT_STREQ(OnlineFeeders_Unit(0), "kW");
  EXPECT_STREQ(OnlineFeeders_Unit(1), "");
  EXPECT_STREQ(OnlineFeeders_Unit(2), "A");
  // Without units the flag drops and the units stay.
  OnlineFeeders_ReadReply(feeder_reply({1}, {}).c_str(), &rows_);
  EXPECT_EQ(OnlineFeeders_Einheit(), 0);
  EXPECT_STREQ(OnlineFeeders_Unit(0), "kW");
}

TEST_F(FeederReplyTest, GettersOutsideTheFeeders) {
  EXPECT_EQ(OnlineFeeders_Abgang(0, 4), nullptr);
  EXPECT_EQ(OnlineFeeders_Abgang(0, -1), nullptr);
  EXPECT_EQ(OnlineFeeders_Abgang(12, 0), nullptr);
  EXPECT_EQ(OnlineFeeders_Abgang(-1, 0), nullptr);
  EXPECT_EQ(OnlineFeeders_Unit(12), nullptr);
  ASSERT_NE(OnlineFeeders_Active(12), nullptr);
  EXPECT_EQ(*OnlineFeeders_Active(12), 0);
  char name[64] = "x";
  EXPECT_EQ(OnlineFeeders_GetName(-1, name), 0);
  EXPECT_STREQ(name, "");
}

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
  std::strcpy(m4_abgang_name[5], std::string(69, 'M').c_str());
  OnlineFeeders_GetName(5, name);
  EXPECT_EQ(std::strlen(name), 63u);
}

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
  const int set = evalSet(17);
  ASSERT_GT(set, 0);
  std::vector<int> active(12, 0);
  active[0] = active[2] = 1;
  std::vector<std::string> feeders(12);
  feeders[0] = "Trafo@main feed";
  feeders[2] = "Pump";
  reply(feeder_reply(active, {{"[[Abgang]]", feeders}}));
  reply("NOK no snapshot");
  EXPECT_EQ(OnlineM40Settings(0), 0);
  EXPECT_EQ(commands(), (std::vector<std::string>{"@RMSDATAON\r\n", "GETONLINERMS"}));
  int count = 0;
  GetNumListItems(set, kOnlineFeederList, &count);
  ASSERT_EQ(count, 12);
  char label[300] = "";
  GetLabelFromIndex(set, kOnlineFeederList, 0, label);
  EXPECT_STREQ(label, "01: Trafo      main feed");
  GetLabelFromIndex(set, kOnlineFeederList, 2, label);
  EXPECT_STREQ(label, "Pump");
  int value = -1;
  GetValueFromIndex(set, kOnlineFeederList, 11, &value);
  EXPECT_EQ(value, 11);
  // The graph read-outs and tables see the names through the program's services.
  char name[64];
  m4_get_abgang_name(0, name);
  EXPECT_STREQ(name, "Trafo     ");
  EXPECT_EQ(*get_m4_aktiv(2), 1);
  EXPECT_STREQ(get_m4_abgang(0, 0), "Trafo     ");
  EXPECT_EQ(get_m4_abgang(0, 4), nullptr);
  EXPECT_EQ(get_m4_unit(12), nullptr);
  EXPECT_EQ(get_m4_einheit(), 0) << "the reply had no units";
}
