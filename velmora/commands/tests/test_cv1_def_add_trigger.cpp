// The event-trigger translation on small definition texts: every figure
// below was worked out by hand or in Python from the recorder's rules
// (squares, hysteresis fractions 1 - 0.8², 1 - 0.98², 1 - 0.95² and 5 %,
// entity = channel key * 65536 + event code, "%g" texts), not read off the
// code's output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "trigger_check.h"
#include "xml/tests/xml_check.h"

namespace {

using Lines = std::vector<std::string>;

// The line that trigger_lines() gives for the manual trigger, which ends the ordinary triggers and
// precedes the compound ones. Its entity is 1 * 65536 + 150 = 65686. With a board the flags are
// 201326592, which is the default plus 67108864.
std::string manual(int id, int flags = 134217728) {
  return std::to_string(id) + " t10 c0 cap0 s[] n0 f" + std::to_string(flags) + " {1} e65686";
}

class TriggerTest : public ::testing::Test {
 protected:
  // The collection builders are reached through a global, so the fakes are put in before each test
  // and the program's own table is put back afterwards. The fakes also log their calls, which
  // collection_calls() returns.
  void SetUp() override { use_fake_collections(); }
  void TearDown() override { g_trigger_collections = kTriggerCollections; }
};

// One row of a table test. An empty setup means no board and voltage system 0. The expected lines
// are complete, so an extra trigger fails a row just as a missing one does.
struct LinesCase {
  const char *name;
  std::string definition;
  TriggerSetup setup;
  Lines expected;
};

void expect_lines(const std::vector<LinesCase> &cases) {
  for (const LinesCase &c : cases) {
    // The name is attached to each failure inside the loop, and the EXPECT checks let the
    // remaining rows run after one has failed.
    SCOPED_TRACE(c.name);
    TriggerRun run = run_triggers(c.definition, c.setup);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(trigger_lines(run.doc), c.expected);
  }
}

// A setup with a transient board at the given sampling rate. Transient triggers and transient
// recordings are dropped without a board, so tests that need them start from here.
TriggerSetup board(double rate, int system = 0) {
  TriggerSetup s;
  s.board = 3;
  s.rate = rate;
  s.system = system;
  return s;
}

// A setup without a board that differs from the default only in the voltage system and the
// line-to-line choice.
TriggerSetup system_(int system, int line_to_line = 0) {
  TriggerSetup s;
  s.system = system;
  s.line_to_line = line_to_line;
  return s;
}

TEST_F(TriggerTest, WithoutTriggerKeysOnlyTheManualTriggerIsSent) {
  // The definition holds a key that sets no trigger, so just the manual one is left. The two board
  // versions differ in its flags: 201326592 with a board, 134217728 without.
  for (int boardVersion : {0, 3}) {
    SCOPED_TRACE(boardVersion);
    TriggerSetup s;
    s.board = boardVersion;
    s.rate = 1000000;
    s.begin = 1000;  // a time window: the manual trigger still has none
    s.end = 2000;
    TriggerRun run = run_triggers("\r\nMessystem\r\n0\r\n", s);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(command_list(run.doc), Lines{"Event triggers"});
    EXPECT_EQ(xmllint_xpath(run.doc, "string(/list/command/@type)"), "request_trigger");
    EXPECT_EQ(trigger_lines(run.doc), Lines{manual(0, boardVersion ? 201326592 : 134217728)});
    // The two counts are joined without a blank, so "00" means neither begin nor end was written.
    // The final 1 is total_ids, the manual trigger alone.
    EXPECT_EQ(xmllint_xpath(run.doc, std::string("concat(count(") + kEvents + "/trigger/begin),count(" + kEvents +
                                         "/trigger/end),' '," + kEvents + "/trigger/database/collection,' '," +
                                         kEvents + "/total_ids)"),
              "00 CUT 1");
  }
}

// Thresholds are squared, and the hysteresis is 0.36 of the square: 5 gives 25 and 9, 11.5 gives
// 132.25 and 47.61. The sign is lost in squaring, so -3 acts as 3. In the order lists the position
// chooses the harmonic, starting at 2: the fifth entry is order 6, the second order 3. Entries of
// 1e9 are switched off.
TEST_F(TriggerTest, HarmonicTriggers) {
  // Absolute harmonics differ from relative ones in capability, flags and event code: order 6
  // relative has code 6, order 3 absolute has 203. The entity puts the channel key in front, as in
  // 1 * 65536 + 6 = 65542. System and line-to-line choice decide which channels the keys mean: the
  // voltages move from 0-2 to 4-6, and the current keys go to 7-9, or to 11-13 with two voltage
  // systems.
  expect_lines({
      {"THD 5 relative",
       "\r\nHarmTHD\r\n5\r\n",
       {},
       {"0 t1 c0 cap140 s[] n5 f16777216 {0 25 9 1} e65587", "1 t1 c1 cap140 s[] n5 f16777216 {0 25 9 1} e131123",
        "2 t1 c2 cap140 s[] n5 f16777216 {0 25 9 1} e196659", manual(3)}},
      {"order 6 at 4 relative",
       "\r\nharmtrigvect\r\n1e9 1e9 1e9 1e9 4\r\n",
       {},
       {"0 t1 c0 cap160 s[6 0] n5 f16777216 {0 16 5.76 1} e65542",
        "1 t1 c1 cap160 s[6 0] n5 f16777216 {0 16 5.76 1} e131078",
        "2 t1 c2 cap160 s[6 0] n5 f16777216 {0 16 5.76 1} e196614", manual(3)}},
      {"order 3 at 11.5 absolute",
       "\r\nUHarmabs\r\n1\r\nharmtrigvect\r\n1e9 11.5\r\n",
       {},
       {"0 t1 c0 cap56 s[3 0] n5 f0 {0 132.25 47.61 1} e65739", "1 t1 c1 cap56 s[3 0] n5 f0 {0 132.25 47.61 1} e131275",
        "2 t1 c2 cap56 s[3 0] n5 f0 {0 132.25 47.61 1} e196811", manual(3)}},
      {"a negative threshold is set and squared",
       "\r\nZwHarmTHD\r\n-3\r\n",
       {},
       {"0 t1 c0 cap145 s[] n5 f16777216 {0 9 3.24 1} e65588", "1 t1 c1 cap145 s[] n5 f16777216 {0 9 3.24 1} e131124",
        "2 t1 c2 cap145 s[] n5 f16777216 {0 9 3.24 1} e196660", manual(3)}},
      {"voltage THD relative and current order 4 absolute",
       "\r\nHarmTHD\r\n8\r\nharmtrigvectI\r\n1e9 1e9 20\r\nUHarmabs\r\n0\r\nIHarmabs\r\n1\r\n",
       {},
       {"0 t1 c0 cap140 s[] n5 f16777216 {0 64 23.04 1} e65587", "1 t1 c1 cap140 s[] n5 f16777216 {0 64 23.04 1} e131123",
        "2 t1 c2 cap140 s[] n5 f16777216 {0 64 23.04 1} e196659", "3 t1 c7 cap56 s[4 0] n5 f0 {0 400 144 1} e327884",
        "4 t1 c8 cap56 s[4 0] n5 f0 {0 400 144 1} e393420", "5 t1 c9 cap56 s[4 0] n5 f0 {0 400 144 1} e458956",
        manual(6)}},
      {"line-to-line, two voltage systems: system 2's line voltages",
       "\r\nHarmTHDI\r\n5\r\n",
       system_(1, 1),
       {"0 t1 c11 cap140 s[] n5 f16777216 {0 25 9 1} e1966131", "1 t1 c12 cap140 s[] n5 f16777216 {0 25 9 1} e2031667",
        "2 t1 c13 cap140 s[] n5 f16777216 {0 25 9 1} e2097203", manual(3)}},
      {"line-to-line, one voltage system: line voltages and the currents",
       "\r\nHarmTHD\r\n5\r\nHarmTHDI\r\n5\r\n",
       system_(0, 1),
       {"0 t1 c4 cap140 s[] n5 f16777216 {0 25 9 1} e1769523", "1 t1 c5 cap140 s[] n5 f16777216 {0 25 9 1} e1835059",
        "2 t1 c6 cap140 s[] n5 f16777216 {0 25 9 1} e1900595", "3 t1 c7 cap140 s[] n5 f16777216 {0 25 9 1} e327731",
        "4 t1 c8 cap140 s[] n5 f16777216 {0 25 9 1} e393267", "5 t1 c9 cap140 s[] n5 f16777216 {0 25 9 1} e458803",
        manual(6)}},
      {"system 1: the current keys address system 2's voltages",
       "\r\nHarmTHDI\r\n3\r\n",
       system_(1),
       {"0 t1 c7 cap140 s[] n5 f16777216 {0 9 3.24 1} e327731", "1 t1 c8 cap140 s[] n5 f16777216 {0 9 3.24 1} e393267",
        "2 t1 c9 cap140 s[] n5 f16777216 {0 9 3.24 1} e458803", manual(3)}},
      {"exactly 1e9 is off", "\r\nHarmTHD\r\n1e9\r\n", {}, {manual(0)}},
  });
}

TEST_F(TriggerTest, RmsAndPowerTriggers) {
  // Slots count from 0: this sets the first voltage, the first phase power (slot 8) and the total
  // power (slot 11), and leaves the others at 1e9, which is off. System 1 must drop both powers
  // and keep the voltage.
  const std::string maxSlots = "\r\nRmsTrigvectMax\r\n253 1e9 1e9 1e9 1e9 1e9 1e9 1e9 100 1e9 1e9 1000\r\n";
  TriggerSetup tn = board(1000000);
  // Voltages and currents are squared, with 0.0396 of the square as hysteresis: 253 gives 64009
  // and 2534.76. Powers are not squared, but their hysteresis uses the same fraction of the
  // magnitude, so -500 gives 19.8. Steps go out as a magnitude under type 4. The leading 0 or 1
  // tells a maximum from a minimum. Triggers are ordered by slot, then maximum, minimum and step,
  // whatever the order of the keys.
  expect_lines({
      {"maximum 253", "\r\nRmsTrigvectMax\r\n253\r\n", {}, {"0 t1 c0 cap3 s[] n5 f0 {0 64009 2534.76 1} e65637", manual(1)}},
      {"minimum of the first current",
       "\r\nRmsTrigvect\r\n1e9 1e9 1e9 1e9 5\r\n",
       {},
       {"0 t1 c7 cap3 s[] n5 f0 {1 25 0.99 1} e327782", manual(1)}},
      {"a step -10 is used as 10, of the square root",
       "\r\nRmsTrigvectdU\r\n-10\r\n",
       {},
       {"0 t4 c0 cap3 s[] n5 f4194304 {10 1} e65639", manual(1)}},
      {"with a transient recording",
       "\r\nRmsTrigvectdU\r\n-10\r\nRmsTrigTnOrNot\r\n1\r\n",
       tn,
       {"0 t4 c0 cap3 s[] n5 f71303168 {10 1} e65639", manual(1, 201326592), "2 t6 c0 cap0 s[] n2 f142606336 {0 1} e"}},
      {"999999999 is on", "\r\nRmsTrigvectMax\r\n999999999\r\n", {}, {"0 t1 c0 cap3 s[] n5 f0 {0 1e+18 3.96e+16 1} e65637", manual(1)}},
      {"1e9 is off", "\r\nRmsTrigvectMax\r\n1e9\r\nRmsTrigvect\r\n-1e9\r\n", {}, {manual(0)}},
      {"seven triggers in slot order",
       "\r\nRmsTrigvectMax\r\n253 253 253\r\nRmsTrigvect\r\n207 207 207\r\nRmsTrigvectdU\r\n1e9 1e9 1e9 1e9 10\r\n",
       {},
       {"0 t1 c0 cap3 s[] n5 f0 {0 64009 2534.76 1} e65637", "1 t1 c0 cap3 s[] n5 f0 {1 42849 1696.82 1} e65638",
        "2 t1 c1 cap3 s[] n5 f0 {0 64009 2534.76 1} e131173", "3 t1 c1 cap3 s[] n5 f0 {1 42849 1696.82 1} e131174",
        "4 t1 c2 cap3 s[] n5 f0 {0 64009 2534.76 1} e196709", "5 t1 c2 cap3 s[] n5 f0 {1 42849 1696.82 1} e196710",
        "6 t4 c7 cap3 s[] n5 f4194304 {10 1} e327783", manual(7)}},
      {"total power",
       "\r\nRmsTrigvectMax\r\n1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 50000\r\n",
       {},
       {"0 t1 c99 cap109 s[] n5 f0 {0 50000 1980 1} e786533", manual(1)}},
      {"phase power: not squared, the current as sub-index",
       "\r\nRmsTrigvectMax\r\n1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 253\r\nRmsTrigvect\r\n1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 "
       "-500\r\nRmsTrigvectdU\r\n1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 -2000\r\n",
       {},
       {"0 t1 c0 cap19 s[7 0] n5 f0 {0 253 10.0188 1} e589925", "1 t1 c1 cap19 s[8 0] n5 f0 {1 -500 19.8 1} e655462",
        "2 t4 c2 cap19 s[9 0] n5 f0 {2000 1} e720999", manual(3)}},
      {"system 1 has no powers", maxSlots, system_(1), {"0 t1 c0 cap3 s[] n5 f0 {0 64009 2534.76 1} e65637", manual(1)}},
      {"line-to-line maxima on system 0: the fourth is off",
       "\r\ndeltaRmsTrigvectMax\r\n440 440 440 50\r\n",
       {},
       {"0 t1 c4 cap3 s[] n5 f0 {0 193600 7666.56 1} e1769573", "1 t1 c5 cap3 s[] n5 f0 {0 193600 7666.56 1} e1835109",
        "2 t1 c6 cap3 s[] n5 f0 {0 193600 7666.56 1} e1900645", manual(3)}},
  });
}

TEST_F(TriggerTest, TheMeanValueIntervalChoosesTheCapabilities) {
  // One voltage, one phase power and one total power, so a single run shows the capability chosen
  // for each of the three kinds.
  const std::string slots = "\r\nRmsTrigvectMax\r\n253 1e9 1e9 1e9 1e9 1e9 1e9 1e9 100 1e9 1e9 1000\r\n";
  struct Row {
    const char *interval;  // "MeanInterval" in 1/6400 s, empty for none
    int full_cycle;
    Lines capabilities;
  } rows[] = {
      {"", 1, {"3", "19", "109", "0"}},     {"1280", 0, {"3", "19", "109", "0"}},
      {"19200", 0, {"4", "20", "110", "0"}}, {"128", 0, {"1", "105", "108", "0"}},
      {"64", 1, {"1", "105", "108", "0"}},   {"64", 0, {"2", "104", "107", "0"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.interval) + " full cycle " + std::to_string(r.full_cycle));
    TriggerSetup s;
    s.full_cycle = r.full_cycle;
    std::string def = slots + (*r.interval ? std::string("MeanInterval\r\n") + r.interval + "\r\n" : "");
    TriggerRun run = run_triggers(def, s);
    EXPECT_EQ(xpath_lines(run.doc, std::string(kEvents) + "/trigger/capability/text()"), r.capabilities);
    // The phase powers registered ahead of a total-power trigger must use the same capability type
    // as the phase-power triggers, once for each of the three phases.
    EXPECT_EQ(xpath_lines(run.doc, "/list/command[description='Pphase for Ptot triggers']/capability/type/text()"),
              Lines(3, r.capabilities[1]));
  }
}

TEST_F(TriggerTest, TotalPowerTriggersRegisterThePhasePowersFirst) {
  // A maximum, a minimum or a step in the last slot is enough to need the extra command. It must
  // come first in the list, before the event triggers that use the total power.
  for (const char *slot11 : {"RmsTrigvectMax\r\n", "RmsTrigvect\r\n", "RmsTrigvectdU\r\n"}) {
    SCOPED_TRACE(slot11);
    TriggerRun run = run_triggers(std::string("\r\n") + slot11 + "1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 -50000\r\n");
    EXPECT_EQ(command_list(run.doc), (Lines{"Pphase for Ptot triggers", "Event triggers"}));
    const std::string c = "/list/command[1]/capability";
    // xmllint prints a selected attribute together with its name and quotes, which explains the
    // form of the expected text.
    EXPECT_EQ(xpath_lines(run.doc, "/list/command[1]/@type"), Lines{" type=\"request_capability\""});
    for (int i = 1; i <= 3; i++) {
      const std::string ci = c + "[" + std::to_string(i) + "]";
      // Flattens one capability into a single line. Phase i has id and channel i - 1 and the
      // current channel 6 + i as sub-index, so the first reads "0 t19 c0 s[7 99] 2 no 0". The
      // closing 0 says that neither flags nor free was written.
      EXPECT_EQ(xmllint_xpath(run.doc, "concat(" + ci + "/@id,' t'," + ci + "/type,' c'," + ci + "/channel,' s['," +
                                           "normalize-space(" + ci + "/subindex),'] '," + ci + "/size/samples,' '," + ci +
                                           "/database/@store,' ',count(" + ci + "/flags|" + ci + "/free))"),
                std::to_string(i - 1) + " t19 c" + std::to_string(i - 1) + " s[" + std::to_string(6 + i) +
                    " 99] 2 no 0");
    }
  }
  // System 3 has no power triggers, so a total-power threshold must not leave the preparing
  // command behind either.
  TriggerRun none = run_triggers("\r\nRmsTrigvectMax\r\n1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 1e9 50000\r\n",
                                 system_(3));
  EXPECT_EQ(command_list(none.doc), Lines{"Event triggers"});
}

TEST_F(TriggerTest, SystemsWithTwoVoltageSystemsWatchAllLineToLineChannels) {
  const std::string def =
      "\r\ndeltaRmsTrigvectMax\r\n30 30 30 30 30 30\r\ndeltaRmsTrigvectMin\r\n25 25 25 25 25 25\r\n"
      "deltaRmsTrigvectDelta\r\n-20 -20 -20 -20 -20 -20\r\n";
  Lines expected;
  // Channels 4-6 are the line voltages of the first voltage system and 11-13 those of the second.
  // Their channel keys still run on without a gap, from 27 to 32.
  const int channels[] = {4, 5, 6, 11, 12, 13};
  for (int s = 0; s < 6; s++) {
    const std::string head = " c" + std::to_string(channels[s]) + " cap3 s[] n5 ";
    const int key = (s + 27) * 65536;
    // Each channel gets a maximum, a minimum and a step in this order, so its ids start at 3 * s.
    // 30 gives 900 and 35.64, 25 gives 625 and 24.75, and the step -20 goes out as 20. Event codes
    // are 101, 102 and 103.
    expected.push_back(std::to_string(3 * s) + " t1" + head + "f0 {0 900 35.64 1} e" + std::to_string(key + 101));
    expected.push_back(std::to_string(3 * s + 1) + " t1" + head + "f0 {1 625 24.75 1} e" + std::to_string(key + 102));
    expected.push_back(std::to_string(3 * s + 2) + " t4" + head + "f4194304 {20 1} e" + std::to_string(key + 103));
  }
  expected.push_back(manual(18));
  expect_lines({{"system 1", def, system_(1), expected}, {"system 3", def, system_(3), expected}});
  // With one voltage system the last three entries are ignored. The first nine lines stay, and the
  // manual trigger, erased with the rest, returns with id 9.
  expected.erase(expected.begin() + 9, expected.end());
  expected.push_back(manual(9));
  expect_lines({{"system 0", def, system_(0), expected}, {"system 4", def, system_(4), expected}});
}

TEST_F(TriggerTest, WaveformTriggers) {
  TriggerSetup tn = board(1000000);
  // No slope key is given, so the level is taken as rising, which the output shows as a leading 0;
  // a falling one has 1.
  const std::string level = "\r\nXtTrigvect\r\n400\r\n";
  // Levels keep their sign and are not squared; the hysteresis is 5 % of the magnitude, so -200
  // gives 10. Peaks use the magnitude without hysteresis. The triggers of one channel come out as
  // level, A, B, C, D even when the keys stand in reverse. A wanted transient recording adds
  // 67108864 to the flags: 33554432 becomes 100663296. In the compound trigger "0 1 OR 1" means
  // ids 0 and 1 joined by OR, then the hold-off 1.
  expect_lines({
      {"level, rising by default", level, {}, {"0 t1 c0 cap0 s[] n5 f33554432 {0 400 20 1} e65636", manual(1)}},
      {"level falling, negative",
       "\r\nXtTrigvect\r\n-200\r\nXtTrigSlopevect\r\n0\r\n",
       {},
       {"0 t1 c0 cap0 s[] n5 f33554432 {1 -200 10 1} e65636", manual(1)}},
      {"peak: the magnitude",
       "\r\nXtTrigvectB\r\n-500\r\n",
       {},
       {"0 t1 c0 cap0 s[] n5 f524288 {0 500 0 1} e65656", manual(1)}},
      {"with a transient recording",
       "\r\nXtTrigvect\r\n400\r\nXtTrigvectB\r\n500\r\nXtTrigTnOrNot\r\n1\r\n",
       tn,
       {"0 t1 c0 cap0 s[] n5 f100663296 {0 400 20 1} e65636", "1 t1 c0 cap0 s[] n5 f67633152 {0 500 0 1} e65656",
        manual(2, 201326592), "3 t6 c0 cap0 s[] n2 f142606336 {0 1 OR 1} e"}},
      {"all five of one channel",
       "\r\nXtTrigvectD\r\n-20\r\nXtTrigvectC\r\n-30\r\nXtTrigvectB\r\n500\r\nXtTrigvectA\r\n15\r\nXtTrigvect\r\n400\r\n",
       {},
       {"0 t1 c0 cap0 s[] n5 f33554432 {0 400 20 1} e65636", "1 t2 c0 cap0 s[] n5 f0 {15 1} e65646",
        "2 t1 c0 cap0 s[] n5 f524288 {0 500 0 1} e65656", "3 t3 c0 cap0 s[] n5 f0 {30 1} e65666",
        "4 t7 c0 cap0 s[] n5 f0 {20 1} e65676", manual(5)}},
      {"the last current",
       "\r\nXtTrigvectD\r\n1e9 1e9 1e9 1e9 1e9 1e9 1e9 7\r\n",
       {},
       {"0 t7 c10 cap0 s[] n5 f0 {7 1} e524428", manual(1)}},
      {"line-to-line peak",
       "\r\ndeltaXtpeak\r\n600\r\n",
       {},
       {"0 t1 c4 cap0 s[] n5 f524288 {0 600 0 1} e1769592", manual(1)}},
      {"system 2's line-to-line change",
       "\r\ndeltaXtdelta\r\n1e9 1e9 1e9 20\r\n",
       system_(1),
       {"0 t7 c11 cap0 s[] n5 f0 {20 1} e1966220", manual(1)}},
  });
  // One voltage system has no system-2 line voltages: entries 3-5 would
  // watch the currents against a voltage threshold.
  for (int system : {0, 2, 4})
    expect_lines({{"one voltage system", "\r\ndeltaXtdelta\r\n1e9 1e9 1e9 20\r\ndeltaXtpeak\r\n1e9 1e9 1e9 1e9 300 300\r\n",
                   system_(system), {manual(0)}}});
}

TEST_F(TriggerTest, SignallingTriggers) {
  // The part shared by the rows at 175 Hz: 2.3 squared is 5.29, and 0.0975 of that is 0.515775.
  // The first sub-index is the frequency as the bit pattern of a 32-bit float, so 175 appears as
  // 1127153664.
  const std::string rows = " cap49 s[1127153664 0] n5 f0 {0 5.29 0.515775 20} e";
  // The first level key serves the voltages and, unless the second key has its own value, the
  // currents too; 1e9 there switches off the second group alone. The neutral has its own key and
  // needs neither group. A frequency of 0 leaves no signalling trigger at all, whatever the level.
  expect_lines({
      {"2.3 at 175 Hz: both groups",
       "\r\nRuTrigpegel\r\n2.3\r\nRuMittfreq\r\n175\r\n",
       {},
       {"0 t1 c0" + rows + "65641", "1 t1 c1" + rows + "131177", "2 t1 c2" + rows + "196713", "3 t1 c7" + rows + "327785",
        "4 t1 c8" + rows + "393321", "5 t1 c9" + rows + "458857", manual(6)}},
      {"second group off",
       "\r\nRuTrigpegel\r\n2.3\r\nRuMittfreq\r\n175\r\nRuTrigpegel2\r\n1e9\r\n",
       {},
       {"0 t1 c0" + rows + "65641", "1 t1 c1" + rows + "131177", "2 t1 c2" + rows + "196713", manual(3)}},
      {"the neutral alone", "\r\nRuTrigpegelN\r\n2.3\r\nRuMittfreq\r\n175\r\n", {}, {"0 t1 c3" + rows + "262249", manual(1)}},
      {"no frequency", "\r\nRuTrigpegel\r\n2.3\r\nRuMittfreq\r\n0\r\n", {}, {manual(0)}},
      {"10 at 183.3 Hz, system 1",
       "\r\nRuTrigpegel2\r\n-10\r\nRuMittfreq\r\n183.3\r\n",
       system_(1),
       {"0 t1 c7 cap49 s[1127697613 0] n5 f0 {0 100 9.75 20} e327785",
        "1 t1 c8 cap49 s[1127697613 0] n5 f0 {0 100 9.75 20} e393321",
        "2 t1 c9 cap49 s[1127697613 0] n5 f0 {0 100 9.75 20} e458857", manual(3)}},
  });
}

TEST_F(TriggerTest, TransientTrigger) {
  const std::string level = "\r\nTranspegel\r\n100\r\n";
  // The fixed start of each expected row, cut off after the level. The rows add the pretrigger and
  // the hold-off, both in seconds.
  const std::string row = "0 t9 c0 cap50 s[] n4 f0 {100 ";
  // Pretriggers are given as negative samples: the default 0.000128 s is 128 periods of 1 µs. The
  // hold-off is the largest of the key's value (10 by default), 3 s and the record at 8000 samples
  // per second, plus the record's own length. For 40000 samples at 1 MHz that is 5 + 0.04 = 5.04.
  // The default rows fit a record of 2048 samples, for example 10 + 2048 / 100000 = 10.0205. At
  // 800 kHz the hold-off uses the requested rate, while the pretrigger uses the recorder's.
  expect_lines({
      {"defaults at 1 MHz", level, board(1000000), {row + "0.000128 10.002} e65643", manual(1, 201326592)}},
      {"a positive pretrigger is none", level + "TransPTrig\r\n50\r\n", board(1000000), {row + "0 10.002} e65643", manual(1, 201326592)}},
      {"the longest pretrigger at 1 MHz",
       level + "TransPTrig\r\n-300000\r\n",
       board(1000000),
       {row + "0.262141 10.002} e65643", manual(1, 201326592)}},
      // 800 kHz makes the recorder sample at 1 MHz (20 MHz / 20).
      {"at 800 kHz, periods of the recorder's 1 MHz",
       level + "TransPTrig\r\n-262144\r\n",
       board(800000),
       {row + "0.262141 10.0026} e65643", manual(1, 201326592)}},
      // 262141 periods of 500 ns print as 0.131071, which is 262142.
      {"at 2 MHz the text stays below 262142 periods",
       level + "TransPTrig\r\n-300000\r\n",
       board(2000000),
       {row + "0.13107 10.001} e65643", manual(1, 201326592)}},
      {"hold-off at least 3 s", level + "TransHoldOff\r\n0\r\n", board(1000000), {row + "0.000128 3.00205} e65643", manual(1, 201326592)}},
      {"hold-off at least a record's length at 8000 per second",
       level + "TransHoldOff\r\n0\r\nNrofTrans\r\n40000\r\n",
       board(1000000),
       {row + "0.000128 5.04} e65643", manual(1, 201326592)}},
      {"at 100 kHz", level, board(100000), {row + "0.00128 10.0205} e65643", manual(1, 201326592)}},
      {"no board", level, {}, {manual(0)}},
  });
  // With a record length given, a separate capability of that length goes ahead of the event
  // triggers. It is not stored, and the closing 0 in the check says it has no sub-index, flags or
  // database details.
  TriggerRun run = run_triggers(level + "NrofTrans\r\n4096\r\n", board(1000000));
  EXPECT_EQ(command_list(run.doc), (Lines{"Dummy transient capability", "Event triggers"}));
  const std::string c = "/list/command[1]/capability";
  EXPECT_EQ(xmllint_xpath(run.doc, "concat(" + c + "/@id,' t'," + c + "/type,' c'," + c + "/channel,' '," + c +
                                       "/size/samples,' '," + c + "/database/@store,' ',count(" + c + "/subindex|" + c +
                                       "/flags|" + c + "/database/*))"),
            "0 t50 c0 4096 no 0");
}

TEST_F(TriggerTest, ATransientTriggerWithoutASamplingRateFailsTheTranslation) {
  // The times of a transient trigger are worked out from the sampling rate, so a rate of 0 has no
  // valid result. The whole translation fails and leaves no command, not even the manual trigger.
  TriggerRun run = run_triggers("\r\nTranspegel\r\n100\r\n", board(0));
  EXPECT_NE(run.result, 0);
  EXPECT_EQ(command_list(run.doc), Lines{});
  // Without a transient trigger the rate is not needed.
  EXPECT_EQ(run_triggers("\r\nRmsTrigvectMax\r\n253\r\n", board(0)).result, 0);
}

TEST_F(TriggerTest, PretriggersTheRecorderTakes) {
  // The recorder refuses pre / (4 periods) + 0.5 >= 65536: 262142 periods.
  struct Row {
    // The rate as requested, next to the sampling period the recorder really uses. They differ
    // where the recorder has no such rate: 3 MHz runs at 200 ns and 150 kHz at 5000 ns.
    double rate;
    int period_ns;
  } rows[] = {{10000000, 100}, {5000000, 200}, {2000000, 500}, {1000000, 1000}, {800000, 1000},
              {500000, 2000},  {200000, 5000}, {100000, 10000}, {3000000, 200}, {150000, 5000}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.rate);
    // A request far beyond the limit, so the function returns the longest pretrigger it allows at
    // this rate.
    const double sent = trigger_transient_pretrigger(-1e9, r.rate);
    const double periods = sent / (r.period_ns * 1e-9);
    EXPECT_LT(sent / (4.0 * r.period_ns * 1e-9) + 0.5, 65536.0);
    // The small margin keeps rounding in the division from passing a value that in truth lies on
    // the limit.
    EXPECT_LT(periods, 262142 - 1e-3);
    // A lower bound is needed too, or a function that returned 0 would pass. At 2 MHz the text
    // 0.13107 stands for 262140 periods, one below 262141, which six digits cannot express there.
    EXPECT_GE(periods, 262139.5);  // not lower than the last six-digit step needs
    char text[32];
    std::snprintf(text, sizeof text, "%g", sent);
    // The value goes into the document as "%g" text. If it changed on being read back, it could be
    // rounded up over the limit after the check.
    EXPECT_EQ(std::strtod(text, nullptr), sent);  // what is sent is its own text
  }
  // Below the limit the samples are simply converted: -128 at 1 MHz is 128 µs before the trigger,
  // and a positive value gives 0.
  EXPECT_EQ(trigger_transient_pretrigger(-128, 1000000), 0.000128);
  EXPECT_EQ(trigger_transient_pretrigger(10, 1000000), 0);
}

