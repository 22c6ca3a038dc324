// Variable lists read from the project directory's "VarListDef", and the
// name tables of their type columns.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_utility.h"
#include "evaluation/var_list.h"
#include "shell/messages.h"
#include "shell/tests/shell_fixture.h"

namespace {

// The reader skips this first line, then takes the 18 columns of a row by position. A test row may
// stop early, and columns left off the end are treated as absent.
const char kHeading[] = "pass;x;mask;var;key;eval;values;units;info;channels;group;header;dtype;yunit;etype;size;tag;sys\n";

// Each test gets its own project directory holding a VarListDef folder. The list and the
// collection that the reader allocates belong to the fixture, which frees them.
class VarListTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    mkdir(file("VarListDef").c_str(), 0755);
    // The reader finds VarListDef below the project directory, so this must point to the test's
    // directory before any read.
    cvi_set_project_dir(dir_.c_str());
  }
  void TearDown() override {
    std::free(entries);
    std::free(collection);
    // The override is removed so that no later test looks for its files in this directory.
    cvi_set_project_dir(nullptr);
    ShellTest::TearDown();
  }
  // Writes the rows under the heading and reads them back. The previous list is released first,
  // but not a collection: a test that reads again after asking for one frees it in between.
  int read(const std::string &rows, int withCollection = 0, int namesSize = sizeof names) {
    writeFile(file("VarListDef/VarList_T.csv"), kHeading + rows);
    std::free(entries);
    entries = nullptr;
    return GetVarListForDataPreparation("VarList_T.csv", names, namesSize, &nameCount, &entries, &collection,
                                        &entryCount, channels, 900, withCollection);
  }
  // Only the first nameCount channels belong to the names, so the rest of the array is left out.
  std::vector<int> channelList() const { return std::vector<int>(channels, channels + nameCount); }

  char names[4096] = "";
  // Starting at -1 shows whether the reader really sets the counts, even when the right answer is
  // 0.
  int nameCount = -1, entryCount = -1;
  VarListEntry *entries = nullptr;
  KeyedCollection collection = nullptr;
  unsigned short channels[900] = {0};
};

TEST_F(VarListTest, AHeadingOnlyFileHasNoRows) {
  EXPECT_EQ(read(""), 0);
  EXPECT_EQ(entryCount, 0);
  EXPECT_EQ(nameCount, 0);
  EXPECT_STREQ(names, "");
  // The array is allocated even when there are no rows, so a caller has to free it whatever the
  // count says.
  EXPECT_NE(entries, nullptr);
}

// The channels column says how often a name is repeated, at most three times for each row: IRms
// asks for 4 and gets 3. The names form one list separated by blanks, with a channel number for
// each.
TEST_F(VarListTest, ARowAddsItsNameOncePerChannelUpToThree) {
  ASSERT_EQ(read("1;x;0;UBase;;UB;1,2;V,V;1;1\n"
                 "2;x;0;URms;k;URMS;1200,1300;V,kV;1;3;1;1;VAL_FLOAT;VOLTAGE,VOLTAGE;QUADRAT_SKALAR;4;1;31\n"
                 "1;x;0;IRms;;IRMS;1;A;1;4\n"),
            0);
  EXPECT_EQ(entryCount, 3);
  EXPECT_STREQ(names, "UBase URms URms URms IRms IRms IRms");
  EXPECT_EQ(channelList(), (std::vector<int>{1, 1, 2, 3, 1, 2, 3}));
  // name_index is the place of the row's first name in that list: one UBase, so URms starts at 1,
  // and three URms more, so IRms starts at 4.
  EXPECT_EQ(entries[1].name_index, 1);
  EXPECT_EQ(entries[2].name_index, 4);
  const VarListEntry &e = entries[1];
  EXPECT_EQ(e.pass, 2);
  EXPECT_STREQ(e.var_name, "URms");
  EXPECT_STREQ(e.eval_name, "URMS");
  EXPECT_STREQ(e.units, "V,kV");
  EXPECT_EQ(e.channels, 3);
  EXPECT_EQ(e.header_kind, 1);
  EXPECT_STREQ(e.data_type_name, "VAL_FLOAT");
  EXPECT_STREQ(e.eval_type_name, "QUADRAT_SKALAR");
  EXPECT_EQ(e.element_size, 4);
  EXPECT_STREQ(e.channel_tag, "1");
  EXPECT_EQ(e.system_mask, 31);
}

