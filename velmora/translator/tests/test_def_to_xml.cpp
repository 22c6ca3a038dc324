// The translation driver with stand-in builders for the collections and the
// event triggers (one marker element each) and a scripted status answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "link/definition_block.h"
#include "link/link_logs.h"
#include "translator/def_to_xml.h"
#include "translator_fixture.h"
#include "xml/tests/xml_check.h"

namespace {

// The pairs are a vector, not a map, because their order in the text matters to some cases and a
// key must stay where the test put it.
std::string def(const std::vector<std::pair<std::string, std::string>> &entries) {
  std::string text = "[Hardware]\r\n";
  for (const auto &e : entries) text += e.first + "\r\n" + e.second + "\r\n";
  return text;
}

// Fixes the zone to UTC around each test, since MeasStart and MeasEnd are read as local times and
// the expected seconds would otherwise depend on the machine.
class DefToXmlTest : public TranslatorTest {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    const char *tz = std::getenv("TZ");
    // Copied before setenv runs, as that call may invalidate the pointer from getenv.
    if (tz) oldTz_ = tz;
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    // An empty former value and an absent one are different states, so the flag decides between
    // restoring and removing the variable.
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    TranslatorTest::TearDown();
  }
  // The translation wrapped as one document, checked by xmllint.
  std::string list(const std::string &definition) {
    int result = 0;
    std::string out = translate(definition, 1 << 20, &result);
    EXPECT_GT(result, 0);
    // A successful translation returns its length including the terminating NUL, so 0 stays free
    // to mean failure.
    EXPECT_EQ(result, static_cast<int>(out.size()) + 1);
    // The translation is a run of sibling elements and a document needs a single root; the paths
    // in the tests therefore start at /list.
    std::string doc = "<list>" + out + "</list>";
    EXPECT_EQ(xmllint_complaints(doc), "");
    return doc;
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

// Ends at the opening tag of the hardware command, because what follows depends on the
// definition's keys.
const char kBeginning[] =
    "\n"
    "  <description>CorvanP1: Translated *.def settings</description>\n"
    "  <MeasureVersion>1</MeasureVersion>\n"
    "  <command type=\"write_daemon_configuration\">\n"
    "    <description>Disable storage, reset daemon</description>\n"
    "    <flags>\n"
    "      <run>no</run>\n"
    "      <reset>yes</reset>\n"
    "    </flags>\n"
    "  </command>\n"
    "  <command type=\"set_hardware_configuration\">\n";

// Both a missing Messystem and the unsupported value 5 are refused before a single builder runs,
// so no partial collection can appear.
TEST_F(DefToXmlTest, WithoutMeasuringSystemNothingIsTranslated) {
  int result = -1;
  EXPECT_EQ(translate(def({{"nominalFreq", "50"}}), 1 << 20, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(translate(def({{"Messystem", "5"}}), 1 << 20, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(builder_calls().empty());
}

TEST_F(DefToXmlTest, MeasuringSystemAloneGivesTheDefaults) {
  int result = 0;
  std::string out = translate(def({{"Messystem", "0"}}), 1 << 20, &result);
  ASSERT_GT(result, 0);
  // One is taken off sizeof to leave out the literal's terminating NUL, which the output string
  // does not contain.
  EXPECT_EQ(out.compare(0, sizeof kBeginning - 1, kBeginning), 0) << out.substr(0, 600);
  std::string doc = "<list>" + out + "</list>";
  EXPECT_EQ(xmllint_complaints(doc), "");
  const char *order[] = {"description", "MeasureVersion", "write_daemon_configuration", "set_hardware_configuration",
                         "request_configure", "EN", "TSH", "TL", "TD", "TRG", "request_trigger",
                         "write_daemon_configuration"};
  EXPECT_EQ(text(doc, "count(/list/*)"), std::to_string(sizeof order / sizeof order[0]));
  for (size_t i = 0; i < sizeof order / sizeof order[0]; i++) {
    std::string child = "/list/*[" + std::to_string(i + 1) + "]";
    std::string name = text(doc, "name(" + child + ")");
    std::string what = name == "command" ? text(doc, child + "/@type") : name == "marker" ? text(doc, child) : name;
    EXPECT_EQ(what, order[i]) << i;
  }
  EXPECT_EQ(builder_calls(), (std::vector<std::string>{"EN", "TSH", "TL", "TD", "TRG"}));
  EXPECT_EQ(text(doc, "//command[@type='request_configure']/mode"), "4");
  EXPECT_EQ(text(doc, "//command[@type='request_configure']/flag_mask"), "0");
  EXPECT_EQ(text(doc, "//command[@type='request_configure']/frequency"), "0");
  // The board and rate keys are absent here, and the element has to be left out rather than
  // written empty.
  EXPECT_EQ(text(doc, "count(//transient_sample_rate)"), "0");
  // All scales 1 but the computed third current's input, switched off.
  EXPECT_EQ(texts(doc, "//command[@type='set_hardware_configuration']/scales/value"),
            (std::vector<std::string>{"1", "1", "1", "1", "1", "1", "0", "1"}));
  EXPECT_EQ(text(doc, "count(//command[@type='request_trigger']/trigger)"), "16");
  EXPECT_EQ(text(doc, "/list/*[last()]/flags/run"), "yes");
  EXPECT_EQ(text(doc, "count(/list/*[last()]/flags/*)"), "1");
  EXPECT_EQ(text(doc, "count(//begin | //end)"), "0");
}

// Continuous collections are added between TD and TRG. TVS precedes MW even though the second
// definition names RecRmsCont first, so the order is the driver's and not the text's.
TEST_F(DefToXmlTest, ContinuousCollections) {
  list(def({{"Messystem", "0"}, {"RecHarmCont", "1"}}));
  EXPECT_EQ(builder_calls(), (std::vector<std::string>{"EN", "TSH", "TL", "TD", "TVS", "TRG"}));
  // The call record accumulates over translations and must be emptied before the next one is
  // compared.
  builder_calls().clear();
  list(def({{"Messystem", "0"}, {"RecRmsCont", "1"}, {"RecHarmCont", "1"}}));
  EXPECT_EQ(builder_calls(), (std::vector<std::string>{"EN", "TSH", "TL", "TD", "TVS", "MW", "TRG"}));
}

TEST_F(DefToXmlTest, SettingsReachTheirCommands) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    const char *expression;
    const char *expected;
  };
  // Channel keys count from 1 and the ids from 0, so CHSensortype3 lands at id 2. DCcoupling is a
  // bit mask: 129 is 128 + 1, which sets bit 7 and so makes id 7 DC. Percentages become fractions
  // or volts: a VFall of 80 gives 0.8, and a Hysteresis of 1 gives 2.3 from the rated 230.
  // DipThreshold beats VFall in either order, which is why both orders are listed.
  const Case cases[] = {
      {{{"syncron", "0"}, {"SyncMethod2k", "0"}}, "//command[@type='request_configure']/mode", "2"},
      {{{"SyncMethod2k", "0"}}, "//command[@type='request_configure']/mode", "3"},
      {{{"SyncMethod2k", "2"}}, "//command[@type='request_configure']/mode", "5"},
      {{{"SyncMethod2k", "7"}}, "//command[@type='request_configure']/mode", "4"},
      {{{"ApplyFlagging", "1"}}, "//command[@type='request_configure']/flag_mask", "8282112"},
      {{{"nominalFreq", "60"}}, "//command[@type='request_configure']/frequency", "1"},
      {{{"MeasureVersion", "17 trailing words"}}, "/list/MeasureVersion", "17"},
      {{{"DCcoupling", "129"}}, "//coupling/value[@id='7']", "DC"},
      {{{"CHSensortype3", "\"UL3 600V 2.5\""}}, "//probe_types/value[@id='2']", "600V"},
      {{{"CHSensortype3", "\"UL3 600V 2.5\""}}, "//scales/value[@id='2']", "2.5"},
      {{{"CHSensortype3", "\"UL3 600V\""}}, "//scales/value[@id='2']", "1"},
      {{{"VFall", "80"}}, "//trigger[@id='0']/dsi/level", "0.8"},
      {{{"DipThreshold", "85"}, {"VFall", "80"}}, "//trigger[@id='0']/dsi/level", "0.85"},
      {{{"VFall", "80"}, {"DipThreshold", "85"}}, "//trigger[@id='0']/dsi/level", "0.85"},
      {{{"SwellThreshold", "120"}, {"Overvoltage", "115"}}, "//trigger[@id='1']/dsi/level", "1.2"},
      {{{"VInterruption", "5"}, {"ShortVintrlim", "60"}}, "//trigger[@id='2']/dsi/limit", "60"},
      {{{"Hysteresis", "1"}}, "//trigger[@id='0']/dsi/hysteresis", "2.3"},
      {{{"SlidingRef", "1"}}, "//trigger[@id='0']/dsi/rated", "-230"},
      {{{"FullCycle", "0"}}, "//trigger[@id='0']/capability", "2"},
      {{{"FLICKER_HARM_VERKETTET", "1"}, {"nominalVoltage", "400"}}, "//trigger[@id='0']/dsi/rated", "400"},
      {{{"FLICKER_HARM_VERKETTET", "1"}, {"nominalVoltage", "400"}}, "//trigger[@id='3']/level/amount", "43200"},
      {{{"CHSensortype5", "\"IL1 1000A 1\""}}, "//command[@type='request_trigger']/total_ids", "18"},
      {{{"CHSensortype5", "\"IL1 1000A 1\""}}, "//trigger[@id='17']/level/amount", "1.44e+06"},
      {{{"Compute3rdCurrent", "0"}}, "//probe_types/value[@id='6']", ""},
      {{}, "//probe_types/value[@id='6']", "OFF"},
  };
  for (const auto &c : cases) {
    // Messystem goes first in every row because without it nothing is translated and each
    // expression would fail for the wrong reason.
    std::vector<std::pair<std::string, std::string>> keys = {{"Messystem", "0"}};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    std::string definition = def(keys);
    // Going through list means each row is also checked for a well-formed document and a correct
    // returned length.
    EXPECT_EQ(text(list(definition), c.expression), c.expected) << definition;
  }
}

TEST_F(DefToXmlTest, TimeWindow) {
  // What Python's doubles make of the window's ends: the seconds and the
  // fraction times 10^9, rounded down.
  std::string expected = run(
      "python3 -c \"import math\n"
      "for t in (1117627200 - 0.001, 1117713600 + 0.001):\n"
      "    print(int(t), math.floor((t - math.floor(t)) * 1e9))\"");
  // Doubles near 1.1e9 lie about 2.4e-7 apart, so the 0.001 s added at each end cannot be held
  // exactly: the fractions come out as 0.999000072 and 0.000999927. Rounding to neat nanoseconds
  // would break the match.
  EXPECT_EQ(expected, "1117627199 999000072\n1117713600 999927\n");
  std::string doc = list(def({{"Messystem", "0"},
                              {"Zeit_On_Off", "1"},
                              {"MeasStart", "\"2005 6 1 12 0 0\""},
                              {"MeasEnd", "\"2005 6 2 12 0 0\""}}));
  const std::string dsi = "//command[@type='request_trigger']/trigger";
  // Nine of the triggers carry the window, each with the start moved 1 ms earlier and the end 1 ms
  // later: 1117627200 becomes 1117627199 and a fraction.
  EXPECT_EQ(texts(doc, dsi + "/begin/seconds"), std::vector<std::string>(9, "1117627199"));
  EXPECT_EQ(texts(doc, dsi + "/begin/nanoseconds"), std::vector<std::string>(9, "999000072"));
  EXPECT_EQ(texts(doc, dsi + "/end/seconds"), std::vector<std::string>(9, "1117713600"));
  EXPECT_EQ(texts(doc, dsi + "/end/nanoseconds"), std::vector<std::string>(9, "999927"));
  EXPECT_EQ(texts(doc, dsi + "/database/end/nanoseconds"), std::vector<std::string>(9, "999927"));

  // An end before the start drops only the end; the nine begin elements stay, so the measurement
  // is open-ended rather than refused.
  doc = list(def({{"Messystem", "0"},
                  {"Zeit_On_Off", "1"},
                  {"MeasStart", "\"2005 6 2 12 0 0\""},
                  {"MeasEnd", "\"2005 6 1 12 0 0\""}}));
  EXPECT_EQ(text(doc, "count(//end)"), "0");
  EXPECT_EQ(text(doc, "count(//trigger/begin)"), "9");
  // With Zeit_On_Off at 0 both times are ignored although they are valid.
  doc = list(def({{"Messystem", "0"},
                  {"Zeit_On_Off", "0"},
                  {"MeasStart", "\"2005 6 1 12 0 0\""},
                  {"MeasEnd", "\"2005 6 2 12 0 0\""}}));
  EXPECT_EQ(text(doc, "count(//begin | //end)"), "0");
}

TEST_F(DefToXmlTest, TransientBoardFromTheStatus) {
  struct Case {
    const char *board;
    const char *rate;  // empty: no element
  };
  static const Case cases[] = {{"3", "1000000"}, {"2", "500000"}, {"1", "500000"}, {"0", ""}};
  for (const auto &c : cases) {
    // The board is the third number of the B line in the status answer.
    setStatus(std::string("OK Z 2026 12 13 12 0 0\r\nB 1 1 ") + c.board + " 1\r\n");
    std::string doc = list(def({{"Messystem", "0"}, {"Abtastfreq", "1000000"}}));
    EXPECT_EQ(text(doc, "count(//transient_sample_rate)"), *c.rate ? "1" : "0") << c.board;
    EXPECT_EQ(text(doc, "//transient_sample_rate"), c.rate) << c.board;
  }
  // Board 2 turned a request for 1000000 into 500000 above, yet 501000 passes unchanged, so 500000
  // is not a plain upper bound for that board.
  setStatus("OK Z 2026 12 13 12 0 0\r\nB 1 1 2 1\r\n");
  EXPECT_EQ(text(list(def({{"Messystem", "0"}, {"Abtastfreq", "501000"}})), "//transient_sample_rate"), "501000");
}

TEST_F(DefToXmlTest, AStatusThatDoesNotReportTheBoardFailsTheTranslation) {
  // The answers lack a B line, hold a B line that does not parse, report an error, or are empty.
  // None may be taken as "no board", which is a valid report of 0 and would silently leave out the
  // sample rate.
  for (const char *answer : {"OK Z 2026 12 13 12 0 0\r\nT 1\r\n", "OK Z 2026 12 13 12 0 0\r\nB 1 1@1 1\r\n",
                             "NOK No reply", ""}) {
    setStatus(answer);
    builder_calls().clear();
    int result = -1;
    EXPECT_EQ(translate(def({{"Messystem", "0"}}), 1 << 20, &result), "") << answer;
    EXPECT_EQ(result, 0) << answer;
    EXPECT_TRUE(builder_calls().empty());
  }
}

TEST_F(DefToXmlTest, AFailingBuilderStopsTheTranslation) {
  std::string definition = def({{"Messystem", "0"}, {"RecHarmCont", "1"}});
  list(definition);  // a full run first, so the log and the library have their files and buffers
  // Counted after the full run, so that files opened once and kept do not look like a leak in the
  // failing run.
  int descriptors = open_descriptors();
  fail_builder("TRG");
  builder_calls().clear();
  int result = -1;
  EXPECT_EQ(translate(definition, 1 << 20, &result), "");
  EXPECT_EQ(result, 0);
  // TRG is in the record because a builder is noted when called, whether or not it then fails.
  // Output already produced by the earlier builders is discarded, hence the empty text above.
  EXPECT_EQ(builder_calls(), (std::vector<std::string>{"EN", "TSH", "TL", "TD", "TVS", "TRG"}));
  EXPECT_EQ(open_descriptors(), descriptors);
  bool finished = false;
  for (const auto &entry : std::filesystem::directory_iterator(kCollLogDirectory)) {
    std::string content = readFile(entry.path().string());
    // The length test has to come first: on an empty file size() - 2 wraps round, and compare
    // would throw std::out_of_range.
    finished = content.size() > 10 && content.find("#endif") != std::string::npos &&
               content.compare(content.size() - 2, 2, "\n\n") == 0;
  }
  EXPECT_TRUE(finished);

  // EN is the first builder called, so its failure must leave the record at that single name.
  fail_builder("EN");
  builder_calls().clear();
  EXPECT_EQ(translate(definition, 1 << 20, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(builder_calls(), std::vector<std::string>{"EN"});
}

TEST_F(DefToXmlTest, TheProgramsOwnEntriesRefuseUntilBuilt) {
  g_def_builders = kDefBuilders;
  int result = -1;
  EXPECT_EQ(translate(def({{"Messystem", "0"}}), 1 << 20, &result), "");
  EXPECT_EQ(result, 0);
}

TEST_F(DefToXmlTest, CapacityAndTrace) {
  std::string definition = def({{"Messystem", "0"}});
  int full = 0;
  std::string out = translate(definition, 1 << 20, &full);
  ASSERT_GT(full, 0);
  int result = -1;
  // (The writer keeps a few bytes of room beyond the text while it writes.)
  EXPECT_EQ(translate(definition, full + 8, &result), out);
  EXPECT_EQ(result, full);
  // One byte less than the returned length, NUL included, can never hold the text, and the result
  // is an empty text instead of a cut one.
  EXPECT_EQ(translate(definition, full - 1, &result), "");
  EXPECT_EQ(result, 0);
  // A capacity of 0 differs from the other failures: not even a terminating NUL may be written, so
  // the definition comes back unaltered.
  EXPECT_EQ(translate(definition, 0, &result), definition);  // nothing written
  EXPECT_EQ(result, 0);

  EXPECT_EQ(out.find("<?xml"), std::string::npos);
  std::string trace = readFile(kDefTracePath);
  EXPECT_EQ(trace.find("<?xml version=\"1.0\"?>"), 2u);  // behind the empty title line
  // The first character, a line break, is skipped so that the comparison does not depend on how
  // the trace joins its XML declaration to the text.
  EXPECT_NE(trace.find(out.substr(1)), std::string::npos);
}

TEST_F(DefToXmlTest, DefinitionTextsAreEscapedOnce) {
  // The sequence ]]> is included because a bare > is not allowed after ]] in XML character data.
  std::string definition = def({{"Messystem", "0"}, {"CHSensortype1", "\"UL1 a<&>]]>b 1\""}});
  std::string doc = list(definition);
  // XPath returns the text with one level of escaping removed, so the original characters appear
  // only if they were escaped exactly once.
  EXPECT_EQ(text(doc, "//probe_types/value[@id='0']"), "a<&>]]>b");

  // The definition block of a set_measurement around the translation.
  std::string path = file("escape.def");
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(definition.data(), 1, definition.size(), f);
  std::fclose(f);
  // The translator is bound for this one call and unbound right after it, as the binding outlives
  // the test body and would otherwise reach later tests.
  DefinitionBlock_BindTranslator(cv1_def_to_xml);
  std::vector<char> buffer(1 << 20);
  // The size goes in as the buffer's capacity and comes back as the length of the block, which is
  // why the string below is built from it.
  int size = static_cast<int>(buffer.size());
  EXPECT_EQ(prepare_set_change_measurement_xml(path.c_str(), buffer.data(), &size), 1);
  DefinitionBlock_BindTranslator(nullptr);
  std::string block(buffer.data(), static_cast<size_t>(size));
  EXPECT_EQ(xmllint_complaints("<data>" + block + "</data>"), "");
  // Escaping twice would give &amp;lt; here, and the search for the singly escaped form would
  // fail.
  EXPECT_NE(block.find("a&lt;&amp;&gt;]]&gt;b"), std::string::npos);
}

// The limit lies between 49 and 50 characters. A longer word fails the whole translation instead
// of being shortened, since a cut version would pass for a different one.
TEST_F(DefToXmlTest, OverlongVersionWordIsRefused) {
  int result = -1;
  EXPECT_EQ(translate(def({{"Messystem", "0"}, {"MeasureVersion", std::string(50, 'v')}}), 1 << 20, &result), "");
  EXPECT_EQ(result, 0);
  std::string doc = list(def({{"Messystem", "0"}, {"MeasureVersion", std::string(49, 'v')}}));
  EXPECT_EQ(text(doc, "/list/MeasureVersion"), std::string(49, 'v'));
}

}  // namespace
