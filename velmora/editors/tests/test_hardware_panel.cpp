// The hardware panel driven through the test driver: the system list and
// its rules, the line-to-line conversion of the nominal voltage, the scale
// factors handed to the evaluation, the channel rows from fixture
// "sensors.dat" files in Windows-1252 bytes, and the digital inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cvi_input.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/channel_sensors.h"
#include "editors/digital_inputs.h"
#include "editors/hardware_panel.h"
#include "editors/instrument_type.h"
#include "editors/settings_launchers.h"
#include "editors_fixture.h"
#include "evaluation/scale_relation.h"
#include "shell/custom_naming.h"
#include "shell/panel_collection.h"
#include "shell/shell_standins.h"

namespace {

// Headings in Windows-1252: "ö" is 0xF6, "ß" 0xDF.
const std::string kQuantities = "UL1 UL2 UL3 UMP IL1 IL2 IL3 IMP\r\n";
// Each heading is followed by a line of eight quantity names, and the sensor names stand between
// "Sensoren" and "Online". The literals are split after \xdf because the following "e" is a
// hexadecimal digit and would otherwise be read as part of the escape.
const std::string kSensorsFile = std::string("Messgr\xf6\xdf") + "e\r\n" + kQuantities + "Zweimessgrosse\r\n" + kQuantities +
                                 "Messgr\xf6\xdf" + "e2W\r\n" + kQuantities + "Zweimessgrosse2W\r\n" + kQuantities +
                                 "2WattMeterMethode\r\n" + kQuantities + "Sensoren\r\nAUTO OFF IAC100 CL10\r\nOnline\r\nX\r\n";

// The usual order is sensors, loadDef, open, then input and press. The sensor table has to be in
// place before open, which otherwise reports it as missing and leaves the channel rows locked.
class HardwarePanelTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    HardwarePanel_ResetForTests();
    DigitalInputs_ResetForTests();
    HardwarePanel_RegisterCallbacks();
    SettingsLaunchers_RegisterCallbacks();
    // The flag lives outside the panel module, so its reset does not cover it. Cleared, it makes
    // the next opening count as the first after a file change, which refreshes
    // new_scalefaktor_abs.
    reset_scale_flag();
  }
  void TearDown() override {
    HardwarePanel_ResetForTests();
    EditorTest::TearDown();
  }
  // Definition texts with the CR LF line ends of the program's files.
  void loadDef(const std::string &text, const std::string &templateText = "") {
    // Each line feed gets a carriage return put before it, so callers pass plain \n; text that
    // already had CR LF would end up with two carriage returns.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // An empty template text selects the standard template, so a test cannot ask for a truly empty
    // one this way.
    if (templateText.empty())
      load(crlf);
    else
      load(crlf, templateText);
  }
  void sensors(const std::string &content = kSensorsFile) { writeFile(file("sensors.dat"), content); }
  // The panel is opened by the launcher callback; the handle is read after the queue has run dry.
  int open() {
    commit(Setting_HardWarePanel_Start, 0, 0);
    cvi_test_run_until_idle();
    int panel = HardwarePanel_Handle();
    EXPECT_GT(panel, 0);
    return panel;
  }
  void press(int panel, int control) {
    ASSERT_EQ(cvi_input_commit(panel, control), 0);
    cvi_test_run_until_idle();
  }
  // These are the values behind the items, in list order, so a test checks both which systems are
  // offered and their sequence.
  static std::vector<int> listValues(int panel, int control) {
    int count = 0;
    GetNumListItems(panel, control, &count);
    std::vector<int> values;
    for (int k = 0; k < count; k++) {
      int v = -1;
      GetValueFromIndex(panel, control, k, &v);
      values.push_back(v);
    }
    return values;
  }
  static std::vector<std::string> sensorItems(int page, int channel) {
    int control = ChannelRow(channel).sensor, count = 0;
    GetNumListItems(page, control, &count);
    std::vector<std::string> items;
    for (int k = 0; k < count; k++) {
      // The label is cleared on each turn, so a failed read gives an empty item instead of
      // repeating the one before.
      char label[100] = "";
      GetLabelFromIndex(page, control, k, label);
      items.push_back(label);
    }
    return items;
  }
  // Picks a system in the open list as the user does (value changed, commit).
  void chooseSystem(int panel, int system) {
    // The system number is an item value, not a position: in the order 0, 1, 3, 2, 4, system 3 is
    // at index 2. The first click opens the list, which must be showing before an item can be
    // picked.
    int index = -1;
    GetIndexFromValue(panel, kHwSystemList, &index, system);
    ASSERT_GE(index, 0);
    ASSERT_EQ(cvi_input_click(panel, kHwSystem, 12, 20), 0);
    cvi_test_run_until_idle();
    ASSERT_EQ(cvi_input_select_index(panel, kHwSystemList, index), 0);
    cvi_test_run_until_idle();
  }
};

