// The CPU-load estimate over fixture definitions (entries set over the
// template's all-off defaults), one table.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "definition/cpu_load.h"
#include "definition/def_registry.h"
#include "definition_fixture.h"

namespace {

// A threshold with this value counts as off; the table's first case has nothing else and expects
// the bare 40.
const char *kOff = "1000000000.000000";

// The keys the estimate reads, all off, with the given changes.
std::vector<std::pair<std::string, std::vector<std::string>>> definition(
    const std::map<std::string, std::vector<std::string>> &changes, const std::vector<std::string> &without = {}) {
  // The vector lengths matter to the sums: the three RmsTrigvect entries of 12 and the three
  // deltaRmsTrigvect entries of 6 make the 54 thresholds of the second test.
  std::vector<std::pair<std::string, std::vector<std::string>>> entries = {
      {"RmsTrigvect", std::vector<std::string>(12, kOff)},
      {"RmsTrigvectMax", std::vector<std::string>(12, kOff)},
      {"RmsTrigvectdU", std::vector<std::string>(12, kOff)},
      {"deltaRmsTrigvectMin", std::vector<std::string>(6, kOff)},
      {"deltaRmsTrigvectMax", std::vector<std::string>(6, kOff)},
      {"deltaRmsTrigvectDelta", std::vector<std::string>(6, kOff)},
      {"MeanInterval", {"1"}},
      {"XtTrigvect", std::vector<std::string>(8, kOff)},
      {"XtTrigvectA", std::vector<std::string>(8, kOff)},
      {"XtTrigvectB", std::vector<std::string>(8, kOff)},
      {"XtTrigvectC", std::vector<std::string>(8, kOff)},
      {"XtTrigvectD", std::vector<std::string>(8, kOff)},
      {"deltaXtdelta", std::vector<std::string>(6, kOff)},
      {"deltaXtpeak", std::vector<std::string>(6, kOff)},
      {"TimeTrgPeriod", {kOff}},
      {"RundInterval2k", {"0"}},
      {"HarmInterval2k", {"0"}},
  };
  for (const char *s : {"HarmTrigXtOrNot", "RmsTrigXtOrNot", "XtTrigXtOrNot", "RndTrigXtOrNot", "TransTrigXtOrNot",
                        "TimeTrigXtOrNot", "RmsTrigRmsOrNot", "XtTrigRmsOrNot", "TransTrigMwOrNot", "TimeTrigMwOrNot",
                        "RecRmsCont", "RndTrigRndOrNot", "TimeTrigRndOrNot", "HarmTrigTvsOrNot", "TimeTrigTvsOrNot",
                        "RecHarmCont"})
    entries.push_back({s, {"0"}});
  // A change replaces the entry's whole value list, so it can also shorten it. A key that is not
  // among the entries is ignored without a message, and a misspelt one leaves the case at its
  // defaults.
  for (auto &e : entries) {
    auto c = changes.find(e.first);
    if (c != changes.end()) e.second = c->second;
  }
  // Removal comes after the changes and wins over them; a removed key is missing altogether, which
  // is a different case from one set to off.
  std::vector<std::pair<std::string, std::vector<std::string>>> kept;
  for (auto &e : entries)
    if (std::find(without.begin(), without.end(), e.first) == without.end()) kept.push_back(e);
  return kept;
}

// The active values come first: active(8, 1) is one 100.0 followed by seven off values.
// activeCount must not exceed total, as the loop writes without a check.
std::vector<std::string> active(int total, int activeCount, const char *value = "100.0") {
  std::vector<std::string> v(static_cast<size_t>(total), kOff);
  for (int i = 0; i < activeCount; i++) v[static_cast<size_t>(i)] = value;
  return v;
}

}  // namespace

TEST_F(DefinitionTest, CpuLoadTable) {
  struct Case {
    const char *name;
    std::map<std::string, std::vector<std::string>> changes;
    std::vector<std::string> without;
    int expected;
  };
  // Neighbouring rows differ in little, so a wrong result points to its cause. TimeTrigXtOrNot
  // adds nothing while TimeTrgPeriod is off or missing, but 21 with a period of 600 (61 against
  // 40). The value 99999997952 lies above kOff and must count as off too.
  const Case cases[] = {
      {"everything off", {}, {}, 40},
      {"all RmsTrigvect, 600", {{"RmsTrigvect", active(12, 12)}, {"MeanInterval", {"600"}}}, {}, 41},
      {"all RmsTrigvect, 6000", {{"RmsTrigvect", active(12, 12)}, {"MeanInterval", {"6000"}}}, {}, 40},
      {"one channel of XtTrigvectA", {{"XtTrigvectA", active(8, 1)}}, {}, 43},
      {"TransTrigXtOrNot alone", {{"TransTrigXtOrNot", {"1"}}}, {}, 46},
      {"TimeTrigXtOrNot, period off", {{"TimeTrigXtOrNot", {"1"}}}, {}, 40},
      {"TimeTrigXtOrNot, period 600", {{"TimeTrigXtOrNot", {"1"}}, {"TimeTrgPeriod", {"600"}}}, {}, 61},
      {"worked example",
       {{"RecRmsCont", {"1"}}, {"RecHarmCont", {"1"}}, {"MeanInterval", {"600"}}, {"HarmInterval2k", {"3"}}},
       {},
       46},
      {"threshold stored off by the panels", {{"RmsTrigvect", active(12, 12, "99999997952.000000")}}, {}, 40},
      {"no TimeTrgPeriod in the definition", {{"TimeTrigXtOrNot", {"1"}}}, {"TimeTrgPeriod"}, 40},
      {"short vector counts the rest as off", {{"XtTrigvectA", {"5.0"}}, {"XtTrigvectB", {"6.0"}}}, {}, 45},
  };
  for (const auto &c : cases) {
    // Installing replaces buffer 0 whole, so nothing of one case reaches the next and their order
    // is free.
    install(0, definition(c.changes, c.without));
    EXPECT_EQ(check_cv2_cpu(0), c.expected) << c.name;
  }
  // Only buffer 0 was filled in this test; the call with 1 must answer -1 and not an estimate.
  EXPECT_EQ(check_cv2_cpu(1), -1);
}

TEST_F(DefinitionTest, CpuLoadAccumulatesIn32BitSteps) {
  // All 54 RMS thresholds with "MeanInterval" 500 (no halving).
  install(0, definition({{"RmsTrigvect", active(12, 12)},
                         {"RmsTrigvectMax", active(12, 12)},
                         {"RmsTrigvectdU", active(12, 12)},
                         {"deltaRmsTrigvectMin", active(6, 6)},
                         {"deltaRmsTrigvectMax", active(6, 6)},
                         {"deltaRmsTrigvectDelta", active(6, 6)},
                         {"MeanInterval", {"500"}}}));
  // The exact sum would be 54 * 0.2 = 10.8, but adding in float steps ends at 10.799994. With the
  // 40 of an all-off definition that is 50.799994, and the expected 50 shows that the fraction is
  // dropped, where rounding would give 51.
  std::string expected = run_python("../../definition/tests/cpu_load_check.py", "54 500");
  EXPECT_EQ(expected, "10.799994\n50\n");
  // Compares with the script's second line only. Without any output find gives npos, which plus 1
  // wraps to 0, so the literal comparison above is what reports a script that did not run.
  EXPECT_EQ(std::to_string(check_cv2_cpu(0)) + "\n", expected.substr(expected.find('\n') + 1));
}
