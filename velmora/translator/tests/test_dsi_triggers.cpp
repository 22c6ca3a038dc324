// The dip, swell and interruption triggers with their level and unbalance
// triggers, read back from the rendered document with xmllint. Expected
// amounts are worked out by hand: 0.9² · 230² = 42849, 1.1² · 230² = 64009,
// 0.25² · 230² = 3306.25, 0.9² · (400/√3)² = 43200.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "translator/def_commands.h"
#include "translator_fixture.h"
#include "xml/tests/xml_check.h"

namespace {

// Renders the triggers that cv1_def_add_trg_DSI builds for one input-configuration table and
// compares them, as text, with expected ids, channels, levels and flags. A test fills an options
// struct; dsi turns it into a table, runs the builder on a new form, renders the form and frees
// it, and the returned document is then queried by XPath. The path helpers address a trigger by
// its id, so the order in which ids are handed out is part of what is checked.
struct Options {
  int system = 0;
  int lineToLine = 0;
  // Read as the line-to-line voltage when lineToLine is set, otherwise as the phase voltage; dsi
  // derives the other one by √3, so 400 line-to-line gives a phase voltage of 230.94.
  double nominal = 230;
  int sliding = 0;
  int fullCycle = 1;
  double start = 0, end = 0;
  const char *probe5 = "";  // probe type of input 5 (the first current input)
  int zeroScaleInput = -1;
};

std::string dsi(const Options &o, int *result = nullptr) {
  ic_table t;
  reset_ic_table(&t);
  // The reset has to come before the overrides below: it puts back 230 V, empty probe types and
  // scales of 1, and would wipe them out if it ran later.
  EXPECT_EQ(set_ic_table(&t, o.system, 1, o.lineToLine), 0);
  t.nominal_voltage = o.lineToLine ? o.nominal / std::sqrt(3.0) : o.nominal;
  t.nominal_voltage_ll = o.lineToLine ? o.nominal : o.nominal * std::sqrt(3.0);
  t.meas_start = o.start;
  t.meas_end = o.end;
  std::strcpy(t.probe_types[4], o.probe5);
  if (o.zeroScaleInput >= 0) t.scales[o.zeroScaleInput] = 0;
  kxp_form_node *root = kxp_form_init("", "");
  // 90, 110 and 1 come back as the levels 0.9, 1.1 and 0.01, and 2 as two percent of the nominal
  // voltage: 4.6 at 230, 8 at 400. The 180 shows up in the interruption triggers alone.
  int r = cv1_def_add_trg_DSI(root, &t, 90, 110, 1, 2, 180, o.sliding, o.fullCycle);
  if (result) *result = r;
  std::string doc = render_list(root);
  kxp_form_free_all(root);
  // A function that returns a value cannot use the ASSERT macros, so a malformed document is
  // recorded as a failure and the caller still goes on to query it.
  EXPECT_EQ(xmllint_complaints(doc), "");
  return doc;
}

const std::string kCmd = "/list/command[@type='request_trigger']";
std::string trig(int id) { return kCmd + "/trigger[@id='" + std::to_string(id) + "']"; }

TEST(DsiTriggers, SystemZeroWithTheDriversDefaults) {
  int result = -9;
  std::string doc = dsi(Options{}, &result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(text(doc, kCmd + "/description"), "DSI triggers on voltages");
  EXPECT_EQ(text(doc, "count(" + kCmd + "/trigger)"), "16");
  EXPECT_EQ(text(doc, kCmd + "/total_ids"), "16");
  EXPECT_EQ(text(doc, "name(" + kCmd + "/*[last()])"), "total_ids");
  for (int phase = 0; phase < 3; phase++) {
    // Each phase takes five consecutive ids: dip, swell, interruption, dip level, swell level.
    // Phase 2 starts at 10, and 3 · 5 = 15 is left for the unbalance trigger.
    int first = phase * 5;
    const std::string ch = std::to_string(phase);
    for (int k = 0; k < 5; k++) {
      EXPECT_EQ(text(doc, trig(first + k) + "/channel"), ch);
      EXPECT_EQ(text(doc, trig(first + k) + "/capability"), "1");
    }
    // dip, swell, interruption
    const char *levels[] = {"0.9", "1.1", "0.01"};
    const char *flags[] = {"134283264", "134348800", "134479872"};
    const int codes[] = {'E', 'U', 'L'};
    for (int k = 0; k < 3; k++) {
      const std::string t = trig(first + k);
      EXPECT_EQ(text(doc, t + "/type"), "0");
      EXPECT_EQ(text(doc, t + "/notify"), "5");
      EXPECT_EQ(text(doc, t + "/flags"), flags[k]);
      EXPECT_EQ(texts(doc, t + "/dsi/*"),
                (std::vector<std::string>{levels[k], "4.6", "230", k == 2 ? "180" : "0", "0"}));
      EXPECT_EQ(text(doc, "name(" + t + "/dsi/*[5])"), "holdoff");
      EXPECT_EQ(text(doc, t + "/database/collection"), "CUT");
      // The entity packs the phase number, counted from 1, above a 16-bit letter code: the dip of
      // phase 2 is 3 · 65536 + 69 = 196677.
      EXPECT_EQ(text(doc, t + "/database/entity"), std::to_string((phase + 1) * 65536 + codes[k]));
    }
    // dip level, swell level
    EXPECT_EQ(texts(doc, trig(first + 3) + "/level/*"), (std::vector<std::string>{"1", "42849", "0", "0"}));
    EXPECT_EQ(texts(doc, trig(first + 4) + "/level/*"), (std::vector<std::string>{"0", "64009", "0", "0"}));
    EXPECT_EQ(text(doc, trig(first + 3) + "/flags"), "671088640");
    EXPECT_EQ(text(doc, trig(first + 4) + "/flags"), "1207959552");
    EXPECT_EQ(text(doc, trig(first + 3) + "/notify"), "0");
    EXPECT_EQ(text(doc, trig(first + 4) + "/database/@store"), "no");
    EXPECT_EQ(text(doc, "count(" + trig(first + 4) + "/database/*)"), "0");
  }
  EXPECT_EQ(text(doc, trig(0) + "/database/entity"), "65605");
  EXPECT_EQ(text(doc, trig(1) + "/database/entity"), "65621");
  EXPECT_EQ(text(doc, trig(2) + "/database/entity"), "65612");
  const std::string u = trig(15);
  EXPECT_EQ(text(doc, u + "/channel"), "0");
  EXPECT_EQ(text(doc, u + "/capability"), "66");
  EXPECT_EQ(text(doc, u + "/subindex/value[@id='0']"), "1");
  EXPECT_EQ(text(doc, u + "/subindex/value[@id='1']"), "2");
  EXPECT_EQ(text(doc, u + "/flags"), "402653184");
  EXPECT_EQ(texts(doc, u + "/level/*"), (std::vector<std::string>{"0", "3306.25", "0", "1"}));
  EXPECT_EQ(text(doc, "count(//subindex)"), "1");
  EXPECT_EQ(text(doc, "count(//begin | //end)"), "0");  // no time window
}

TEST(DsiTriggers, SlidingReferenceAndHalfCycles) {
  Options sliding;
  sliding.sliding = 1;
  std::string doc = dsi(sliding);
  // Three DSI triggers on each of three phases make nine. A sliding reference is marked by the
  // negative sign of rated, while the level triggers keep their amount.
  EXPECT_EQ(texts(doc, kCmd + "/trigger/dsi/rated"), std::vector<std::string>(9, "-230"));
  EXPECT_EQ(text(doc, trig(3) + "/level/amount"), "42849");

  Options half;
  half.fullCycle = 0;
  doc = dsi(half);
  std::vector<std::string> caps = texts(doc, kCmd + "/trigger/capability");
  std::vector<std::string> expected(15, "2");
  expected.push_back("66");
  EXPECT_EQ(caps, expected);
}

TEST(DsiTriggers, LineToLineReference) {
  Options o;
  o.lineToLine = 1;
  o.nominal = 400;
  std::string doc = dsi(o);
  EXPECT_EQ(text(doc, trig(0) + "/channel"), "4");
  EXPECT_EQ(text(doc, trig(5) + "/channel"), "5");
  EXPECT_EQ(text(doc, trig(10) + "/channel"), "6");
  EXPECT_EQ(texts(doc, trig(0) + "/dsi/*"), (std::vector<std::string>{"0.9", "8", "400", "0", "0"}));
  // 27 · 65536 + 69: the line-to-line dip has a number of its own, 27 here against 1 for the phase
  // voltage.
  EXPECT_EQ(text(doc, trig(0) + "/database/entity"), "1769541");
  EXPECT_EQ(text(doc, trig(3) + "/channel"), "0");  // the level triggers follow the system
  EXPECT_EQ(text(doc, trig(13) + "/channel"), "2");
  EXPECT_EQ(text(doc, trig(3) + "/level/amount"), "43200");
  EXPECT_EQ(text(doc, trig(4) + "/level/amount"), "64533.3");
  EXPECT_EQ(text(doc, trig(15) + "/channel"), "4");
  EXPECT_EQ(texts(doc, trig(15) + "/subindex/value"), (std::vector<std::string>{"5", "6"}));
  // Unlike the level triggers, the unbalance trigger follows the line voltage: 0.25 · 400 = 100,
  // squared.
  EXPECT_EQ(text(doc, trig(15) + "/level/amount"), "10000");
}

TEST(DsiTriggers, TwoVoltageSystems) {
  Options o;
  o.system = 1;
  std::string doc = dsi(o);
  EXPECT_EQ(text(doc, kCmd + "/total_ids"), "32");
  // The second system repeats the sixteen ids of the first, shifted by 16: its phases start at 16,
  // 21 and 26, and its unbalance trigger is 31.
  EXPECT_EQ(text(doc, trig(16) + "/channel"), "7");
  EXPECT_EQ(text(doc, trig(16) + "/database/entity"), "327749");
  EXPECT_EQ(text(doc, trig(26) + "/database/entity"), std::to_string(7 * 65536 + 'E'));
  EXPECT_EQ(text(doc, trig(31) + "/channel"), "7");
  EXPECT_EQ(texts(doc, trig(31) + "/subindex/value"), (std::vector<std::string>{"8", "9"}));
  o.lineToLine = 1;
  o.nominal = 400;
  doc = dsi(o);
  EXPECT_EQ(text(doc, trig(16) + "/channel"), "11");
  EXPECT_EQ(text(doc, trig(16) + "/database/entity"), "1966149");
}

TEST(DsiTriggers, SystemsMeasuringLineVoltages) {
  Options o;
  o.system = 2;
  std::string doc = dsi(o);
  // Phases 0-2 get DSI triggers; level triggers only on the line channels
  // one input feeds (5 and 6, not 4), with the line-to-line nominal voltage.
  EXPECT_EQ(texts(doc, kCmd + "/trigger/channel"),
            (std::vector<std::string>{"0", "0", "0", "1", "1", "1", "5", "5", "2", "2", "2", "6", "6", "0"}));
  // 230 · √3 squared is 158700, and 0.81 of it is 128547. Trigger 6 is the seventh entry of the
  // channel list above, the dip level on channel 5.
  const double ll = 230 * std::sqrt(3.0);
  char amount[32];
  std::snprintf(amount, sizeof amount, "%g", 0.81 * ll * ll);  // 128547
  EXPECT_EQ(text(doc, trig(6) + "/level/amount"), "128547");
  EXPECT_EQ(std::string(amount), "128547");
}

TEST(DsiTriggers, UnmeasuredPhaseKeepsTheUnbalanceTrigger) {
  Options o;
  o.zeroScaleInput = 1;
  std::string doc = dsi(o);
  EXPECT_EQ(texts(doc, kCmd + "/trigger/channel"),
            (std::vector<std::string>{"0", "0", "0", "0", "0", "2", "2", "2", "2", "2", "0"}));
  // The dropped phase leaves no gap in the ids: two phases of five and the unbalance trigger give
  // 11.
  EXPECT_EQ(text(doc, kCmd + "/total_ids"), "11");
}

TEST(DsiTriggers, CurrentProbeRanges) {
  Options o;
  o.probe5 = "1000A";
  std::string doc = dsi(o);
  // The probe adds two level triggers behind the sixteen: the lower amount is 100² and the upper
  // 1200², a tenth and 1.2 times the 1000 in the probe type.
  EXPECT_EQ(text(doc, kCmd + "/total_ids"), "18");
  EXPECT_EQ(text(doc, trig(16) + "/channel"), "7");
  EXPECT_EQ(texts(doc, trig(16) + "/level/*"), (std::vector<std::string>{"1", "10000", "0", "0"}));
  EXPECT_EQ(texts(doc, trig(17) + "/level/*"), (std::vector<std::string>{"0", "1.44e+06", "0", "0"}));
  EXPECT_EQ(text(doc, trig(17) + "/flags"), "1207959552");
  o.probe5 = "CLAMP";  // no digit: no range
  EXPECT_EQ(text(dsi(o), kCmd + "/total_ids"), "16");
}

TEST(DsiTriggers, TimeWindowOnDsiTriggersOnly) {
  Options o;
  // The fractions show that seconds are cut, not rounded: rounding would turn this start into
  // 1117627200.
  o.start = 1117627199.999;
  o.end = 1117713600.001;
  std::string doc = dsi(o);
  EXPECT_EQ(text(doc, trig(0) + "/begin/seconds"), "1117627199");
  EXPECT_EQ(text(doc, trig(0) + "/end/seconds"), "1117713600");
  EXPECT_EQ(text(doc, trig(0) + "/database/begin/seconds"), "1117627199");
  EXPECT_EQ(text(doc, "count(//trigger/begin)"), "9");
  EXPECT_EQ(text(doc, "count(//database/end)"), "9");
  EXPECT_EQ(text(doc, "count(" + trig(3) + "//begin)"), "0");
}

TEST(DsiTriggers, NoCommandNoTriggers) {
  ic_table t;
  reset_ic_table(&t);
  set_ic_table(&t, 0, 1, 0);
  EXPECT_NE(cv1_def_add_trg_DSI(nullptr, &t, 90, 110, 1, 2, 180, 0, 1), 0);
}

}  // namespace