// System 2 is not offered on the second generation, so a stored 2 is shown as 4. OK then writes
// the 4 to both the definition and messystemflag, so the evaluation sees the same system as the
// file.
TEST_F(HardwarePanelTest, SecondGenerationShowsTheTwoWattmeterSystemForAStoredTwo) {
  sensors();
  Property_SetCorvanTypeForSettings(kInstrumentSecondGeneration);
  loadDef("Messystem\n2\n");
  int panel = open();
  EXPECT_EQ(listValues(panel, kHwSystemList), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(intValue(panel, kHwSystem), 4);
  EXPECT_EQ(attribute(panel, kHwDigitalButton, ATTR_DIMMED), 1);
  EXPECT_EQ(Hardware_Panel_Proc(0), -1) << "a second opening";
  press(panel, kHwOK);
  EXPECT_EQ(stored("Messystem"), "4");
  EXPECT_EQ(messystemflag, 4);
  EXPECT_EQ(HardwarePanel_Handle(), 0);
  // OK must also take the panel out of the collection, not just clear the module's handle.
  EXPECT_EQ(PanelCollection_ExistPanel("HWSETTING"), 0);
}

// The expected order is the display order, with system 3 ahead of system 2, and the list itself
// stays hidden until it is opened.
TEST_F(HardwarePanelTest, FirstGenerationListsAllFiveSystems) {
  sensors();
  loadDef("Messystem\n0\n");
  int panel = open();
  EXPECT_EQ(listValues(panel, kHwSystemList), (std::vector<int>{0, 1, 3, 2, 4}));
  EXPECT_EQ(attribute(panel, kHwDigitalButton, ATTR_DIMMED), 0);
  EXPECT_EQ(attribute(panel, kHwSystemList, ATTR_VISIBLE), 0);
}

// Line-to-line box and nominal voltage: √3 in double precision, stored as a float.
TEST_F(HardwarePanelTest, LineToLineChangeConvertsTheNominalVoltage) {
  struct Case {
    const char *stored, *voltage;
    int system, box;  // box -1: left as shown
    const char *expectVoltage, *expectFlag;
  };
  // The expected text takes the same path as the stored one: computed in double, narrowed to
  // float, printed with six decimals. Comparing with the double directly would fail, since 230 *
  // √3 is about 398.371686 while the nearest float prints as 398.371674.
  auto expected = [](double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(v)));
    return std::string(text);
  };
  std::string up = expected(230.0 * std::sqrt(3.0)), down = expected(400.0 / std::sqrt(3.0));
  // The literals pin the helper itself, so a mistake in it cannot make the cases below agree by
  // accident.
  EXPECT_EQ(up, "398.371674");
  EXPECT_EQ(down, "230.940109");
  // Choosing system 3 sets the box and turns 230 into 398.371674; clearing the box turns 400 into
  // 230.940109. In the last case the box stays set and 400 is kept, so the conversion follows a
  // change of the box, not its state.
  const Case cases[] = {
      {"0", "230.000000", 3, -1, "398.371674", "1"},
      {"1", "400.000000", 0, 0, "230.940109", "0"},
      {"1", "400.000000", 0, -1, "400.000000", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.system);
    // The cases share one test, so the module has to be returned to its starting state before each
    // opening.
    HardwarePanel_ResetForTests();
    sensors();
    loadDef(std::string("FLICKER_HARM_VERKETTET\n") + c.stored + "\nnominalVoltage\n" + c.voltage + "\n");
    int panel = open();
    if (c.system != 0) {
      chooseSystem(panel, c.system);
      EXPECT_EQ(intValue(panel, kHwLineToLine), 1);
      EXPECT_EQ(intValue(panel, kHwThirdCurrent), 0);
      // A callback result of 1 swallows the click, which is how the two boxes are held at the
      // values the system demands.
      EXPECT_EQ(HwSetting_Verkettet(panel, kHwLineToLine, EVENT_LEFT_CLICK, nullptr, 0, 0), 1) << "locked";
      EXPECT_EQ(HwSetting_Comp3rd(panel, kHwThirdCurrent, EVENT_LEFT_CLICK, nullptr, 0, 0), 1) << "locked";
    }
    // The box is changed without its callback, so the conversion must come from comparing old and
    // new state when OK stores.
    if (c.box >= 0) SetCtrlVal(panel, kHwLineToLine, c.box);
    press(panel, kHwOK);
    EXPECT_EQ(stored("nominalVoltage"), c.expectVoltage);
    EXPECT_EQ(stored("FLICKER_HARM_VERKETTET"), c.expectFlag);
  }
}

