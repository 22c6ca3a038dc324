// The feeder measurement's hardware popup driven through its buttons: the
// default table, the factor field, the channel field, OK and Cancel; list
// lines checked against Python's own % formatting.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "editors/feeder_hardware.h"
#include "editors/settings_launchers.h"
#include "editors_fixture.h"
#include "shell/tests/shell_fixture.h"

namespace {

// A test fills the definition with loadChannels, opens the popup, acts on it through selectChannel
// and press, and reads the stored result with writtenValues. The module is reset before and after
// each test because its popup handle is not part of the fixture object.
class FeederHardwareTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    FeederHardware_ResetForTests();
    FeederHardware_RegisterCallbacks();
    SettingsLaunchers_RegisterCallbacks();
  }
  void TearDown() override {
    FeederHardware_ResetForTests();
    EditorTest::TearDown();
  }
  // A definition with these types and factors (as stored texts).
  void loadChannels(const std::vector<std::string> &types, const std::vector<std::string> &factors) {
    // Each key line is followed by its values, one per line and in channel order.
    std::string text = "[Feeder measurement]\nTyp\n";
    for (const auto &t : types) text += t + "\n";
    text += "Faktor\n";
    for (const auto &f : factors) text += f + "\n";
    load(text);
  }
  // The popup is opened through the launcher callback, as the editor's button does it, and must be
  // both known to the module and active.
  int open() {
    commit(Setting_HardWarePanel_M4_Start, 0, kEditorHardwareM4);
    int popup = FeederHardware_Handle();
    EXPECT_GT(popup, 0);
    EXPECT_EQ(GetActivePopup(), popup);
    return popup;
  }
  // Running until idle lets the callbacks finish before the test reads the controls.
  void press(int popup, int control) {
    ASSERT_EQ(cvi_input_commit(popup, control), 0);
    cvi_test_run_until_idle();
  }
  void selectChannel(int popup, int channel) {
    ASSERT_EQ(cvi_input_set_and_commit(popup, kHwM4Channel, channel), 0);
    cvi_test_run_until_idle();
  }
  static std::string line(int popup, int index) {
    char label[400] = "";
    GetLabelFromIndex(popup, kHwM4List, index, label);
    return label;
  }
  static int selectedIndex(int popup) {
    int index = -1;
    GetCtrlIndex(popup, kHwM4List, &index);
    return index;
  }
  // The values of a key as write_def writes them, one per line.
  std::vector<std::string> writtenValues(const std::string &key, int count) {
    // The key must fill a whole line that has another line before it. The offset skips the key and
    // the line feeds on both sides, five characters for "Typ". Reading does not stop at the next
    // key, so the count must not exceed the values stored there.
    std::string text = written(), bare;
    for (char c : text)
      if (c != '\r') bare += c;
    std::vector<std::string> values;
    size_t at = bare.find("\n" + key + "\n");
    if (at == std::string::npos) return values;
    std::istringstream in(bare.substr(at + key.size() + 2));
    std::string v;
    while (static_cast<int>(values.size()) < count && std::getline(in, v)) values.push_back(v);
    return values;
  }
};

TEST_F(FeederHardwareTest, AllDefaultsWithTheFirstBoxSet) {
  loadChannels(std::vector<std::string>(40, "2"), std::vector<std::string>(40, "7.500000"));
  int popup = open();
  selectChannel(popup, 20);
  SetCtrlVal(popup, kHwM4Type1, 1);
  press(popup, kHwM4AllDefault);
  EXPECT_EQ(selectedIndex(popup), 19) << "the selection stays";
  press(popup, kHwM4OK);
  EXPECT_EQ(FeederHardware_Handle(), 0);
  EXPECT_EQ(GetActivePopup(), 0);
  // The first three channels get type 0 whatever the box says; the other 37 take type 1 from the
  // first box.
  std::vector<std::string> types(3, "0");
  types.insert(types.end(), 37, "1");
  EXPECT_EQ(writtenValues("Typ", 40), types);
  EXPECT_EQ(writtenValues("Faktor", 40), std::vector<std::string>(40, "1.000000"));
}

TEST_F(FeederHardwareTest, OneDefaultWithTheFirstBoxClearedMovesOn) {
  loadChannels(std::vector<std::string>(40, "1"), std::vector<std::string>(40, "1.000000"));
  int popup = open();
  selectChannel(popup, 10);
  EXPECT_EQ(selectedIndex(popup), 9);
  EXPECT_EQ(intValue(popup, kHwM4Type1), 1);
  SetCtrlVal(popup, kHwM4Type1, 0);
  press(popup, kHwM4Default);
  EXPECT_EQ(selectedIndex(popup), 10);
  EXPECT_EQ(intValue(popup, kHwM4Channel), 11);
  press(popup, kHwM4OK);
  auto types = writtenValues("Typ", 40);
  auto factors = writtenValues("Faktor", 40);
  ASSERT_EQ(types.size(), 40u);
  ASSERT_EQ(factors.size(), 40u);
  EXPECT_EQ(types[9], "2");
  EXPECT_EQ(factors[9], "11111.000000");
  // Channel 11 has merely become the selected one; its stored values must not change.
  EXPECT_EQ(types[10], "1");
  EXPECT_EQ(factors[10], "1.000000");
}

TEST_F(FeederHardwareTest, TheLastChannelKeepsTheSelection) {
  loadChannels(std::vector<std::string>(40, "1"), std::vector<std::string>(40, "1.000000"));
  int popup = open();
  selectChannel(popup, 40);
  EXPECT_EQ(selectedIndex(popup), 39);
  press(popup, kHwM4SetFactor);
  EXPECT_EQ(selectedIndex(popup), 39);
  selectChannel(popup, 1);
  EXPECT_EQ(selectedIndex(popup), 0);
  EXPECT_EQ(intValue(popup, kHwM4Type1), 0) << "the voltage channels show no type box";
  EXPECT_EQ(intValue(popup, kHwM4Type2), 0);
}

