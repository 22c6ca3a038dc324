// The event collections declared into a trigger's action (oscilloscope,
// signalling, fast transients): the rows they log against the static
// tables, and the capabilities and captures read back from the rendered
// document with xmllint; figures from the keys' closed forms, float
// patterns from Python's struct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addition_fault.h"
#include "collection_fixture.h"
#include "translator/def_collection.h"
#include "translator/def_collections.h"
#include "translator/def_entity_tables.h"
#include "translator_fixture.h"
#include "xml/tests/xml_check.h"

namespace {

// The three builders share this signature, so one loop can run them all. The last argument is the
// definition text from which a builder reads its keys.
typedef int (*ActionBuilder)(kxp_form_node *, const ic_table *, const char *);

// Writes each key and its value on lines of their own, without an equals sign: {"XtPostTrig",
// "205"} becomes the section header, then XtPostTrig, then 205, each ended by CR LF. An empty list
// gives the bare section.
std::string definition(std::initializer_list<std::pair<const char *, const char *>> keys) {
  std::string text = "\r\n[Definition]\r\n";
  for (const auto &k : keys) text += std::string(k.first) + "\r\n" + k.second + "\r\n";
  return text;
}

const char kAction[] = "/list/action";
// Finds a capability by the entity number in its database element, not by its id. The ids run
// without gaps while entity numbers can skip: the signalling collection on system 0 has 11
// capabilities, yet its entities reach 14.
std::string entity(int number) {
  return std::string(kAction) + "/capability[database/entity='" + std::to_string(number) + "']";
}

void time_window(ic_table *t) {
  // A quarter second is exact in binary, so the nanoseconds can be compared as exactly 250000000
  // with no rounding error.
  t->meas_start = 1700000000.25;
  t->meas_end = 1700086400;
}

class ActionCollectionTest : public CollectionTest {
 protected:
  void TearDown() override {
    // Cleared before the base teardown, so a refusal armed by a test cannot hit additions made
    // there or in a later test.
    clear_addition_fault();
    CollectionTest::TearDown();
  }
  // Builds into an action element of a fresh root; the logged rows are this
  // build's only.
  std::string build(ActionBuilder builder, int system, const std::string &text = "", int line_to_line = 0,
                    bool window = false) {
    g_rows.clear();
    return build_with([&](kxp_form_node *action, const ic_table *table) { return builder(action, table, text.c_str()); },
                      system, line_to_line, true, window ? time_window : nullptr);
  }
  void expect_tagged_rows_equal(const char *tag, const DefEntity *table, int count) {
    for (const LoggedRow &r : g_rows) EXPECT_EQ(r.tag, tag);
    expect_rows_equal(table, count);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const LoggedRow &r : g_rows) out.push_back(r.name);
    return out;
  }
  // at() throws when too few rows were logged, which fails the test instead of reading past the
  // end.
  const LoggedRow &row(size_t i) const { return g_rows.at(i); }
};

// Rows and capabilities are counted apart. The static table of count rows is logged whole on
// either system, while capabilities tells how many of them are declared; it is indexed by the
// system number, so only 0 and 1 may be used.
struct Collection {
  const char *tag;
  ActionBuilder builder;
  const DefEntity *table;
  int count;
  const char *description;
  int capabilities[2];  // on systems 0 and 1
};
const Collection kCollections[] = {
    {"TRG", cv1_def_add_trg_TRG, entities_TRG, entities_TRG_count, "TRG (oscilloscope) capabilities", {8, 8}},
    {"RND", cv1_def_add_trg_RND, entities_RND, entities_RND_count, "triggered RND (signalling) capabilities", {11, 8}},
    {"TN", cv1_def_add_trg_TN, entities_TN, entities_TN_count, "TN (fast transient) capabilities", {4, 4}},
};

