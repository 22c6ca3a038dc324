// Naming against a definition double and a fixture message file.
#include <cstring>
#include <map>
#include <string>

#include "service_doubles.h"
#include "shell/custom_naming.h"
#include "shell/messages.h"
#include "shell/shell_standins.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace {
// The two maps stand in for the program's definition data. They are globals because the doubles
// are installed as plain functions, so SetUp empties them or keys from one test would show up in
// the next.
std::map<std::string, std::string> g_strings;
std::map<std::string, int> g_ints;
// A missing key gives nullptr, which is what puts the naming code on its fallback texts. The
// returned pointer belongs to the map and holds only until that entry is changed or cleared.
const char *strings(const char *key) {
  auto it = g_strings.find(key);
  return it == g_strings.end() ? nullptr : it->second.c_str();
}
// A missing key returns 2 and leaves values untouched. A hit returns 0 and writes only values[0],
// whatever count is passed in the ignored second parameter.
int ints(const char *key, int, int *values) {
  auto it = g_ints.find(key);
  if (it == g_ints.end()) return 2;
  values[0] = it->second;
  return 0;
}
}  // namespace

class Naming : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_strings.clear();
    g_ints.clear();
    Standins_SetDefinitionStrings(strings);
    Standins_SetDefinitionLookup(ints);
    // Each entry is a message number, a tab and the text. The blank at the end of "Feeder " and
    // "Phase " matters, since the fallback name is that text followed directly by the number, as
    // in "Feeder 4".
    std::vector<std::string> texts = {"2.002\tFeeder ", "2.003\tNeutral", "2.004\tPhase ", "2.007\tmaximum",
                                      "2.008\tminimum", "2.009\tline-to-line", "2.010\tstar", "2.011\tVoltage",
                                      "2.012\tCurrent", "2.013\tActive power", "2.020\tSum of feeders",
                                      "2.023\tset 1", "2.024\tset 2", "2.080\tU L1-L2", "2.090\tCX2a",
                                      "2.091\tCX2", "2.092\t(*)", "2.093\t*xyz"};
    useMessages(texts);
  }
};

TEST_F(Naming, FeederAndPhaseNames) {
  // The name ends at the first "@" and the description at the second, so "spare" appears in
  // neither.
  g_strings["Abgang3"] = "Pump house@North feeder@spare";
  // Without an "@" the whole entry counts as description, and the name falls back to message 2.002
  // plus the feeder number.
  g_strings["Abgang4"] = "No separator here";
  g_strings["Abgang5"] = std::string(60, 'x') + "@desc";  // "@" past 60 characters: no name
  g_strings["Abgang1Phase2"] = "Red@the red one";
  EXPECT_STREQ(Abgang_Name(3), "Pump house");
  EXPECT_STREQ(Abgang_Beschreibung(3), "North feeder");
  EXPECT_STREQ(Abgang_Name(4), "Feeder 4");
  EXPECT_STREQ(Abgang_Beschreibung(4), "No separator here");
  EXPECT_STREQ(Abgang_Name(5), "Feeder 5");
  // The entry has 65 characters, 60 of them before the "@", so 60 is the length at which the
  // description is cut.
  EXPECT_EQ(std::strlen(Abgang_Beschreibung(5)), 60u);
  EXPECT_STREQ(Abgang_Name(7), "Feeder 7") << "a missing key";
  EXPECT_STREQ(Abgang_Beschreibung(7), "");
  EXPECT_STREQ(Phase_Name(1, 2), "Red");
  EXPECT_STREQ(Phase_Beschreibung(1, 2), "the red one");
  // Phase 4 without an entry takes the text "Neutral", whereas phase 3 is named by "Phase " and
  // its number.
  EXPECT_STREQ(Phase_Name(2, 4), "Neutral");
  EXPECT_STREQ(Phase_Name(2, 3), "Phase 3");
  EXPECT_STREQ(Phase_Beschreibung(2, 3), "");
}

