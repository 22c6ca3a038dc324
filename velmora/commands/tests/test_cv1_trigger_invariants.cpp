// The event triggers of a definition that sets every family and links every
// collection, on all five measuring systems: ids are positions, compound
// operands name earlier event triggers, every entity decodes into a channel
// key and event code that fit the trigger; and an addition that fails
// anywhere fails the whole translation with nothing added after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/cv1_bindings.h"
#include "commands/cv1_measurement_commands.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "link/link_logs.h"
#include "translator/def_to_xml.h"
#include "trigger_check.h"
#include "xml/tests/xml_check.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

std::vector<int> numbers(const Lines &lines) {
  std::vector<int> out;
  for (const std::string &l : lines) out.push_back(std::stoi(l));
  return out;
}

// The channel a channel key names, by the measuring system's channel bases
// (voltages from 0, line voltages from 4, the second group from 7, system
// 2's line voltages from 11 where it exists).
int channel_of_key(int key, int system) {
  const bool two = system == 1 || system == 3;
  if (key >= 1 && key <= 4) return key - 1;
  if (key >= 5 && key <= 8) return 7 + key - 5;
  if (key >= 9 && key <= 11) return key - 9;  // a phase power names its voltage
  if (key == 12) return 99;
  if (key >= 27 && key <= 29) return 4 + key - 27;
  if (key >= 30 && key <= 32) return two ? 11 + key - 30 : -1;  // no system 2 line voltages
  return -1;
}

// The trigger type an event code belongs to; 0 for no event code.
int type_of_code(int code) {
  if ((code >= 2 && code <= 52) || (code >= 202 && code <= 252)) return 1;
  switch (code) {
    case 98: return 5;
    case 100: case 101: case 102: case 105: case 120: return 1;
    case 103: return 4;
    case 107: return 9;
    case 110: return 2;
    case 130: return 3;
    case 140: return 7;
    case 150: return 10;
    default: return 0;
  }
}

class TriggerInvariantTest : public ::testing::Test {
 protected:
  void SetUp() override { use_fake_collections(); }
  void TearDown() override {
    g_trigger_collections = kTriggerCollections;
    g_kxp_form_may_add = nullptr;
  }
};

TriggerSetup full_board(int system) {
  TriggerSetup s;
  s.system = system;
  s.board = 3;
  s.rate = 1000000;
  return s;
}

// With the program's own collection builders every action holds its
// collection, on both kinds of measuring system.
TEST_F(TriggerInvariantTest, EveryCollectionIsDeclaredInItsAction) {
  g_trigger_collections = kTriggerCollections;
  const std::string def = read_fixture("every_family.def");
  for (int system : {0, 1}) {
    SCOPED_TRACE(system);
    TriggerRun run = run_triggers(def, full_board(system));
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(xmllint_complaints(run.doc), "");
    EXPECT_EQ(xpath_lines(run.doc, std::string(kEvents) + "/trigger[type=6]/action/description/text()"),
              (Lines{"TVS (harmonic) capabilities", "MW (rms) capabilities", "TRG (oscilloscope) capabilities",
                     "triggered RND (signalling) capabilities", "TN (fast transient) capabilities"}));
  }
}