TEST_F(HardwarePanelTest, TheSystemListAppliesOnlyADifferentChoice) {
  sensors();
  loadDef("Messystem\n0\n");
  int panel = open();
  // The analog page is a panel of its own, so the channel rows are addressed by its handle and not
  // by that of the hardware panel.
  int page = HardwarePanel_AnalogPage();
  int scale = ChannelRow(1).scale;
  SetCtrlVal(page, scale, 7.0);  // unconfirmed: a rebuild would put back 1
  chooseSystem(panel, 0);
  EXPECT_EQ(attribute(panel, kHwSystemList, ATTR_VISIBLE), 0) << "the same system closes the list";
  EXPECT_EQ(doubleValue(page, scale), 7.0) << "and rebuilds nothing";
  // Arrow keys move the cursor without closing or applying.
  ASSERT_EQ(cvi_input_click(panel, kHwSystem, 12, 20), 0);
  cvi_test_run_until_idle();
  ASSERT_EQ(attribute(panel, kHwSystemList, ATTR_VISIBLE), 1);
  ASSERT_EQ(cvi_input_post(panel, kHwSystemList, EVENT_KEYPRESS, VAL_DOWN_ARROW_VKEY, 0), 0);
  // The cursor is moved by code and the value change posted separately, which imitates an arrow
  // key step without a commit.
  SetCtrlIndex(panel, kHwSystemList, 1);
  ASSERT_EQ(cvi_input_post(panel, kHwSystemList, EVENT_VAL_CHANGED, 0, 0), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(attribute(panel, kHwSystemList, ATTR_VISIBLE), 1);
  // The list cursor is already on the second item, while the system field still shows the one in
  // force.
  EXPECT_EQ(intValue(panel, kHwSystem), 0);
  EXPECT_EQ(doubleValue(page, scale), 7.0);
  // A click on the panel outside the list applies the value under the cursor.
  ASSERT_EQ(cvi_input_post_panel(panel, EVENT_LEFT_CLICK, 500, 650), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(attribute(panel, kHwSystemList, ATTR_VISIBLE), 0);
  EXPECT_EQ(intValue(panel, kHwSystem), 1);
  // The 7 typed earlier was not stored, so rebuilding the rows brings back the factor from the
  // definition.
  EXPECT_EQ(doubleValue(page, scale), 1.0) << "rebuilt from the definition";
}

// Two arrays are filled: new_scalefaktor on each opening and OK, new_scalefaktor_abs at the first
// opening after reset_scale_flag. The test changes the factor from 2 to 3 and checks when each
// array follows.
TEST_F(HardwarePanelTest, ScaleFactorsReachTheEvaluation) {
  sensors();
  loadDef("CHSensortype1\n\"UL1 AUTO 2.000000\"\n");
  EXPECT_EQ(stored("CHSensortype1"), "UL1 AUTO 2.000000");
  int panel = open();
  EXPECT_FLOAT_EQ(new_scalefaktor[0], 2.0f);
  EXPECT_FLOAT_EQ(new_scalefaktor_abs[0], 2.0f) << "the first opening after a file change";
  SetCtrlVal(HardwarePanel_AnalogPage(), ChannelRow(1).scale, 3.0);
  press(panel, kHwOK);
  EXPECT_FLOAT_EQ(new_scalefaktor[0], 3.0f);
  EXPECT_FLOAT_EQ(new_scalefaktor_abs[0], 2.0f) << "later only the current factors";
  EXPECT_EQ(stored("CHSensortype1"), "UL1 AUTO 3.000000");
  open();
  // The definition now says 3, but the flag has not been reset, so the absolute factors keep the 2
  // from the first opening.
  EXPECT_FLOAT_EQ(new_scalefaktor_abs[0], 2.0f);
  reset_scale_flag();
  // A second opening is refused while the panel is up, so it is closed before opening again.
  press(HardwarePanel_Handle(), kHwCancel);
  open();
  EXPECT_FLOAT_EQ(new_scalefaktor_abs[0], 3.0f);
}

TEST_F(HardwarePanelTest, WithoutTheSensorTableTheChannelSetupIsKept) {
  loadDef("CHSensortype2\n\"UL2 --- 2.500000\"\nDCcoupling\n5\n");
  std::string before = written();
  int panel = open();
  auto popups = cvi_test_popups();
  // Exactly one message is expected: the missing table is reported once, not once per channel.
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "33.010");
  EXPECT_EQ(popups[0].message, "33.009");
  int page = HardwarePanel_AnalogPage();
  // The stored "---" is displayed as AUTO, yet OK must not write that back; the comparison at the
  // end covers the sensor text and the coupling word alike.
  EXPECT_EQ(textValue(page, ChannelRow(2).quantityText), "UL2 AUTO 2.500000");
  EXPECT_EQ(attribute(page, ChannelRow(2).quantity, ATTR_DIMMED), 1);
  press(panel, kHwOK);
  EXPECT_EQ(written(), before);
}

// Channel n uses bit n - 1 of DCcoupling, so 7 = 1 + 2 + 4 switches on channels 1 to 3. Channel 2
// still shows AC because its IAC sensor overrules the stored bit.
TEST_F(HardwarePanelTest, ChannelRowsShowAndStoreTheSettingTexts) {
  sensors();
  loadDef("CHSensortype1\n\"UL1 --- 1.000000\"\nCHSensortype2\n\"UL2 IAC100 1.000000\"\nCHSensortype3\n\"IL1 AUTO 0\"\n"
       "DCcoupling\n7\n");
  int panel = open();
  int page = HardwarePanel_AnalogPage();
  ChannelRow_t one = ChannelRow(1), two = ChannelRow(2), three = ChannelRow(3);
  // KanalBezeichnung writes its result into the buffer it is given, so the code needs a writable
  // array of kNameSize and not a literal.
  char code[kNameSize] = "UL1";  // the label replaces the code in place
  EXPECT_EQ(textValue(page, one.quantityText), KanalBezeichnung(code));
  EXPECT_EQ(textValue(page, one.sensor), "AUTO");
  EXPECT_EQ(doubleValue(page, one.scale), 1.0);
  EXPECT_EQ(attribute(page, one.scale, ATTR_PRECISION), 5);
  EXPECT_EQ(intValue(page, one.coupling), 1);
  EXPECT_EQ(intValue(page, two.coupling), 0) << "an IAC sensor is AC coupled";
  EXPECT_EQ(attribute(page, two.coupling, ATTR_DIMMED), 1);
  EXPECT_EQ(intValue(page, three.coupling), 1);
  // Factor display and the 0 → 1 rule.
  struct Factor {
    double typed, shown;
    int format, precision;
  } factors[] = {{0, 1, VAL_FLOATING_PT_FORMAT, 5},
                 {123.456789, 123.456789, VAL_FLOATING_PT_FORMAT, 3},
                 {2500000, 2500000, VAL_SCIENTIFIC_FORMAT, 5},
                 {0.5, 0.5, VAL_SCIENTIFIC_FORMAT, 5}};
  // A typed 0 is replaced by 1, shown with five decimals. 123.456789 is shown with three, while
  // 0.5 and 2500000 switch to scientific notation; the control's value stays exact in each of
  // these.
  for (const Factor &f : factors) {
    SCOPED_TRACE(f.typed);
    ASSERT_EQ(cvi_input_set_and_commit(page, three.scale, f.typed), 0);
    cvi_test_run_until_idle();
    EXPECT_EQ(doubleValue(page, three.scale), f.shown);
    EXPECT_EQ(attribute(page, three.scale, ATTR_FORMAT), f.format);
    EXPECT_EQ(attribute(page, three.scale, ATTR_PRECISION), f.precision);
  }
  // The factor goes back to 1 so that the last typed value is not what OK stores.
  SetCtrlVal(page, three.scale, 1.0);
  for (int channel = 1; channel <= 8; channel++)
    if (channel != 2) SetCtrlVal(page, ChannelRow(channel).coupling, 1);
  press(panel, kHwOK);
  EXPECT_EQ(stored("CHSensortype1"), "UL1 AUTO 1.000000");
  EXPECT_EQ(stored("CHSensortype2"), "UL2 IAC100 1.000000");
  // All eight bits give 255; without bit 1 of channel 2, which is worth 2, 253 remains.
  EXPECT_EQ(stored("DCcoupling"), "253") << "the IAC channel stays AC";
}

// The installed sensor table gives every input of every measuring system a
// name of its own (a word the channel labels know), while the setting texts
// keep the eight quantity names.
TEST_F(HardwarePanelTest, TheInstalledSensorTableNamesEveryInputOfEverySystem) {
  // This uses the table from the source tree instead of the fixture's text, so an edit to that
  // file which leaves an input unnamed fails here.
  sensors(readFile(std::string(VELMORA_SOURCE_DIR) + "/config/sensors.dat"));
  Property_SetCorvanTypeForSettings(kInstrumentFirstGeneration);
  loadDef("Messystem\n0\nCHSensortype4\n\"UMP AUTO 1.000000\"\nCHSensortype8\n\"IMP AUTO 1.000000\"\n");
  int panel = open();
  for (int system : {0, 1, 3, 2, 4}) {
    SCOPED_TRACE(system);
    // System 0 is already showing from the definition, and choosing it again would rebuild
    // nothing.
    if (system) chooseSystem(panel, system);
    int page = HardwarePanel_AnalogPage(), count = 0;
    GetNumListItems(page, ChannelRow(1).quantity, &count);
    // Equal names collapse in the set, so a size of 8 beside a count of 8 proves that no name is
    // used twice.
    std::set<std::string> names;
    for (int k = 0; k < count; k++) {
      char label[100] = "";
      GetLabelFromIndex(page, ChannelRow(1).quantity, k, label);
      EXPECT_STRNE(label, "") << "input " << k + 1;
      names.insert(label);
    }
    EXPECT_EQ(count, 8);
    EXPECT_EQ(names.size(), 8u);
    for (int channel : {4, 8}) EXPECT_NE(textValue(page, ChannelRow(channel).quantityText), "") << "channel " << channel;
  }
  press(panel, kHwOK);
  // After passing through all five systems the stored text must still hold the quantity code, not
  // the name displayed for the last system.
  EXPECT_EQ(stored("CHSensortype4"), "UMP AUTO 1.000000");
  EXPECT_EQ(stored("CHSensortype8"), "IMP AUTO 1.000000");
}

TEST_F(HardwarePanelTest, AllEightSwitchesOnStore255) {
  sensors();
  loadDef("DCcoupling\n0\n");
  int panel = open();
  for (int channel = 1; channel <= 8; channel++) SetCtrlVal(HardwarePanel_AnalogPage(), ChannelRow(channel).coupling, 1);
  press(panel, kHwOK);
  // Eight channels fill bits 0 to 7: 1 + 2 + 4 + ... + 128 = 255.
  EXPECT_EQ(stored("DCcoupling"), "255");
}

// The table lists OFF for everyone, so it is the panel that filters it: channel 1 does not offer
// it on either type, and channels 2 to 8 offer it with DeviceType 4 but not with 1.
TEST_F(HardwarePanelTest, SwitchedOffChannelsOnlyOnTheSecondGenerationBeyondChannelOne) {
  for (int type : {1, 4}) {
    SCOPED_TRACE(type);
    HardwarePanel_ResetForTests();
    sensors();
    loadDef("DeviceType\n" + std::to_string(type) + "\n");
    int panel = open();
    int page = HardwarePanel_AnalogPage();
    EXPECT_EQ(sensorItems(page, 1), (std::vector<std::string>{"AUTO", "IAC100", "CL10"}));
    std::vector<std::string> others = type == 4 ? std::vector<std::string>{"AUTO", "OFF", "IAC100", "CL10"}
                                                : std::vector<std::string>{"AUTO", "IAC100", "CL10"};
    for (int channel = 2; channel <= 8; channel++) EXPECT_EQ(sensorItems(page, channel), others);
    press(panel, kHwCancel);
  }
}

// The ninth name has no code of its own, so convertback gives a blank. Together with the
// separating blank, the stored text starts with two blanks before AUTO.
TEST_F(HardwarePanelTest, AQuantityBeyondTheEightNamesIsStoredBlank) {
  std::string nine = "UL1 UL2 UL3 UMP IL1 IL2 IL3 IMP EXTRA\r\n";
  sensors(std::string("Messgr\xf6\xdf") + "e\r\n" + nine + "Sensoren\r\nAUTO\r\nOnline\r\n");
  loadDef("Messystem\n0\n");
  int panel = open();
  int page = HardwarePanel_AnalogPage();
  SetCtrlIndex(page, ChannelRow(4).quantity, 8);
  press(panel, kHwOK);
  EXPECT_EQ(stored("CHSensortype4"), "  AUTO 1.000000");
}

TEST_F(HardwarePanelTest, UtfEightHeadingsMatchNoSection) {
  // "Messgröße" in UTF-8: C3 B6 and C3 9F instead of F6 and DF.
  sensors("Messgr\xc3\xb6\xc3\x9f" "e\r\n" + kQuantities + "Sensoren\r\nAUTO\r\nOnline\r\n");
  loadDef("Messystem\n0\n");
  open();
  // Starting from -1 makes the expected 0 a real answer from the list and not a value left over
  // from a failed call.
  int count = -1;
  GetNumListItems(HardwarePanel_AnalogPage(), ChannelRow(1).quantity, &count);
  EXPECT_EQ(count, 0);
}

// The two functions are inverses for numbers 1 to 8. Matching is case-sensitive, so "ul1" gives
// -1, and a number past the eighth gives a single blank instead of an empty text.
TEST_F(HardwarePanelTest, ConvertsQuantityNames) {
  const char *names[] = {"UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"};
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(convertsystem(names[k]), k + 1);
    char name[8];
    convertback(k + 1, name);
    EXPECT_STREQ(name, names[k]);
  }
  EXPECT_EQ(convertsystem("ul1"), -1);
  char name[8];
  convertback(9, name);
  EXPECT_STREQ(name, " ");
}