TEST_F(TriggerTest, TimeTrigger) {
  // The time trigger has id 0, the manual one 1, and the compound trigger that starts the
  // recording 2. In the last, "0 110" is the time trigger's id and the hold-off.
  TriggerRun run = run_triggers("\r\nTimeTrgPeriod\r\n3600\r\nTimeTrigMwOrNot\r\n1\r\n");
  EXPECT_EQ(trigger_lines(run.doc), (Lines{"0 t5 c0 cap0 s[] n4 f134217728 {} e65634", manual(1),
                                           "2 t6 c0 cap0 s[] n2 f142606336 {0 110} e"}));
  const std::string t = std::string(kEvents) + "/trigger[1]";
  // Without a start key there is no time element, and the period is split into whole seconds and
  // nanoseconds.
  EXPECT_EQ(xmllint_xpath(run.doc, "concat(count(" + t + "/time),' '," + t + "/repetition/seconds,' '," + t +
                                       "/repetition/nanoseconds)"),
            "0 3600 0");
  // A period alone is not enough: the time trigger is left out when no recording is to be started
  // by it. A transient recording counts only with a board, so the same keys give nothing in the
  // second row and three triggers in the third.
  expect_lines({
      {"time keys all 0", "\r\nTimeTrgPeriod\r\n3600\r\nTimeTrigMwOrNot\r\n0\r\n", {}, {manual(0)}},
      {"a transient recording needs a board", "\r\nTimeTrgPeriod\r\n3600\r\nTimeTrigTnOrNot\r\n1\r\n", {}, {manual(0)}},
      {"with a board",
       "\r\nTimeTrgPeriod\r\n3600\r\nTimeTrigTnOrNot\r\n1\r\n",
       board(1000000),
       {"0 t5 c0 cap0 s[] n4 f201326592 {} e65634", manual(1, 201326592), "2 t6 c0 cap0 s[] n2 f142606336 {0 1} e"}},
  });
  // A period of 1e9 or more is none: no repetition; a start gives a time.
  TriggerRun start = run_triggers(
      "\r\nTimeTrgStart\r\n\"2026 12 13 12 0 0\"\r\nTimeTrgPeriod\r\n-1e9\r\nTimeTrigXtOrNot\r\n1\r\n");
  // The start's seconds are only checked for being there once, not for their value; the
  // nanoseconds must be 0.
  EXPECT_EQ(xmllint_xpath(start.doc, "concat(count(" + t + "/repetition),' ',count(" + t + "/time/seconds),' '," + t +
                                         "/time/nanoseconds)"),
            "0 1 0");
}