TEST_F(ActionCollectionTest, LogTheirStaticTablesAndDeclareDenselyIntoTheAction) {
  for (const Collection &c : kCollections) {
    for (int system : {0, 1}) {
      SCOPED_TRACE(std::string(c.tag) + " system " + std::to_string(system));
      std::string doc = build(c.builder, system);
      ASSERT_EQ(result_, 0);
      expect_tagged_rows_equal(c.tag, c.table, c.count);
      const int n = c.capabilities[system];
      // The self::description test makes this empty when the first child is something else, so it
      // checks the position as well as the wording.
      EXPECT_EQ(text(doc, "string(" + std::string(kAction) + "/*[1][self::description])"), c.description);
      EXPECT_EQ(text(doc, "count(" + std::string(kAction) + "/*)"), std::to_string(n + 1));
      EXPECT_EQ(text(doc, "count(" + std::string(kAction) + "/capability/database[collection='" + c.tag + "'])"),
                std::to_string(n));
      // Each id from 0 to n - 1 must occur exactly once. With the child count of n + 1 above,
      // which includes the description, that leaves no room for gaps, duplicates or further
      // elements.
      for (int id = 0; id < n; id++)
        EXPECT_EQ(text(doc, "count(" + std::string(kAction) + "/capability[@id='" + std::to_string(id) + "'])"),
                  "1")
            << id;
      EXPECT_EQ(text(doc, "count(//total_ids|//command|//begin|//end)"), "0");
    }
  }
  // These are the rows of the last build in the loops, TN on system 1, so the check depends on TN
  // staying last in kCollections.
  EXPECT_EQ(names(), (std::vector<std::string>{"System 1, U1 TRANSIENTS", "System 1, U2 TRANSIENTS",
                                                "System 1, U3 TRANSIENTS", "System 1, Un TRANSIENTS"}));
}

TEST_F(ActionCollectionTest, LineToLineFlagChangesNothing) {
  for (const Collection &c : kCollections) {
    for (int system : {0, 1}) {
      SCOPED_TRACE(std::string(c.tag) + " system " + std::to_string(system));
      std::string phase = build(c.builder, system, "", 0);
      // Copied now, because the next build clears the logged rows.
      std::vector<std::string> phase_names = names();
      std::string line = build(c.builder, system, "", 1);
      EXPECT_EQ(line, phase);
      EXPECT_EQ(names(), phase_names);
    }
  }
}

TEST_F(ActionCollectionTest, TimeWindowGoesIntoEveryDatabase) {
  for (const Collection &c : kCollections) {
    SCOPED_TRACE(c.tag);
    std::string doc = build(c.builder, 1, "", 0, true);
    ASSERT_EQ(result_, 0);
    const std::string dbs = std::string(kAction) + "/capability/database";
    // Comparing against a vector of the full capability count also catches a database that lacks
    // the window.
    EXPECT_EQ(texts(doc, dbs + "/begin/seconds"), std::vector<std::string>(c.capabilities[1], "1700000000"));
    EXPECT_EQ(texts(doc, dbs + "/begin/nanoseconds"), std::vector<std::string>(c.capabilities[1], "250000000"));
    EXPECT_EQ(texts(doc, dbs + "/end/seconds"), std::vector<std::string>(c.capabilities[1], "1700086400"));
  }
}