class DigitalInputsTest : public HardwarePanelTest {
 protected:
  int flag(int input) {
    // A failed read leaves -1, which active() would list as on, so it cannot pass unnoticed as an
    // inactive input.
    double v = -1;
    GetTableCellVal(HardwarePanel_DigitalPage(), kHwDigitalTable, MakePoint(kDigitalFlagColumn, input), &v);
    return static_cast<int>(v);
  }
  std::vector<int> active() {
    std::vector<int> on;
    for (int input = 1; input <= kDigitalInputs; input++)
      if (flag(input)) on.push_back(input);
    return on;
  }
  Point pointOn(int row) {
    int page = HardwarePanel_DigitalPage();
    // The table has no call here that turns a cell into coordinates, so the area is searched point
    // by point until one hits the first column of the row. The 2 added to each coordinate moves
    // the point off the cell's border.
    for (int y = 0; y < 400; y++)
      for (int x = 0; x < 640; x++) {
        Point cell{};
        if (GetTableCellFromPoint(page, kHwDigitalTable, MakePoint(x, y), &cell) == 0 && cell.x == 1 && cell.y == row)
          return MakePoint(x + 2, y + 2);
      }
    // A point has to be returned in any case, so the failure is recorded here and the caller goes
    // on with the origin.
    ADD_FAILURE() << "no point on row " << row;
    return MakePoint(0, 0);
  }
};