TEST_F(TriggerInvariantTest, EveryFamilyOnEveryMeasuringSystem) {
  const std::string def = read_fixture("every_family.def");
  ASSERT_FALSE(def.empty());
  const std::string e = kEvents;
  for (int system = 0; system <= 4; system++) {
    SCOPED_TRACE(system);
    TriggerRun run = run_triggers(def, full_board(system));
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(xmllint_complaints(run.doc), "");
    EXPECT_EQ(command_list(run.doc).back(), "Event triggers");
    EXPECT_EQ(xmllint_xpath(run.doc, "count(" + e + "/trigger[@id != count(preceding-sibling::trigger)])"), "0");
    EXPECT_EQ(xmllint_xpath(run.doc, "string(" + e + "/total_ids)"), xmllint_xpath(run.doc, "count(" + e + "/trigger)"));

    const std::vector<int> types = numbers(xpath_lines(run.doc, e + "/trigger/type/text()"));
    const std::vector<int> entities = numbers(xpath_lines(run.doc, e + "/trigger/database/entity/text()"));
    const std::vector<int> channels = numbers(xpath_lines(run.doc, e + "/trigger[database/entity]/channel/text()"));
    const std::vector<int> entityTypes = numbers(xpath_lines(run.doc, e + "/trigger[database/entity]/type/text()"));
    ASSERT_EQ(entities.size(), channels.size());
    // System 0 by hand: harmonics 7 x 3, RMS and power 32, waveform 25,
    // signalling 8, transient, time, manual.
    if (system == 0) {
      EXPECT_EQ(entities.size(), 89u);
    }
    ASSERT_GT(entities.size(), 50u);
    std::set<int> codes;
    for (size_t i = 0; i < entities.size(); i++) {
      const int key = entities[i] >> 16, code = entities[i] & 0xffff;
      SCOPED_TRACE(entities[i]);
      EXPECT_EQ(channels[i], channel_of_key(key, system));
      EXPECT_EQ(entityTypes[i], type_of_code(code));
      codes.insert(code);
    }
    // Every family made triggers: harmonics (51, 4, 252 ...), RMS, power,
    // waveform, signalling, transient, time, manual.
    for (int code : {51, 52, 3, 252, 204, 101, 102, 103, 100, 110, 120, 130, 140, 105, 107, 98, 150})
      EXPECT_EQ(codes.count(code), 1u) << code;

    std::vector<int> compoundIds;  // ids are positions, as checked above
    for (size_t i = 0; i < types.size(); i++)
      if (types[i] == 6) compoundIds.push_back(static_cast<int>(i));
    const Lines combines = xpath_lines(run.doc, e + "/trigger/compound/combine/text()");
    ASSERT_EQ(combines.size(), 5u);
    ASSERT_EQ(compoundIds.size(), 5u);
    for (size_t c = 0; c < combines.size(); c++) {
      SCOPED_TRACE(combines[c]);
      std::istringstream in(combines[c]);
      std::string word;
      int last = -1, operands = 0;
      while (in >> word) {
        if (word == "OR") continue;
        const int id = std::stoi(word);
        EXPECT_GT(id, last);
        EXPECT_LT(id, compoundIds[c]);
        EXPECT_NE(types[id], 10);  // never the manual trigger
        EXPECT_NE(types[id], 6);
        last = id;
        operands++;
      }
      // Every family links every column: all event triggers but the manual one.
      EXPECT_EQ(operands, static_cast<int>(entities.size()) - 1);
    }
    EXPECT_EQ(collection_calls(), (Lines{"TVS", "MW", "TRG", "RND", "TN"}));
    collection_calls().clear();
  }
}

int g_additions = 0, g_fail_at = 0, g_after = 0;
bool counted_addition() {
  g_additions++;
  if (g_additions > g_fail_at && g_fail_at > 0) g_after++;
  return g_additions != g_fail_at;
}

TEST_F(TriggerInvariantTest, AFailedAdditionEndsTheTranslation) {
  const std::string def = read_fixture("every_family.def");
  const ic_table table = trigger_table(full_board(0));
  auto translate = [&](int failAt) {
    g_additions = 0;
    g_after = 0;
    g_fail_at = failAt;
    g_kxp_form_may_add = counted_addition;
    kxp_form_node *root = kxp_form_init("list", nullptr);
    int result = cv1_def_add_trigger(root, &table, def.c_str(), 3, 1, 0, 0);
    g_kxp_form_may_add = nullptr;
    kxp_form_free_all(root);
    return result;
  };
  ASSERT_EQ(translate(0), 0);
  const int total = g_additions;
  ASSERT_GT(total, 1000);
  for (int k = 1; k <= total; k++) {
    int result = translate(k);
    if (result == 0 || g_after != 0) {
      ADD_FAILURE() << "failure at addition " << k << ": result " << result << ", " << g_after << " additions after it";
      break;
    }
  }
  // A collection that cannot be declared fails it as well.
  for (const char *tag : {"TVS", "MW", "TRG", "RND", "TN"}) {
    use_fake_collections(tag);
    EXPECT_NE(translate(0), 0) << tag;
    EXPECT_EQ(collection_calls().back(), tag);
  }
}

// The driver with the program's trigger builder: a failure inside it leaves
// no text.
std::string g_status;
int scripted_status(char *, int *) {
  std::memcpy(reply, g_status.c_str(), g_status.size() + 1);
  reply_size = static_cast<int>(g_status.size()) + 1;
  return 0;
}
int nothing(kxp_form_node *, const ic_table *, const char *, int) { return 0; }
int nothing_mw(kxp_form_node *, const ic_table *, const char *, int, int) { return 0; }
int g_trigger_first = 0, g_trigger_last = 0;
int counted_trigger(kxp_form_node *root, const ic_table *table, const char *text, int board, int fullCycle, int harm,
                    int rms) {
  g_trigger_first = g_additions + 1;
  int result = cv1_def_add_trigger(root, table, text, board, fullCycle, harm, rms);
  g_trigger_last = g_additions;
  return result;
}