TEST_F(ActionCollectionTest, OscilloscopeSamplesAndCapture) {
  std::string doc = build(cv1_def_add_trg_TRG, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"System 1, U1 SAMPLES", "System 1, U2 SAMPLES", "System 1, U3 SAMPLES",
                                                "System 1, Un SAMPLES", "System 2, U4/I1 SAMPLES",
                                                "System 2, U5/I2 SAMPLES", "System 2, U6/I3 SAMPLES",
                                                "System 2, Un/In SAMPLES"}));
  // The second group starts at channel 7; channels 4 to 6 are not recorded on either system.
  const std::vector<std::string> channels = {"0", "1", "2", "3", "7", "8", "9", "10"};
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/channel"), channels);
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/type"), std::vector<std::string>(8, "0"));
  EXPECT_EQ(text(doc, "count(//subindex|//flags|//free)"), "0");
  // No keys: 2048 samples after the trigger and 206 (205 + the trigger's
  // own) before it; the ring holds at least 40 s at 10240 per second.
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/size/samples"), std::vector<std::string>(8, "409600"));
  EXPECT_EQ(text(doc, "string(" + entity(5) + "/database/pretrigger/seconds)"), "0");
  // 206 samples at 10240 per second last 0.0201171875 s, or 20117187.5 ns; the half nanosecond is
  // dropped, not rounded up.
  EXPECT_EQ(text(doc, "string(" + entity(5) + "/database/pretrigger/nanoseconds)"), "20117187");
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/database/posttrigger/samples"),
            std::vector<std::string>(8, "2048"));
  EXPECT_EQ(text(doc, "count(//posttrigger/seconds)"), "0");
  EXPECT_EQ(texts(build(cv1_def_add_trg_TRG, 1), std::string(kAction) + "/capability/channel"), channels);

  struct Case {
    std::string text;
    const char *ring, *pre_seconds, *pre_nanoseconds, *post_samples;
  };
  // The ring is pointstodisc plus an eighth of it in whole numbers, raised to 409600 if smaller.
  // 364089 / 8 gives 45511, and the sum is 409600; 364090 gives the same eighth, so the sum is
  // 409601. The time before the trigger is (XtPostTrig + 1) / 10240 s: 10239 gives exactly 1 s,
  // and -1 gives zero samples, for which the element is left out.
  const Case cases[] = {
      // The editor's 205 points before the trigger: as the defaults.
      {definition({{"XtPostTrig", "205"}}), "409600", "0", "20117187", "2048"},
      // 364089 + 364089 / 8 is 40 s exactly: not raised; one more is above.
      {definition({{"pointstodisc", "364089"}}), "409600", "0", "20117187", "364089"},
      {definition({{"pointstodisc", "364090"}}), "409601", "0", "20117187", "364090"},
      // 10239 points before the trigger make one second with the trigger's.
      {definition({{"XtPostTrig", "10239"}, {"pointstodisc", "4096"}}), "409600", "1", "0", "4096"},
      // -1: the recording starts at the trigger.
      {definition({{"XtPostTrig", "-1"}}), "409600", "", "", "2048"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string d = build(cv1_def_add_trg_TRG, 1, c.text);
    EXPECT_EQ(text(d, "string(" + entity(8) + "/size/samples)"), c.ring);
    EXPECT_EQ(text(d, "string(" + entity(8) + "/database/pretrigger/seconds)"), c.pre_seconds);
    EXPECT_EQ(text(d, "string(" + entity(8) + "/database/pretrigger/nanoseconds)"), c.pre_nanoseconds);
    EXPECT_EQ(text(d, "string(" + entity(8) + "/database/posttrigger/samples)"), c.post_samples);
    // string() gives "" for a missing element and for an empty one alike, so the count is needed
    // to show that pretrigger is really absent.
    EXPECT_EQ(text(d, "count(//database/pretrigger)"), *c.pre_seconds ? "8" : "0");
  }
}

TEST_F(ActionCollectionTest, TransientRecordsOnTheFourSystem1Inputs) {
  for (int system : {0, 1}) {
    std::string doc = build(cv1_def_add_trg_TN, system);
    EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/channel"),
              (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/type"), std::vector<std::string>(4, "50"));
    EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/size/samples"), std::vector<std::string>(4, "2048"));
    EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/database/posttrigger/samples"),
              std::vector<std::string>(4, "2048"));
    EXPECT_EQ(text(doc, "count(//pretrigger|//subindex|//max_samples)"), "0");
  }
  // Ring and capture both take NrofTrans as it stands: 4096 stays 4096, with no eighth added as
  // for the oscilloscope.
  std::string doc = build(cv1_def_add_trg_TN, 1, definition({{"NrofTrans", "4096"}}));
  EXPECT_EQ(texts(doc, "//size/samples"), std::vector<std::string>(4, "4096"));
  EXPECT_EQ(texts(doc, "//posttrigger/samples"), std::vector<std::string>(4, "4096"));
  // No samples: no capture either.
  doc = build(cv1_def_add_trg_TN, 1, definition({{"NrofTrans", "0"}}));
  // Zero records is a valid setting: the build succeeds and only the size and capture contents are
  // left out.
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(text(doc, "count(//size/*|//pretrigger|//posttrigger)"), "0");
}