TEST_F(TriggerTest, CompoundTriggers) {
  const std::string rms = "\r\nRmsTrigvectMax\r\n253\r\nRmsTrigMwOrNot\r\n1\r\n";
  // The reference to trigger 0 with a hold-off of 110 s. Compound triggers have no entity, so the
  // line ends in a bare "e".
  const std::string compound = "2 t6 c0 cap0 s[] n2 f142606336 {0 110} e";
  TriggerRun run = run_triggers(rms);
  EXPECT_EQ(trigger_lines(run.doc), (Lines{"0 t1 c0 cap3 s[] n5 f0 {0 64009 2534.76 1} e65637", manual(1), compound}));
  const std::string c = std::string(kEvents) + "/trigger[3]";
  // Checks that the compound trigger refers to other triggers, is not stored itself and carries
  // the action of the fake collection. total_ids must be the last element and counts the compound
  // trigger too.
  EXPECT_EQ(xmllint_xpath(run.doc, "concat(" + c + "/compound/@is_reference,' '," + c + "/database/@store,' ',count(" +
                                       c + "/database/*),' '," + c + "/action/description,' '," + kEvents +
                                       "/total_ids,' ',name(" + kEvents + "/*[last()]))"),
            "yes no 0 MW declared 3 total_ids");
  // Just the one collection that is wanted may be built; the other columns must not be called.
  EXPECT_EQ(collection_calls(), Lines{"MW"});

  TriggerSetup continuous;
  // When the mean values are recorded continuously anyway, no trigger has to start them. The RMS
  // trigger stays, but the compound one is dropped.
  continuous.rms_cont = 1;
  TriggerSetup window;
  window.begin = 1000;
  // A fraction of a second, so that the split into 2000 s and 500000000 ns can be seen below.
  window.end = 2000.5;
  // A compound trigger gathers the triggers of the families that ask for the same recording, in
  // the order of their ids and in postfix form: "0 1 OR 2 OR 3 OR" followed by the hold-off. Two
  // keys can control the same recording, and the later RmsTrigRmsOrNot with 0 overrides the 1
  // before it.
  expect_lines({
      {"the second key wins", rms + "RmsTrigRmsOrNot\r\n0\r\n", {}, {"0 t1 c0 cap3 s[] n5 f0 {0 64009 2534.76 1} e65637", manual(1)}},
      {"recorded continuously", rms, continuous, {"0 t1 c0 cap3 s[] n5 f0 {0 64009 2534.76 1} e65637", manual(1)}},
      {"no transient recording without a board",
       "\r\nRmsTrigvectMax\r\n253\r\nRmsTrigTnOrNot\r\n1\r\n",
       {},
       {"0 t1 c0 cap3 s[] n5 f0 {0 64009 2534.76 1} e65637", manual(1)}},
      {"the time trigger starts waveform records",
       "\r\nTimeTrigXtOrNot\r\n1\r\n",
       {},
       {"0 t5 c0 cap0 s[] n4 f134217728 {} e65634", manual(1), "2 t6 c0 cap0 s[] n2 f142606336 {0 10.2} e"}},
      {"the manual trigger starts nothing", "\r\nManTrigTvsOrNot\r\n1\r\nManTrigMwOrNot\r\n1\r\n", {}, {manual(0)}},
      {"two families on one column: the lower family first",
       "\r\nXtTrigvect\r\n400\r\nXtTrigXtOrNot\r\n1\r\nHarmTHD\r\n5\r\nHarmTrigXtOrNot\r\n1\r\n",
       {},
       {"0 t1 c0 cap140 s[] n5 f16777216 {0 25 9 1} e65587", "1 t1 c1 cap140 s[] n5 f16777216 {0 25 9 1} e131123",
        "2 t1 c2 cap140 s[] n5 f16777216 {0 25 9 1} e196659", "3 t1 c0 cap0 s[] n5 f33554432 {0 400 20 1} e65636",
        manual(4), "5 t6 c0 cap0 s[] n2 f142606336 {0 1 OR 2 OR 3 OR 10.2} e"}},
  });
  TriggerRun windowed = run_triggers(rms, window);
  // The window is written to the compound trigger and also to the RMS trigger that feeds it, while
  // the first test of this group shows the manual trigger without one.
  EXPECT_EQ(xmllint_xpath(windowed.doc, "concat(" + c + "/begin/seconds,' '," + c + "/end/seconds,' '," + c +
                                            "/end/nanoseconds,' ',count(" + std::string(kEvents) +
                                            "/trigger[1]/begin))"),
            "1000 2000 500000000 1");
}