TEST_F(TriggerInvariantTest, TheDriverSendsNothingAfterAFailedTrigger) {
  std::string dir = (fs::temp_directory_path() / "triggers_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const fs::path cwd = fs::current_path();
  fs::create_directories(dir + "/tcpip/xml");
  fs::create_directories(dir + "/" + kCollLogDirectory);
  fs::current_path(dir);
  g_status = "OK Z 2026 12 13 12 0 0\r\nT 1\r\nB 1 1 3 1\r\nV 1\r\n";
  LegacyDispatch_Bind("GETSTATUS", scripted_status);
  g_def_builders = {nothing, nothing, nothing, nothing, nothing, nothing_mw, counted_trigger};
  const std::string def = read_fixture("every_family.def") + "Abtastfreq\r\n1000000\r\n";
  auto translate = [&](int failAt) {
    g_additions = 0;
    g_after = 0;
    g_fail_at = failAt;
    g_kxp_form_may_add = counted_addition;
    std::vector<char> text(1 << 22);
    std::memcpy(text.data(), def.c_str(), def.size() + 1);
    int result = cv1_def_to_xml(text.data(), static_cast<int>(text.size()));
    g_kxp_form_may_add = nullptr;
    return std::make_pair(result, std::string(text.data()));
  };
  auto whole = translate(0);
  EXPECT_GT(whole.first, 0);
  EXPECT_NE(whole.second.find("Event triggers"), std::string::npos);
  ASSERT_GT(g_trigger_last, g_trigger_first);
  const int first = g_trigger_first, last = g_trigger_last;
  for (int k : {first, first + 1, (first + last) / 2, last - 1, last}) {
    auto failed = translate(k);
    EXPECT_EQ(failed.first, 0) << k;
    EXPECT_EQ(failed.second, "") << k;
  }
  g_def_builders = kDefBuilders;
  LegacyDispatch_Bind("GETSTATUS", nullptr);
  fs::current_path(cwd);
  fs::remove_all(dir);
}

// The whole fixture on system 0 as SETMEASUREMENT sends it (translation and
// the file in base64) fits the command's data buffer.
TEST_F(TriggerInvariantTest, TheWholeDefinitionFitsSetMeasurementsBuffer) {
  std::string dir = (fs::temp_directory_path() / "triggers_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const fs::path cwd = fs::current_path();
  fs::create_directories(dir + "/tcpip/xml");
  fs::create_directories(dir + "/" + kCollLogDirectory);
  fs::current_path(dir);
  g_status = "OK Z 2026 12 13 12 0 0\r\nT 1\r\nB 1 1 3 1\r\nV 1\r\n";
  LegacyDispatch_Bind("GETSTATUS", scripted_status);
  g_trigger_collections = kTriggerCollections;
  g_def_builders = kDefBuilders;
  g_def_builders.trigger = cv1_def_add_trigger;
  DefinitionBlock_BindTranslator(cv1_def_to_xml);

  const std::string def = read_fixture("every_family.def") + "Abtastfreq\r\n1000000\r\n";
  std::ofstream("every_family.def", std::ios::binary) << def;
  std::vector<char> buffer(4 << 20);
  int size = static_cast<int>(buffer.size());
  ASSERT_EQ(prepare_set_change_measurement_xml("every_family.def", buffer.data(), &size), 1);
  EXPECT_LT(size, kCv1DefinitionBufferSize - 10);
  std::cout << "SETMEASUREMENT data of every_family.def on system 0: " << size << " bytes" << std::endl;
  RecordProperty("set_measurement_bytes", size);

  DefinitionBlock_BindTranslator(nullptr);
  g_def_builders = kDefBuilders;
  LegacyDispatch_Bind("GETSTATUS", nullptr);
  fs::current_path(cwd);
  fs::remove_all(dir);
}

TEST(TriggerBinding, TheCommandsLayerBindsTheTriggerBuilderIntoTheDriver) {
  Cv1Commands_Bind();
  EXPECT_EQ(g_def_builders.trigger, cv1_def_add_trigger);
  g_def_builders = kDefBuilders;
}

}  // namespace