// The list line follows the field as soon as it is committed, while the definition is written on
// OK; Cancel therefore leaves the text identical.
TEST_F(FeederHardwareTest, FactorShowsAtOnceAndCancelKeepsTheDefinition) {
  loadChannels(std::vector<std::string>(40, "1"), std::vector<std::string>(40, "1.000000"));
  std::string before = written();
  int popup = open();
  selectChannel(popup, 5);
  ASSERT_EQ(cvi_input_set_and_commit(popup, kHwM4Factor, 2.5), 0);
  cvi_test_run_until_idle();
  // The leading blank ties the match to the start of the number, so a value such as 12.5 would not
  // pass.
  EXPECT_NE(line(popup, 4).find(" 2.5"), std::string::npos) << line(popup, 4);
  EXPECT_EQ(selectedIndex(popup), 4);
  press(popup, kHwM4Cancel);
  EXPECT_EQ(GetActivePopup(), 0);
  EXPECT_EQ(written(), before);
}

TEST_F(FeederHardwareTest, TypeBoxesActAsARadioPair) {
  loadChannels(std::vector<std::string>(40, "1"), std::vector<std::string>(40, "1.000000"));
  int popup = open();
  selectChannel(popup, 7);
  // The click would clear the box that is set, and the callback has to set it again so that one of
  // the pair stays chosen.
  ASSERT_EQ(cvi_input_set_and_commit(popup, kHwM4Type1, 0), 0);  // clicking the set box
  cvi_test_run_until_idle();
  EXPECT_EQ(intValue(popup, kHwM4Type1), 1);
  cvi_input_set_and_commit(popup, kHwM4Type2, 1);
  cvi_test_run_until_idle();
  EXPECT_EQ(intValue(popup, kHwM4Type1), 0);
  EXPECT_EQ(intValue(popup, kHwM4Type2), 1);
  press(popup, kHwM4OK);
  EXPECT_EQ(writtenValues("Typ", 40)[6], "1") << "the boxes change the type only through the default buttons";
}

TEST_F(FeederHardwareTest, ListLinesAreFormattedAsPythonFormatsThem) {
  // The factors include values where %g leaves plain notation: 0.000010 becomes 1e-05 and
  // 123456789 becomes 1.23457e+08, while 11111.000000 loses its zeros.
  std::vector<std::string> types = {"0", "1", "2", "1", "2", "0"}, factors = {"1.000000", "2.500000", "11111.000000",
                                                                               "0.000010", "123456789.000000", "0.100000"};
  types.resize(40, "1");
  factors.resize(40, "3.000000");
  loadChannels(types, factors);
  int popup = open();
  // Names are padded to 12 columns. For the first channel, type 0 and factor 1, the line holds
  // 36.017, 36.014 and 1.
  std::string script = "import sys\nt=sys.argv[1].split(',');f=sys.argv[2].split(',')\n"
                       "for n in range(40):\n"
                       "  print(' %-12s %-12s %g' % ('36.%03d' % (17+n), '36.%03d' % (14+int(t[n])), float(f[n])))\n";
  std::string joinedTypes, joinedFactors;
  for (int n = 0; n < 40; n++) {
    joinedTypes += (n ? "," : "") + types[n];
    joinedFactors += (n ? "," : "") + factors[n];
  }
  writeFile(file("lines.py"), script);
  // The joined lists hold just digits, points and commas, so the path is the one argument that
  // needs quoting.
  std::string command = "python3 " + shell_quote(file("lines.py")) + " " + joinedTypes + " " + joinedFactors;
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  // This check matters because the loop below ends quietly when the expected text runs out;
  // without it, a script that failed and printed nothing would pass.
  ASSERT_EQ(pclose(p), 0);
  std::istringstream expected(output);
  std::string want;
  for (int index = 0; index < 40 && std::getline(expected, want); index++) EXPECT_EQ(line(popup, index), want) << index;
  char heading[400] = "";
  GetCtrlAttribute(popup, kHwM4List, ATTR_LABEL_TEXT, heading);
  EXPECT_STREQ(heading, " 36.011       36.012       36.013      ");
}

// getchannel counts from 1 and getnamem4 from 0; both return a null pointer outside their range,
// so callers must check before using the text as a string.
TEST_F(FeederHardwareTest, NamesOnlyInsideTheirRanges) {
  EXPECT_STREQ(getchannel(1), "36.017");
  EXPECT_STREQ(getchannel(40), "36.056");
  EXPECT_EQ(getchannel(0), nullptr);
  EXPECT_EQ(getchannel(41), nullptr);
  EXPECT_STREQ(getnamem4(0), "36.014");
  EXPECT_STREQ(getnamem4(2), "36.016");
  EXPECT_EQ(getnamem4(-1), nullptr);
  EXPECT_EQ(getnamem4(3), nullptr);
}

TEST_F(FeederHardwareTest, APopupThatCannotBeLoadedOpensNothing) {
  load("[Feeder measurement]\n");
  cvi_set_panel_file_dir(dir_.c_str());  // no panel files there
  EXPECT_LT(Hardware_Panel_ProcM4(), 0);
  EXPECT_EQ(FeederHardware_Handle(), 0);
  EXPECT_EQ(GetActivePopup(), 0);
  // The panel folder is a program-wide setting that later tests depend on. The checks above are
  // EXPECTs, so a failing one still reaches this line.
  cvi_set_panel_file_dir(VELMORA_UIR_DIR);
}

}  // namespace