TEST_F(ActionCollectionTest, SignallingValuesAtTheirInterval) {
  std::string doc = build(cv1_def_add_trg_RND, 0);
  ASSERT_EQ(result_, 0);
  EXPECT_EQ(row(0).name, "System 1, U1 SIGNAL RMS");
  EXPECT_EQ(row(5).name, "System 2, U5/I2 SIGNAL RMS");
  EXPECT_EQ(row(10).name, "System P3 SIGNAL POWER");
  EXPECT_EQ(row(12).name, "System 1, Un SIGNAL RMS");
  EXPECT_EQ(row(13).name, "System 2, Un/In SIGNAL RMS");
  // Voltages 0-2, the second block's currents 7-9, the neutrals 3 and 10;
  // the power of a phase pairs its voltage with its current.
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/channel"),
            (std::vector<std::string>{"0", "7", "0", "1", "8", "1", "2", "9", "2", "3", "10"}));
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability/type"),
            (std::vector<std::string>{"106", "106", "135", "106", "106", "135", "106", "106", "135", "106", "106"}));
  // The frequency travels as the bits of a 32-bit float read as an integer. 183 is 1.4296875 *
  // 2^7, so the exponent field is 134: 134 * 2^23 + 0.4296875 * 2^23 = 1127677952. The fixed
  // figure guards the helper that the later comparisons rely on.
  const std::string f183 = float_pattern(183.0);
  ASSERT_EQ(f183, "1127677952");
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability[type='106']/subindex/value[@id='0']"),
            std::vector<std::string>(8, f183));
  // A power capability names its voltage in channel and its current in subindex value 0, which
  // moves the frequency pattern to value 1. Phase 1 thus has channel 0 with current 7.
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability[type='135']/subindex/value[@id='0']"),
            (std::vector<std::string>{"7", "8", "9"}));
  EXPECT_EQ(texts(doc, std::string(kAction) + "/capability[type='135']/subindex/value[@id='1']"),
            std::vector<std::string>(3, f183));
  EXPECT_EQ(text(doc, "count(//capability[type='106']/subindex/value[@id='1'])"), "0");
  // max_samples on the first entity only.
  EXPECT_EQ(texts(doc, "//database[max_samples]/entity"), std::vector<std::string>{"1"});

  build(cv1_def_add_trg_RND, 1);
  EXPECT_EQ(row(1).name, "System 2, U4/I1 SIGNAL RMS");

  // 3 s: 100 records, 10 before the trigger; 0.2 s when the interval says so.
  // Ring: 100 + 100/8, at least 30 s; max_samples 100 + 100/4 within 10 and
  // 1200 (3 s) or 1500 (0.2 s).
  struct Case {
    std::string text;
    const char *rms, *power, *ring, *most, *pre_s, *pre_ns, *post_s, *post_ns;
  };
  // The time before the trigger is (records before + 1) * interval: 11 * 3 = 33 s, or 11 * 0.2 =
  // 2.2 s. The time after it is (records - records before) * interval: 90 * 3 = 270 s. For 2000
  // records, 2000 + 500 is cut to 1200 or 1500. For 4 records, (4 - 10) * 3 gives -18, and ring
  // and max_samples rise to 10. In the last case the 2k keys win over NrofRund: 40 + 5 = 45 in the
  // ring, 6 * 3 = 18 s before and 35 * 3 = 105 s after.
  const Case cases[] = {
      {"", "106", "135", "112", "125", "33", "", "270", ""},
      {definition({{"RundInterval2k", "0.2"}}), "49", "134", "150", "125", "2", "200000000", "18", ""},
      // First-generation interval: 40 periods of 200 Hz.
      {definition({{"RundInterval", "40"}, {"RuMittfreq", "200"}}), "49", "134", "150", "125", "2", "200000000",
       "18", ""},
      // RundInterval alone finds no interval.
      {definition({{"RundInterval", "40"}}), "106", "135", "112", "125", "33", "", "270", ""},
      {definition({{"NrofRund", "2000"}}), "106", "135", "2250", "1200", "33", "", "5970", ""},
      {definition({{"NrofRund", "2000"}, {"RundInterval2k", "0.2"}}), "49", "134", "2250", "1500", "2",
       "200000000", "398", ""},
      // Fewer records than before the trigger: taken as written.
      {definition({{"NrofRund", "4"}}), "106", "135", "10", "10", "33", "", "-18", ""},
      {definition({{"NrofRund", "4"}, {"NrofRund2k", "40"}, {"RundPTrig2k", "5"}}), "106", "135", "45", "50",
       "18", "", "105", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string d = build(cv1_def_add_trg_RND, 0, c.text);
    ASSERT_EQ(result_, 0);
    EXPECT_EQ(text(d, "string(" + entity(1) + "/type)"), c.rms);
    // The interval selects both type codes together: 106 with 135 at 3 s, 49 with 134 at 0.2 s.
    EXPECT_EQ(text(d, "string(" + entity(3) + "/type)"), c.power);
    EXPECT_EQ(texts(d, "//capability/size/samples"), std::vector<std::string>(11, c.ring));
    EXPECT_EQ(text(d, "string(" + entity(1) + "/database/max_samples)"), c.most);
    // Entity 14 is read here because the capture must be present beyond the first entity, unlike
    // max_samples.
    const std::string db = entity(14) + "/database";
    EXPECT_EQ(text(d, "string(" + db + "/pretrigger/seconds)"), c.pre_s);
    // An empty pre_ns in the table stands for whole seconds, which the document writes as "0".
    EXPECT_EQ(text(d, "string(" + db + "/pretrigger/nanoseconds)"), *c.pre_ns ? c.pre_ns : "0");
    EXPECT_EQ(text(d, "string(" + db + "/posttrigger/seconds)"), c.post_s);
    EXPECT_EQ(text(d, "string(" + db + "/posttrigger/nanoseconds)"), *c.post_s ? "0" : "");
  }
  std::string tuned = build(cv1_def_add_trg_RND, 0, definition({{"RuMittfreq", "216.67"}}));
  // A frequency that is not a whole number must reach the pattern with its fraction, so RuMittfreq
  // cannot be read as an integer.
  EXPECT_EQ(text(tuned, "string(" + entity(13) + "/subindex/value)"), float_pattern(216.67));
}