TEST_F(Naming, QuantityUnitAndFeeder) {
  struct Case {
    const char *descriptor, *label, *unit;
    int feeder;
  };
  // The feeder number is one above the index in the descriptor: "Abgang 2" gives 3 and "Trafo 0"
  // gives 1. Index 5 gives 1, and a descriptor that is not recognised gives 0. Each of the three
  // label parts that finds no text becomes "-?-", while a part such as "rms" adds no word at all.
  const Case cases[] = {
      {"1P max Line Abgang 2", "Active power line-to-line maximum", "[W]", 3},
      {"U rms 1N Trafo 0", "Voltage", "[V]", 1},
      {"2I min 3N Abgang 0", "Current star minimum", "[A]", 1},
      {"U max Line Abgang 5", "Voltage line-to-line maximum", "[V]", 1},
      {"X odd odd Other 1", "-?- -?- -?-", "", 0},
      {"", "-?- -?- -?-", "", 0},
  };
  for (const auto &c : cases) {
    // The outputs start with values that no case expects, so an output the call leaves unwritten
    // fails the comparison.
    char label[kNameSize] = "old", unit[kNameSize] = "old";
    int feeder = -1;
    EXPECT_EQ(MessGrosse_Einheit_Abgang_Ermitteln(c.descriptor, label, unit, &feeder), 0);
    EXPECT_STREQ(label, c.label) << c.descriptor;
    EXPECT_STREQ(unit, c.unit) << c.descriptor;
    EXPECT_EQ(feeder, c.feeder) << c.descriptor;
  }
  char label[kNameSize], unit[kNameSize];
  int feeder;
  std::string longDescriptor = std::string(500, 'U') + " max Line Abgang 1";
  MessGrosse_Einheit_Abgang_Ermitteln(longDescriptor.c_str(), label, unit, &feeder);  // widths bound the fields
  EXPECT_STREQ(unit, "");
}

TEST_F(Naming, FeederSums) {
  struct Case {
    std::vector<int> flags;
    const char *list;
  };
  // Runs of three or more neighbours are joined with a dash and shorter ones are listed singly. In
  // the last case flags 2 and 3 give "2 3", flags 5 to 8 give "5-8", and 11 and 12 stay apart.
  const Case cases[] = {
      {{1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1}, "1-4 7 12"},
      {{1, 1, 1, 0, 1}, "1-3 5"},
      {{1, 1}, "1 2"},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "1-12"},
      {{}, ""},
      {{0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1}, "2 3 5-8 11 12"},
  };
  for (const auto &c : cases) {
    // The zeroed array fills up cases with fewer than twelve flags, so the empty case means that
    // no feeder is selected.
    int flags[12] = {};
    for (size_t i = 0; i < c.flags.size(); i++) flags[i] = c.flags[i];
    char text[kNameSize];
    EXPECT_STREQ(SummenAbgangName(flags, 0, text), c.list);
  }
  int flags[12] = {1, 1, 1, 0, 1};
  char text[kNameSize];
  // A second argument of 1 puts the same list in parentheses behind message 2.020.
  EXPECT_STREQ(SummenAbgangName(flags, 1, text), "Sum of feeders (1-3 5)");
}

TEST_F(Naming, ChannelLabels) {
  char a[kNameSize] = "UL12_2", b[kNameSize] = "XY_1", c[kNameSize] = "UL12";
  // The part before the underscore selects the channel text, here 2.080, and the digit after it
  // the set text, here 2.024. An unknown channel empties the whole label, even though set 1 has a
  // text.
  EXPECT_STREQ(KanalBezeichnung(a), "U L1-L2 set 2");
  EXPECT_STREQ(KanalBezeichnung(b), "");
  EXPECT_STREQ(KanalBezeichnung(c), "U L1-L2");
}