// The program's own collection builders declare the collection in the
// compound trigger's action, with the window around the trigger.
TEST_F(TriggerTest, TheProgramsCollectionsFillTheActions) {
  // Undoes the fakes of SetUp for this test, so the real builders write into the action.
  g_trigger_collections = kTriggerCollections;
  TriggerRun run = run_triggers(
      "\r\nRmsTrigvectMax\r\n253\r\nRmsTrigMwOrNot\r\n1\r\nHarmTHD\r\n5\r\nHarmTrigTvsOrNot\r\n1\r\n");
  ASSERT_EQ(run.result, 0);
  EXPECT_EQ(xmllint_complaints(run.doc), "");
  const std::string e = kEvents;
  // The columns have a fixed order, so the harmonic collection comes before the mean values
  // although the RMS keys stand first in the text.
  EXPECT_EQ(xpath_lines(run.doc, e + "/trigger[type=6]/action/description/text()"),
            (Lines{"TVS (harmonic) capabilities", "MW (rms) capabilities"}));
  EXPECT_EQ(xmllint_xpath(run.doc, "concat(count(" + e + "/trigger[type=6]/action/capability[1]/database/" +
                                       "pretrigger),' '," + e + "/total_ids,' ',count(" + e + "/trigger))"),
            "2 7 7");  // three harmonic, one RMS, the manual, two compound
}