TEST_F(ActionCollectionTest, FailuresStopAtTheFailedElement) {
  for (const Collection &c : kCollections) {
    SCOPED_TRACE(c.tag);
    // The builder is called directly here, without build(), so the table and the row log have to
    // be reset by hand.
    reset_ic_table(&table_);
    g_rows.clear();
    EXPECT_EQ(c.builder(nullptr, &table_, ""), -1);
    EXPECT_TRUE(g_rows.empty());
    // The description refused: nothing declared.
    std::string doc = build_with(
        [&](kxp_form_node *action, const ic_table *table) {
          // Armed inside the callback, when the action element already exists, so the refusal hits
          // the builder's own first addition and not those of the fixture.
          refuse_addition_after_row(0);
          return c.builder(action, table, "");
        },
        1, 0, true);
    EXPECT_EQ(result_, -1);
    EXPECT_TRUE(g_rows.empty());
    EXPECT_EQ(text(doc, "count(//action/*)"), "0");
  }
  // The capability of entity 3 refused: rows 1-3, entities 1 and 2 declared.
  std::string doc = build_with(
      [](kxp_form_node *action, const ic_table *table) {
        // A row is logged before its capability is added. Refusing the addition after row 3
        // therefore leaves three rows but only two capabilities.
        refuse_addition_after_row(3);
        return cv1_def_add_trg_TRG(action, table, "");
      },
      1, 0, true);
  EXPECT_EQ(result_, -1);
  EXPECT_EQ(g_rows.size(), 3u);
  // What was added before the failure stays in the tree; a caller that gets -1 holds a partly
  // filled action.
  EXPECT_EQ(texts(doc, "//capability/database/entity"), (std::vector<std::string>{"1", "2"}));
  // A window beyond what the recorder's 32-bit seconds hold: refused before
  // anything is added.
  doc = build(cv1_def_add_trg_RND, 0, definition({{"NrofRund", "2147483647"}}));
  EXPECT_EQ(result_, -1);
  EXPECT_TRUE(g_rows.empty());
  EXPECT_EQ(text(doc, "count(//action/*)"), "0");
}

}  // namespace