TEST_F(Naming, PhaseLabelSteps) {
  struct Case {
    int kind, system, lineToLine, deviceType;
    const char *variable, *quantity;
    int labels[4];
  };
  // The expected labels are message numbers. "UN rms" differs from "Urms" only in the first one,
  // 3032 instead of 3029. In the row with "maxUrms2V avg" the name stands in the quantity, while
  // the variable is just "x".
  const Case cases[] = {
      {1, 0, 0, 1, "Urms", "U", {3029, 3030, 3031, 3043}},
      {1, 0, 0, 1, "UN rms", "U", {3032, 3030, 3031, 3043}},
      {13, 0, 0, 1, "Urms1V", "U", {3033, 3034, 3035, 3042}},
      {3, 2, 0, 1, "Urms", "U", {3036, 3037, 3038, 3043}},
      {1, 2, 0, 1, "P", "P", {3039, 3040, 3041, -1}},  // old file: output 4 not set
      {3, 1, 1, 1, "Plt", "Plt", {3049, 3050, 3051, 3052}},
      {2, 1, 1, 1, "P", "P", {3044, 3045, 3048, 3047}},
      {2, 0, 1, 1, "I", "I", {3029, 3030, 3031, 3043}},
      {2, 0, 1, 4, "P", "P", {3029, 3030, 3031, 3043}},
      {4, 1, 1, 1, "x", "maxUrms2V avg", {3053, 3054, 3055, 3056}},
      {8, 1, 1, 1, "UV event_1", "U", {3057, 3058, 3059, 3060}},
  };
  for (const auto &c : cases) {
    // Three of the inputs are not parameters: the measuring system comes from a service double,
    // the other two from the definition lookup. They have to be set before each call.
    ServiceDoubles_SetMessystem(c.system);
    g_ints["FLICKER_HARM_VERKETTET"] = c.lineToLine;
    g_ints["DeviceType"] = c.deviceType;
    // The -1 shows which labels the call leaves alone, as the fifth case expects for its last one.
    int labels[4] = {-1, -1, -1, -1};
    EXPECT_EQ(get_phase_label(c.kind, c.variable, c.quantity, labels), 0);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(labels[i], c.labels[i]) << "kind " << c.kind << " " << c.variable << " label " << i;
  }
  DataFile_SaveVersion("20050101");  // a newer data file: the power labels of step 5 do not apply
  ServiceDoubles_SetMessystem(2);
  g_ints["FLICKER_HARM_VERKETTET"] = 0;
  // DeviceType is still 1 from the last case, so these inputs equal those of the fifth case and
  // only the file version differs. The first label is then 3029 instead of 3039, and the fourth is
  // set.
  int labels[4] = {-1, -1, -1, -1};
  get_phase_label(1, "P", "P", labels);
  EXPECT_EQ(labels[0], 3029);
  EXPECT_EQ(labels[3], 3043);
}

TEST_F(Naming, ModelNamesAndFlagMarks) {
  SetProgrammType(3);
  char text[kNameSize] = "Connect #brannt4410# and #brannt4410#";
  EXPECT_STREQ(InserModelName(text), "Connect CX2 and CX2");
  SetProgrammType(4);
  char again[kNameSize] = "#brannt4410#";
  EXPECT_STREQ(InserModelName(again), "CX2") << "the configured type is read once per run";
  // Without this reset the type read by the first call would stay in force, and type 1, which
  // leaves the placeholder in the text, could not be observed.
  Naming_ResetForTests();
  SetProgrammType(1);
  char other[kNameSize] = "#brannt4410#";
  EXPECT_STREQ(InserModelName(other), "#brannt4410#");

  // DeviceType has no entry yet, so the lookup reports a failure and the caption stays empty.
  EXPECT_STREQ(FlaggedCaption(), "");
  g_ints["DeviceType"] = 4;
  EXPECT_STREQ(FlaggedCaption(), "(*)");
  EXPECT_STREQ(FlaggedCharacter(), "*xy") << "cut to three characters";
}