TEST_F(TriggerTest, CompoundHoldOffs) {
  // The time trigger feeds all five columns, so one run shows the hold-off of each. The transient
  // column needs the board passed below.
  const std::string everyColumn =
      "\r\nTimeTrgPeriod\r\n60\r\nTimeTrigTvsOrNot\r\n1\r\nTimeTrigMwOrNot\r\n1\r\nTimeTrigXtOrNot\r\n1\r\n"
      "TimeTrigRndOrNot\r\n1\r\nTimeTrigTnOrNot\r\n1\r\n";
  struct Row {
    const char *name;
    std::string keys;
    Lines hold_offs;  // TVS, MW, TRG, RND, TN
  } rows[] = {
      {"no keys", "", {"1510", "110", "10.2", "310", "1"}},
      {"waveform hold-off at least 3 s", "XtHoldOff\r\n0\r\n", {"1510", "110", "3.2", "310", "1"}},
      {"a negative hold-off counts as 0", "HarmHoldOff\r\n-5\r\nRmsHoldOff\r\n-1\r\n", {"1500", "100", "10.2", "310", "1"}},
      {"harmonics records", "NrOfHarm2k\r\n5\r\nHarmInterval2k\r\n3\r\n", {"25", "110", "10.2", "310", "1"}},
      {"signalling records", "NrofRund2k\r\n300\r\nRundInterval2k\r\n0.2\r\n", {"1510", "110", "10.2", "70", "1"}},
      {"records and intervals",
       "NrOfMeans\r\n100\r\nMeanInterval\r\n19200\r\npointstodisc\r\n10240\r\nXtHoldOff\r\n5\r\n",
       {"1510", "310", "6", "310", "1"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    TriggerRun run = run_triggers(everyColumn + r.keys, board(1000000));
    EXPECT_EQ(xpath_lines(run.doc, std::string(kEvents) + "/trigger[type=6]/compound/holdoff/text()"), r.hold_offs);
    EXPECT_EQ(collection_calls(), (Lines{"TVS", "MW", "TRG", "RND", "TN"}));
    // The log of the fakes grows from run to run, so it is emptied before the next row is
    // compared.
    collection_calls().clear();
  }
}

// Keys that begin other keys: each reads its own line, whatever the order.
TEST_F(TriggerTest, KeysAreMatchedExactly) {
  struct Pair {
    std::string longer, shorter;
    TriggerSetup setup;
  } pairs[] = {
      {"RmsTrigvectMax\r\n253\r\n", "RmsTrigvect\r\n207\r\n", {}},
      {"RmsTrigvectdU\r\n10\r\n", "RmsTrigvect\r\n207\r\n", {}},
      {"XtTrigvectA\r\n15\r\n", "XtTrigvect\r\n400\r\n", {}},
      {"XtTrigvectB\r\n500\r\nXtTrigvectC\r\n30\r\nXtTrigvectD\r\n20\r\n", "XtTrigvect\r\n400\r\n", {}},
      {"HarmTHDI\r\n3\r\n", "HarmTHD\r\n5\r\n", {}},
      {"harmtrigvectI\r\n1e9 2\r\n", "harmtrigvect\r\n1e9 4\r\n", {}},
      {"RuTrigpegel2\r\n1\r\nRuTrigpegelN\r\n3\r\nRuTrigpegel2N\r\n4\r\n", "RuTrigpegel\r\n2\r\nRuMittfreq\r\n175\r\n", {}},
  };
  for (const Pair &p : pairs) {
    SCOPED_TRACE(p.shorter);
    // A search that stopped at the beginning of a key would take RmsTrigvectMax for RmsTrigvect
    // and read 253 instead of 207, but only with the longer key first. Comparing both orders
    // brings that out.
    TriggerRun longerFirst = run_triggers("\r\n" + p.longer + p.shorter, p.setup);
    TriggerRun shorterFirst = run_triggers("\r\n" + p.shorter + p.longer, p.setup);
    EXPECT_EQ(longerFirst.doc, shorterFirst.doc);
    // Two documents with nothing but the manual trigger would also be equal, so at least one
    // further trigger must have come out of the keys.
    EXPECT_GT(trigger_lines(longerFirst.doc).size(), 1u);
  }
}

}  // namespace