TEST_F(DigitalInputsTest, ConfigWordsGiveTheActiveInputs) {
  sensors();
  // Each word covers twelve inputs: 1 is bit 0 of the first word, input 1, and 2048 is bit 11 of
  // the third, input 24 + 12 = 36.
  loadDef("DIConfig\n1\n0\n2048\n");
  open();
  EXPECT_EQ(active(), (std::vector<int>{1, 36}));
}

TEST_F(DigitalInputsTest, MissingConfigActivatesEveryOtherOfTheFirstEight) {
  sensors();
  loadDef("[Hardware]\n", templateWithout({"DIConfig"}));
  open();
  // The same pattern, places 2, 4, 6 and 8, is applied to each word of twelve: the second adds 12
  // and gives 14 to 20, the third adds 24 and gives 26 to 32.
  EXPECT_EQ(active(), (std::vector<int>{2, 4, 6, 8, 14, 16, 18, 20, 26, 28, 30, 32}));
}

TEST_F(DigitalInputsTest, ClickAndDragChangeTheStoredBits) {
  sensors();
  loadDef("DIConfig\n1\n0\n0\n");
  int panel = open();
  // The digital page is brought forward first, because the mouse input below is aimed at points on
  // its table.
  HwSetting_SwitchTabPanels(panel, kHwDigitalButton);
  int page = HardwarePanel_DigitalPage();
  Point p = pointOn(1);
  // The vertical coordinate comes before the horizontal one in these input calls.
  ASSERT_EQ(cvi_input_table_press(page, kHwDigitalTable, p.y, p.x), 0);
  cvi_test_run_until_idle();
  ASSERT_EQ(cvi_input_table_release(page, kHwDigitalTable, p.y, p.x), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(flag(1), 0);
  p = pointOn(3);
  ASSERT_EQ(cvi_input_table_press(page, kHwDigitalTable, p.y, p.x), 0);
  cvi_test_run_until_idle();
  // Input 3 was off and the press switched it on; the rows dragged over take that same state. Each
  // step is processed on its own so that no row is skipped.
  for (int r : {4, 5, 6}) {
    Point q = pointOn(r);
    cvi_input_table_drag(page, kHwDigitalTable, q.y, q.x);
    cvi_test_run_until_idle();
  }
  Point q = pointOn(6);
  ASSERT_EQ(cvi_input_table_release(page, kHwDigitalTable, q.y, q.x), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(active(), (std::vector<int>{3, 4, 5, 6}));
  press(panel, kHwOK);
  std::string text = written();
  // Inputs 3 to 6 are bits 2 to 5, and 4 + 8 + 16 + 32 = 60. Input 1 was clicked off, so its bit
  // is missing, and the other two words stay 0.
  EXPECT_NE(text.find("DIConfig\r\n60\r\n0\r\n0\r\n"), std::string::npos) << text.substr(text.find("DIConfig"), 30);
}

TEST_F(DigitalInputsTest, CancelChangesNothing) {
  sensors();
  loadDef("DIConfig\n1\n0\n0\n");
  std::string before = written();
  int panel = open();
  // The name is changed directly in the table, so the test also covers input names, which Cancel
  // has to drop like the switches.
  SetTableCellVal(HardwarePanel_DigitalPage(), kHwDigitalTable, MakePoint(kDigitalNameColumn, 1), "renamed");
  press(panel, kHwCancel);
  EXPECT_EQ(written(), before);
}

}  // namespace

// The sensor table is text; a NUL byte in it separates words like a blank,
// so no word reads as empty.
TEST(SensorTableWords, ANulByteSeparatesWords) {
  const std::string path = ::testing::TempDir() + "sensors_nul.dat";
  FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // The bytes are an array, not a string, because a string function would stop at the first NUL;
  // sizeof gives all seven for writing. The blank followed by a NUL checks that two separators in
  // a row do not produce an empty word.
  const char bytes[] = {'A', '\0', 'B', ' ', '\0', 'C', '\n'};
  std::fwrite(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // The buffer is static to keep the full word table off the stack.
  static char words[kSensorFileWords][kSensorWordSize];
  ASSERT_EQ(ChannelSensors_ReadWords(path.c_str(), words), 3);
  EXPECT_STREQ(words[0], "A");
  EXPECT_STREQ(words[1], "B");
  EXPECT_STREQ(words[2], "C");
  // This test has no fixture to clean up its folder, so it removes the file itself.
  std::remove(path.c_str());
}