// Numbering goes on for a name seen in an earlier row: U gets 1, 2, 3 from the first row and 4
// from the second. The limit of three therefore holds per row, not per name.
TEST_F(VarListTest, EqualNamesCountTheirChannelsOnAcrossRows) {
  ASSERT_EQ(read("1;x;0;U;;U1;1;V;1;3\n1;x;0;U;;U2;1;V;1;1\n"), 0);
  EXPECT_EQ(channelList(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(VarListTest, RowsWithoutAFileVariableOrWithoutAnEvaluationName) {
  ASSERT_EQ(read("1;x;0;;;COMPUTED;1;V;1;1\n"    // taken, no name
                 "1;x;0;Lost;;;1;V;1;1\n"         // no evaluation name: neither
                 "1;x;0;U;;U;1;V;1\n"),           // fewer than 10 columns: once
            0);
  EXPECT_EQ(entryCount, 2);
  // An index of -1 marks a row that takes no variable from the file. Such a row uses no place in
  // the name list, so U in the next entry still has index 0.
  EXPECT_EQ(entries[0].name_index, -1);
  EXPECT_STREQ(entries[0].eval_name, "COMPUTED");
  EXPECT_STREQ(names, "U");
  EXPECT_EQ(entries[1].name_index, 0);
}

// Blanks have to go before the type lookup, which compares names exactly. "VAL_ FLOAT" becomes
// VAL_FLOAT and gives code 3.
TEST_F(VarListTest, BlanksInsideAColumnDisappear) {
  ASSERT_EQ(read("1;x;0;U R;;U;1;V;1;1;1;0;VAL_ FLOAT\n"), 0);
  EXPECT_STREQ(entries[0].var_name, "UR");
  EXPECT_EQ(GetDatTypeFromDataTypName(entries[0].data_type_name), 3);
}

// The collection stores name_index as text. A fills places 0 and 1 with its two channels, so kb
// leads to "2", and a row without a file variable leads to "-1".
TEST_F(VarListTest, TheCollectionMapsTheKeyToTheRowsFirstName) {
  ASSERT_EQ(read("1;x;0;A;ka;A;1;V;1;2\n1;x;0;B;kb;B;1;V;1;1\n1;x;0;;kc;C;1;V;1;1\n", 1), 0);
  ASSERT_NE(collection, nullptr);
  EXPECT_STREQ(Collection_ReadItem(&collection, "ka"), "0");
  EXPECT_STREQ(Collection_ReadItem(&collection, "kb"), "2");
  EXPECT_STREQ(Collection_ReadItem(&collection, "kc"), "-1");
  // Freed and cleared here so that the next read shows that no collection is made when none is
  // asked for.
  std::free(collection);
  collection = nullptr;
  ASSERT_EQ(read("1;x;0;A;ka;A;1;V;1;2\n", 0), 0);
  EXPECT_EQ(collection, nullptr);
}

TEST_F(VarListTest, AMissingFileIsReportedWithCountsZero) {
  cvi_test_clear_popups();
  EXPECT_EQ(GetVarListForDataPreparation("NoSuch.csv", names, sizeof names, &nameCount, &entries, &collection,
                                         &entryCount, channels, 900, 0),
            -1);
  EXPECT_EQ(nameCount, 0);
  EXPECT_EQ(entryCount, 0);
  // The array exists even after a failed open, so a caller must free it after -1 as well.
  EXPECT_NE(entries, nullptr);
  std::vector<std::string> titles = popupTitles();
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], std::string(LRST(2.021f)));
}

TEST_F(VarListTest, RowsAfterTheThreeHundredthAreIgnored) {
  std::string rows;
  // These rows name no file variable, so the name buffer stays empty and only the row limit can
  // end the list.
  for (int k = 0; k < 302; k++) rows += "1;x;0;;;E" + std::to_string(k) + ";1;V;1;1\n";
  ASSERT_EQ(read(rows), 0);
  EXPECT_EQ(entryCount, kVarListRows);
  EXPECT_STREQ(entries[299].eval_name, "E299");
}

TEST_F(VarListTest, TheNameBufferIsNeverPassed) {
  // Exactly 20 bytes on the heap: a byte beyond them faults under the sanitizer.
  char *small = static_cast<char *>(std::malloc(20));
  writeFile(file("VarListDef/VarList_T.csv"),
            std::string(kHeading) + "1;x;0;Alpha;;A;1;V;1;3\n1;x;0;Beta;;B;1;V;1;1\n");
  ASSERT_EQ(GetVarListForDataPreparation("VarList_T.csv", small, 20, &nameCount, &entries, &collection, &entryCount,
                                         channels, 900, 0),
            0);
  // Three times Alpha with blanks takes 17 characters and a terminator, 18 bytes. Adding " Beta"
  // would need 23, so it is left out whole instead of being cut, and the call still returns 0.
  EXPECT_STREQ(small, "Alpha Alpha Alpha");
  EXPECT_EQ(nameCount, 3);
  EXPECT_EQ(entryCount, 1);  // the list ends at the name that did not fit
  std::free(small);
}

TEST_F(VarListTest, AColumnIsCutAtItsField) {
  ASSERT_EQ(read("1;x;0;;" + std::string(80, 'k') + ";E;1;V;1;1\n"), 0);
  // The field keeps its last byte for the terminator, so kVarListText - 1 of the 80 characters
  // remain.
  EXPECT_EQ(std::string(entries[0].key), std::string(kVarListText - 1, 'k'));
}

// An empty name is a valid way to leave a column open: it gives 0 and shows no popup, unlike an
// unknown name.
TEST_F(VarListTest, NameTablesAreExactAndCaseSensitive) {
  cvi_test_clear_popups();
  struct Case {
    int (*lookup)(const char *);
    const char *name;
    int code;
  } cases[] = {
      {GetDatTypeFromDataTypName, "VAL_FLOAT", 3},
      {GetDatTypeFromDataTypName, "", 0},
      {GetDatTypeFromDataTypName, "VAL_NO_TYPE", 9},
      {GetYUnitMembershipFromYUnitMembershipName, "CBEMA_PERCENT", 900},
      {GetYUnitMembershipFromYUnitMembershipName, "SYM_ZERO", 205},
      {GetYUnitMembershipFromYUnitMembershipName, "", 0},
      {GetEvalTypFromEvalTypName, "WEKTOR_MIT_XAXISEXPAND", 9},
      {GetEvalTypFromEvalTypName, "WERTEPAAR_TIME_UND_SKALAR_PRO_HARMONISCHE", 22},
      {GetEvalTypFromEvalTypName, "WEKTOR_MIT_QUADRAT_MIT_XAXISEXPAND", kEvalTypeSquaredDayVector},
      {GetEvalTypFromEvalTypName, "", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.lookup(c.name), c.code) << c.name;
  EXPECT_TRUE(cvi_test_popups().empty());
}

// A wrong case or a trailing blank already makes a name unknown. The result is -1, which differs
// from the 0 of an empty name, and exactly one popup is shown.
TEST_F(VarListTest, UnknownNamesShowTheirPopups) {
  struct Case {
    int (*lookup)(const char *);
    const char *name, *title, *text;
  } cases[] = {
      {GetDatTypeFromDataTypName, "val_float", "Eval Typ", "Modul 'rms_prep' DataTyp not found!"},
      {GetYUnitMembershipFromYUnitMembershipName, "VOLT", "Eval Typ", "Modul 'rms_prep' YUnitMembership not found!"},
      {GetEvalTypFromEvalTypName, "SKALAR ", "Function [GetEvalTypFromEvalTypName]", "EvalTyp not found!"},
  };
  for (const Case &c : cases) {
    cvi_test_clear_popups();
    EXPECT_EQ(c.lookup(c.name), -1) << c.name;
    auto shown = cvi_test_popups();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, c.title);
    EXPECT_EQ(shown[0].message, c.text);
  }
}

// The readers ask the type table whether values spread over the record's
// day and whether they are mean squares; the day's unbalance sequences are
// both.
TEST_F(VarListTest, EvaluationTypesSayHowTheirValuesAreKept) {
  const struct {
    const char *name;
    bool overDay, squares;
  } cases[] = {
      {"QUADRAT_SKALAR", false, true},
      {"QUADRAT_PRO_HARMONISCHE", false, true},
      {"SKALAR", false, false},
      {"WEKTOR_MIT_XAXISEXPAND", true, false},
      {"WEKTOR_MIT_QUADRAT_MIT_XAXISEXPAND", true, true},
  };
  for (const auto &c : cases) {
    // The name is turned into its code and back again, so the two tables must agree for each of
    // these types.
    const int code = GetEvalTypFromEvalTypName(c.name);
    EXPECT_EQ(EvalTypeSpreadsOverDay(code), c.overDay) << c.name;
    EXPECT_EQ(EvalTypeStoresSquares(code), c.squares) << c.name;
    char back[kEvalTypNameSize] = "";
    GetEvalTypNameFromEvalTyp(code, back);
    EXPECT_STREQ(back, c.name);
  }
  // 7 is no evaluation type, and -1 is what a failed name lookup returns. Both are answered with
  // false, so a caller may pass on a failed lookup.
  EXPECT_FALSE(EvalTypeSpreadsOverDay(7));
  EXPECT_FALSE(EvalTypeStoresSquares(-1));
}

TEST_F(VarListTest, EvaluationTypeNamesBack) {
  char buffer[kEvalTypNameSize] = "";
  EXPECT_EQ(GetEvalTypNameFromEvalTyp(16, buffer), 0);
  EXPECT_STREQ(buffer, "SKALAR_INTEGRAL");
  cvi_test_clear_popups();
  // The beep counter runs on across tests, so only its increase is compared.
  int beeps = cvi_test_beeps();
  // An unknown code also returns 0. A caller can recognise it only by the text "--?--".
  EXPECT_EQ(GetEvalTypNameFromEvalTyp(7, buffer), 0);
  EXPECT_STREQ(buffer, "--?--");
  EXPECT_EQ(cvi_test_beeps(), beeps + 1);
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Function [GetEvalTypNameFromEvalTyp]");
}

}  // namespace
