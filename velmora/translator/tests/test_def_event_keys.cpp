// The triggered collections' event keys and the time one event's records
// span: figures from the keys' own arithmetic (records x interval).
#include <gtest/gtest.h>

#include <string>

#include "translator/def_event_keys.h"

namespace {

// A definition text from "key value" pairs, one key line and one value line
// each, as the editors write them.
std::string definitionText(std::initializer_list<std::pair<const char *, const char *>> keys) {
  // With no pairs the text is just a blank line and the section header, which is how the cases
  // below ask for a builder's defaults.
  std::string text = "\r\n[Definition]\r\n";
  // Pairs keep the order given, so a case can place an older key ahead of the newer one that is
  // expected to replace it.
  for (const auto &k : keys) text += std::string(k.first) + "\r\n" + k.second + "\r\n";
  return text;
}

TEST(Spans, FollowEachBuildersKeysAndDefaults) {
  // The four span functions share this signature, so one table can mix the builders and each row
  // names the one it calls.
  typedef double (*Span)(const char *);
  struct Case {
    const char *what;
    Span span;
    std::string text;
    double seconds;
  };
  // Most figures are a record count times an interval: MeanInterval 64 means 0.01 s, and 1000 such
  // records span 10 s. The first-generation RND quotient only selects an interval: 600 / 200 gives
  // 3 s, but 20 / 200 is 0.1 and the expected 10 s over 50 records still means 0.2 s each. A
  // negative or zero count must give 0, not a negative span.
  const Case cases[] = {
      {"TVS, no keys: 500 x 3 s", def_span_TVS, definitionText({}), 1500.0},
      {"MW, no keys: 500 x 0.2 s", def_span_MW, definitionText({}), 100.0},
      {"RND, no keys: 100 x 3 s", def_span_RND, definitionText({}), 300.0},
      {"TRG, no keys: 2048 / 10240", def_span_TRG, definitionText({}), 0.2},
      {"TVS, NrOfHarm2k 5 at 3 s", def_span_TVS, definitionText({{"NrOfHarm2k", "5"}}), 15.0},
      {"TVS, NrOfHarm2k replaces NrOfTvs", def_span_TVS, definitionText({{"NrOfTvs", "8"}, {"NrOfHarm2k", "5"}}), 15.0},
      {"TVS, NrOfTvs alone", def_span_TVS, definitionText({{"NrOfTvs", "8"}}), 24.0},
      {"TVS, 0.2 s interval", def_span_TVS, definitionText({{"HarmInterval2k", "0.2"}, {"NrOfHarm2k", "100"}}), 20.0},
      {"MW, 3 s means", def_span_MW, definitionText({{"MeanInterval", "19200"}, {"NrOfMeans", "10"}}), 30.0},
      {"MW, half cycles", def_span_MW, definitionText({{"MeanInterval", "64"}, {"NrOfMeans", "1000"}}), 10.0},
      {"RND, NrofRund2k 300 at 0.2 s", def_span_RND, definitionText({{"NrofRund2k", "300"}, {"RundInterval2k", "0.2"}}),
       60.0},
      {"RND, a lone NrOfRund2k is no key of it", def_span_RND, definitionText({{"NrOfRund2k", "300"}}), 300.0},
      {"RND, NrofRund2k replaces NrofRund", def_span_RND, definitionText({{"NrofRund", "7"}, {"NrofRund2k", "20"}}),
       60.0},
      {"RND, first-generation interval 600 / 200 Hz", def_span_RND,
       definitionText({{"RundInterval", "600"}, {"RuMittfreq", "200"}, {"NrofRund", "50"}}), 150.0},
      {"RND, first-generation interval 20 / 200 Hz", def_span_RND,
       definitionText({{"RundInterval", "20"}, {"RuMittfreq", "200"}, {"NrofRund", "50"}}), 10.0},
      {"TRG, pointstodisc 10240", def_span_TRG, definitionText({{"pointstodisc", "10240"}}), 1.0},
      {"TVS, a negative count spans nothing", def_span_TVS, definitionText({{"NrOfTvs", "-5"}}), 0.0},
      {"TRG, no samples span nothing", def_span_TRG, definitionText({{"pointstodisc", "0"}}), 0.0},
  };
  // The tolerance is needed because 0.2 has no exact binary form, so products with it may differ
  // in the last bits.
  for (const Case &c : cases) EXPECT_NEAR(c.span(c.text.c_str()), c.seconds, 1e-9) << c.what;
}

// Where both generations of a key are present the 2k one decides, as with 7 and 3 giving 3. A
// negative position is a legal value and must come through as it stands: -1 stays -1 for TRG.
TEST(Spans, TriggerPositionsCountRecordsBeforeTheTrigger) {
  struct Case {
    const char *what;
    DefEventKeys (*read)(const char *);
    std::string text;
    int position;
  };
  const Case cases[] = {
      {"TVS default", def_event_keys_TVS, definitionText({}), 50},
      {"TVS first generation", def_event_keys_TVS, definitionText({{"HarmPostTrig", "7"}}), 7},
      {"TVS 2k wins", def_event_keys_TVS, definitionText({{"HarmPostTrig", "7"}, {"HarmPostTrig2k", "3"}}), 3},
      {"MW default", def_event_keys_MW, definitionText({}), 50},
      {"MW", def_event_keys_MW, definitionText({{"RmsPostTrig", "10"}}), 10},
      {"RND default", def_event_keys_RND, definitionText({}), 10},
      {"RND 2k wins", def_event_keys_RND, definitionText({{"RundPTrig", "4"}, {"RundPTrig2k", "6"}}), 6},
      {"TRG default", def_event_keys_TRG, definitionText({}), 205},
      {"TRG", def_event_keys_TRG, definitionText({{"XtPostTrig", "-1"}}), -1},
  };
  // Positions are whole record counts, so unlike the spans they are compared exactly.
  for (const Case &c : cases) EXPECT_EQ(c.read(c.text.c_str()).position, c.position) << c.what;
}

}  // namespace
