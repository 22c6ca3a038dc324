// The export generator over item lists written by an independent Python
// script (export_item_lists.py, read back with configparser first), with
// the evaluation layer's file-type choice, set buttons and preparations
// replaced by doubles that record what they were asked. Each set panel
// holds "data" and "dimm_data" records with the evaluations U1, U2 and U3,
// so that the time-series layout runs for real.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/tests/eval_buffer.h"
#include "export_items_fixture.h"
#include "reports/export_data_file.h"
#include "reports/export_generator.h"
#include "reports/export_protocol_object.h"
#include "shell/vlm695.h"

namespace {

// What the doubles saw, and what they answer.
struct Seen {
  // One text for each call, in the order of the calls, so tests can count single entries or
  // compare the whole sequence.
  std::vector<std::string> calls;
  // File types for which select_file_type answers -1. A test fills this after SetUp, which resets
  // the whole record.
  std::set<int> refused_types;
  // Sets whose preparation answers -1.
  std::set<int> failing_sets;
  std::map<int, int> panels;  // set -> panel
};
// Global because the doubles are plain functions without an object to hold their record. SetUp
// replaces it, so no test sees the calls of another.
Seen g_seen;

// The call is noted before the answer is chosen, so refused types are counted too.
int select_file_type(int kind) {
  g_seen.calls.push_back("type " + std::to_string(kind));
  return g_seen.refused_types.count(kind) ? -1 : kind;
}
// count() is asked first because operator[] alone would insert an entry for an unknown set, and
// TearDown walks this map to discard its panels.
int set_panel(int set) { return g_seen.panels.count(set) ? g_seen.panels[set] : 0; }
int choice_panel(void) { return 0; }
int choose_set(int, int control, int, void *, int, int) {
  g_seen.calls.push_back("button " + std::to_string(control));
  return 0;
}
int time_span(InfoBuffer *, double *begin, double *end) {
  *begin = 0.0;
  *end = 0.0;
  return 0;
}
// Writes one digit for each feeder behind "sum". With feeders 1 and 3 selected out of twelve the
// entry is "sum101000000000".
int feeder_sum(InfoBuffer *, const int *flags) {
  std::string text = "sum";
  for (int k = 0; k < kExportFeeders; k++) text += flags[k] ? "1" : "0";
  g_seen.calls.push_back(text);
  return 0;
}
// The set number is a template argument because the function's parameters do not carry it. Each
// slot of the table gets its own instance and so leaves its own number in the record.
template <int Set>
int prepare(InfoBuffer *, int fileType, double, double, int, const ExportItemLine &) {
  g_seen.calls.push_back("prep " + std::to_string(Set) + " type " + std::to_string(fileType));
  return g_seen.failing_sets.count(Set) ? -1 : 0;
}

// Compares whole entries, so "type 1" does not count "type 11" or "prep 4 type 1".
int count_of(const std::string &call) {
  int n = 0;
  for (const std::string &c : g_seen.calls) n += c == call;
  return n;
}

// Runs the real generator against the doubles. SetUp prepares settings, calls and panels, run()
// starts one scenario, and the tests compare the object returned with the calls in g_seen and the
// popups shown.
class GeneratorTest : public ExportItemsTest {
 protected:
  void SetUp() override {
    ExportItemsTest::SetUp();
    // Has to come before openSet(), which enters its panels into this record.
    g_seen = Seen();
    cvi_test_clear_popups();
    lists_ = file("lists");
    const std::string command = "python3 " + shell_quote(pq_joined_path(EXPORT_TEST_DIR, "/export_item_lists.py")) + " " +
                                shell_quote(lists_);
    ASSERT_EQ(std::system(command.c_str()), 0);
    writeFile(file("macro.xlsm"), "macro");
    // Without an existing macro file or an archive path the generator returns null before making
    // any call, so both are set for every test.
    WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", file("macro.xlsm").c_str(), 0);
    WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", dir_.c_str(), 0);
    // A reference to the generator's own table, so the assignments take effect directly and last
    // until ExportGenerator_ResetCalls() in TearDown.
    ExportGeneratorCalls &calls = ExportGenerator_Calls();
    calls.select_file_type = select_file_type;
    calls.set_panel = set_panel;
    calls.choice_panel = choice_panel;
    calls.choose_set = choose_set;
    calls.time_span = time_span;
    calls.feeder_sum = feeder_sum;
    calls.prepare[2] = prepare<2>;
    calls.prepare[3] = prepare<3>;
    calls.prepare[4] = prepare<4>;
    calls.prepare[11] = prepare<11>;
    calls.prepare[7] = prepare<7>;
    calls.prepare[13] = prepare<13>;
    // The same six sets that received a preparation above, so each double has a panel to work on.
    for (int set : {2, 3, 4, 7, 11, 13}) openSet(set);
    g_ListBoxHandle = LoadPanel(0, "lstpopup.uir", 1);
    ASSERT_GT(g_ListBoxHandle, 0);
  }
  void TearDown() override {
    // Several tests end without deleting the object that run() gave them, so the clean-up is done
    // here.
    if (ProtocolObject *left = NewProtocolObject()) DelProtocolObject(left);
    ExportGenerator_ResetCalls();
    // The panels hold plain pointers into buffers_, so they are discarded before the buffers are
    // cleared.
    for (auto &kv : g_seen.panels) DiscardPanel(kv.second);
    if (g_ListBoxHandle > 0) DiscardPanel(g_ListBoxHandle);
    g_ListBoxHandle = -1;
    // The harmonic tests change the selected value, which would otherwise carry over into the next
    // test.
    HarmonicList_SetSelectedValue(1);
    buffers_.clear();
    ExportItemsTest::TearDown();
  }
  // A set panel with the controls the generator sets (16, 21) and its two records.
  void openSet(int set) {
    int panel = NewPanel(0, "set", 0, 0, 300, 300);
    // Adds controls until the identifier reaches 25, so that 16 and 21 exist whatever number the
    // first one receives.
    for (int c = NewCtrl(panel, CTRL_NUMERIC, "", 0, 0); c < 25;) c = NewCtrl(panel, CTRL_NUMERIC, "", 0, 0);
    for (const char *name : {"data", "dimm_data"}) {
      evalfix::BufferPtr buffer = evalfix::new_buffer();
      buffer->file_type_kind = 1;
      const char *evaluations[] = {"U1", "U2", "U3"};
      for (int e = 0; e < 3; e++) {
        InfoBufferEntry &entry = evalfix::name_entry(buffer.get(), e, evaluations[e]);
        entry.eval_type = 10;
        entry.data_type = 3;
        entry.values_per_record = 1;
        // Neighbouring evaluations overlap by one value: U1 holds 230 and 231, U2 231 and 232, U3
        // 232 and 233. The data file test uses this to tell which of them were written.
        evalfix::set_slot<float>(buffer.get(), e, 0, {230.0f + e, 231.0f + e});
      }
      // The panel receives only the address. The buffer stays owned by buffers_, and moving the
      // owner into the vector does not change that address.
      ChainPanelCallback(panel, nullptr, buffer.get(), name);
      buffers_.push_back(std::move(buffer));
    }
    g_seen.panels[set] = panel;
  }
  // Runs the generator on a scenario, after reading it back with configparser.
  ProtocolObject *run(const std::string &scenario) {
    const std::string path = lists_ + "/" + scenario + ".ini";
    // Reading the list independently first keeps a broken scenario file apart from a fault in the
    // generator. The result may be null, so callers check it before use.
    const IniRead read = readIni(path);
    EXPECT_FALSE(read.sections.empty()) << scenario;
    WriteAppIniFile("EXPORT", "ExportGenerator_ConfigFile", path.c_str(), 0);
    return start_protocol_server();
  }
  // Names and flags in position order ("" for a placeholder).
  static std::vector<std::string> names(const ProtocolObject *object) {
    std::vector<std::string> out;
    for (int i = 0; i < object->item_count; i++) out.push_back(object->items[i]->name);
    return out;
  }
  static std::string endMessage() {
    // Gives the first popup that speaks of left-out items, or "" when there was none, which tests
    // use as the sign of a complete export.
    for (const CviPopupShown &p : cvi_test_popups())
      if (p.message.find("left out") != std::string::npos) return p.message;
    return "";
  }
  int listValue() const {
    // Both start at -1, so a list without a selection gives -1 and not a value that could pass for
    // a harmonic.
    int index = -1, value = -1;
    GetCtrlIndex(g_ListBoxHandle, 2, &index);
    if (index >= 0) GetValueFromIndex(g_ListBoxHandle, 2, index, &value);
    return value;
  }
  std::string lists_;
  std::vector<evalfix::BufferPtr> buffers_;
};

TEST_F(GeneratorTest, SectionsRunInFileOrderWithItemNumbersAcrossThem) {
  ProtocolObject *object = run("order");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->processed_items, 3);
  EXPECT_EQ(names(object), (std::vector<std::string>{"U1", "U2", "U3"}));
  // The low seven bits hold the item number and 1920 sets bits 7 to 10: the first item has 1 |
  // 1920 = 1921. The number goes on from one section to the next.
  for (int i = 0; i < 3; i++) EXPECT_EQ(object->items[i]->item_flags, (i + 1) | 1920) << i;
  // The file type is chosen once for each section, not once for each item.
  EXPECT_EQ(count_of("type 1"), 1);
  EXPECT_EQ(count_of("type 2"), 1);
  EXPECT_STREQ(object->macro_file, file("macro.xlsm").c_str());
  EXPECT_EQ(endMessage(), "");
  DelProtocolObject(object);

  // TD ends at Item2 and TL begins at Item4: TL is not read at all.
  object = run("gap");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->processed_items, 2);
  EXPECT_EQ(object->item_count, 2);
}

TEST_F(GeneratorTest, PreparesOncePerSetAndSectionButHarmonicsEveryItem) {
  ProtocolObject *object = run("rms_twice");
  ASSERT_NE(object, nullptr);
  // Both items use the same set in the same section, so the second works on what the first had
  // prepared. The evaluation button is still pressed for each, which gives the two calls of button
  // 9.
  EXPECT_EQ(count_of("prep 4 type 1"), 1);
  EXPECT_EQ(names(object), (std::vector<std::string>{"U1", "U2"}));
  EXPECT_EQ(count_of("button 9"), 2);
  DelProtocolObject(object);

  object = run("ober_twice");
  ASSERT_NE(object, nullptr);
  // The harmonic set is prepared again for each item, as every item may ask for another harmonic.
  // The record still holds the first run, but that one prepared set 4, so the counts do not mix.
  EXPECT_EQ(count_of("prep 2 type 1"), 2);
  EXPECT_EQ(object->processed_items, 2);
}

TEST_F(GeneratorTest, HarmonicParametersSelectTheListValueAndControl16) {
  struct Case {
    const char *scenario;
    int set, value, control16;
  } cases[] = {
      {"harmonic_1", 2, 5, 1},   // fftbar(5, 1)
      {"harmonic_2", 2, 5, 42},  // fftbar(5): control 16 left alone
      {"harmonic_3", 11, 105, 42},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    // 42 is a marker set before the run: if it is still there afterwards, the generator did not
    // touch the control.
    SetCtrlVal(g_seen.panels[c.set], 16, 42);
    ProtocolObject *object = run(c.scenario);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(listValue(), c.value);
    int control16 = -1;
    GetCtrlVal(g_seen.panels[c.set], 16, &control16);
    EXPECT_EQ(control16, c.control16);
    EXPECT_EQ(count_of(c.set == 2 ? "button 13" : "button 12"), 1);
    DelProtocolObject(object);
    // Two of the cases press button 13, so without clearing the record the second would count two
    // presses.
    g_seen.calls.clear();
  }
}

TEST_F(GeneratorTest, EveryItemReadKeepsItsPosition) {
  // A preparation without layout, an unknown evaluation name.
  struct Case {
    const char *scenario;
    std::vector<std::string> names;
    int leftOut;
  } cases[] = {
      {"day_bar", {"U1", "", "U2"}, 1},
      {"unknown_name", {"U1", "", "U3"}, 1},
      {"unknown_codes", {"", "", "", "U2"}, 3},
      {"unknown_type", {"U1", "", "U3"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    cvi_test_clear_popups();
    std::string log;
    ProtocolObject *object = nullptr;
    // The run is wrapped so that its log can be searched for the item left out. The object is
    // handed out through the captured variable.
    log = stderrOf([&] { object = run(c.scenario); });
    ASSERT_NE(object, nullptr);
    // Items left out count as processed too. Each keeps a placeholder with an empty name, so the
    // items behind it do not move up.
    EXPECT_EQ(object->processed_items, static_cast<int>(c.names.size()));
    EXPECT_EQ(names(object), c.names);
    // The writer finds position n by the item number.
    for (int i = 0; i < object->item_count; i++) EXPECT_EQ(object->items[i]->item_flags & 0x7F, i + 1);
    EXPECT_EQ(ExportGenerator_LeftOut(), c.leftOut);
    const std::string message = endMessage();
    EXPECT_NE(message.find(" " + std::to_string(c.leftOut)), std::string::npos) << message;
    // In each scenario the second position is among those left out, so one text fits them all.
    EXPECT_NE(log.find("Item2 left out"), std::string::npos) << log;
    DelProtocolObject(object);
  }
}

// The writer walks positions 1 ... processed_items: the item after an
// unknown one must still reach the data file, beside the first.
TEST_F(GeneratorTest, TheItemAfterAnUnknownOneReachesTheDataFile) {
  ProtocolObject *object = run("unknown_name");
  ASSERT_NE(object, nullptr);
  // The writer stops at processed_items, so a count of 2 would lose U3 in position 3.
  ASSERT_EQ(object->processed_items, 3);
  ASSERT_EQ(ExcelDatenVorbereiten(kExportExcelMode, object), 0);
  DelProtocolObject(object);
  // A multiset keeps repeated values and ignores where they stand. Had U2 been written as well,
  // 231,00 and 232,00 would each appear twice.
  std::multiset<std::string> values;
  for (const auto &kv : csvCells(file("Temp/TmpData.csv"))) values.insert(kv.second);
  // U1 holds 230 and 231, U2 231 and 232, U3 232 and 233 (see openSet):
  // each value once is U1 and U3 written, and nothing in the unknown's place.
  for (const char *v : {"230,00", "231,00", "232,00", "233,00"}) EXPECT_EQ(values.count(v), 1u) << v;
}

TEST_F(GeneratorTest, HundredItemsAreStoredAndTheRestCounted) {
  ProtocolObject *object = run("many");
  ASSERT_NE(object, nullptr);
  // The list has 105 items. The object takes 100, and the other five appear only in the count and
  // the closing message.
  EXPECT_EQ(object->item_count, 100);
  EXPECT_EQ(object->processed_items, 100);
  // Position 100 still fits the seven bits of the item number, which reach up to 127.
  EXPECT_EQ(object->items[99]->item_flags & 0x7F, 100);
  EXPECT_EQ(ExportGenerator_LeftOut(), 5);
  EXPECT_NE(endMessage().find(" 5"), std::string::npos) << endMessage();
}

TEST_F(GeneratorTest, MarkerOnlyListGivesAnEmptyObject) {
  ProtocolObject *object = run("empty");
  ASSERT_NE(object, nullptr);
  // A list without items is a valid result: an object with zero items and no message, unlike the
  // list without "On" below, which gives null.
  EXPECT_EQ(object->item_count, 0);
  EXPECT_EQ(object->processed_items, 0);
  EXPECT_TRUE(cvi_test_popups().empty());
}

TEST_F(GeneratorTest, ListWithoutOnIsRefused) {
  EXPECT_EQ(run("no_on"), nullptr);
  const std::vector<CviPopupShown> popups = cvi_test_popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Export generator");
  EXPECT_NE(popups[0].message.find("\"On\""), std::string::npos) << popups[0].message;
  // The refusal comes before any file type is chosen or set prepared, so the doubles must have
  // seen nothing.
  EXPECT_TRUE(g_seen.calls.empty());
}

TEST_F(GeneratorTest, MissingSettingsOrFilesStartNothing) {
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", "", 0);
  EXPECT_EQ(run("order"), nullptr);
  // The archive path is restored first, so the second refusal can only come from the absent macro
  // file.
  WriteAppIniFile("EXPORT", "ExcelExport_ArchivePath", dir_.c_str(), 0);
  WriteAppIniFile("EXPORT", "ExportGenerator_MacroFile", file("absent.xlsm").c_str(), 0);
  EXPECT_EQ(run("order"), nullptr);
  EXPECT_TRUE(g_seen.calls.empty());
}

TEST_F(GeneratorTest, LayoutFollowsTheItemsOwnSet) {
  // eval_rms prepared, then eval_flicker fails: no rms data under a flicker item.
  g_seen.failing_sets = {3};
  ProtocolObject *object = run("flicker_failed");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(names(object), (std::vector<std::string>{"U1", ""}));
  // The placeholder must hold no buffers, since data taken from the rms set would appear under the
  // flicker item.
  EXPECT_EQ(object->items[1]->buffer_count, 0);
  EXPECT_EQ(ExportGenerator_LeftOut(), 1);
}

TEST_F(GeneratorTest, SectionRefusedBySetFileTypeStillTakesItsPositions) {
  // Type 2 belongs to the middle section. Its two items become placeholders 3 and 4, and U3 from
  // the section behind keeps position 5.
  g_seen.refused_types = {2};
  ProtocolObject *object = run("refused_section");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->processed_items, 5);
  EXPECT_EQ(names(object), (std::vector<std::string>{"U1", "U2", "", "", "U3"}));
  EXPECT_EQ(object->items[4]->item_flags & 0x7F, 5);
  // The section after the refused one is still prepared, with its own file type 3.
  EXPECT_EQ(count_of("prep 4 type 3"), 1);
  EXPECT_EQ(ExportGenerator_LeftOut(), 2);
}

TEST_F(GeneratorTest, SectionsPastTheFirstThousandCharactersOfNamesAreRead) {
  ProtocolObject *object = run("long_names");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(names(object), (std::vector<std::string>{"U1"}));
}

TEST_F(GeneratorTest, FeederItemsSumTheirSelectionAndCarryIt) {
  ProtocolObject *object = run("feeders");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(count_of("prep 13 type 11"), 1);
  // Two items, but one summing: only an item with its own selection starts it.
  EXPECT_EQ(count_of("sum101000000000"), 1);
  ASSERT_EQ(object->item_count, 2);
  // The second item has no selection of its own: it carries the last one.
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(object->items[i]->feeder_sum_flags[0], 1) << i;
    EXPECT_EQ(object->items[i]->feeder_sum_flags[1], 0) << i;
    EXPECT_EQ(object->items[i]->feeder_sum_flags[2], 1) << i;
  }
}

TEST_F(GeneratorTest, TriggerItemsWriteTheirOrderIntoControl21) {
  // The phasor of order 3, then a time series without an order: 1.
  ExportGenerator_Calls().prepare[7] = [](InfoBuffer *, int, double, double, int panel, const ExportItemLine &) {
    // Reads control 21 at the moment of preparation, which shows that the generator writes the
    // order before it calls prepare and not after.
    int order = 0;
    GetCtrlVal(panel, 21, &order);
    g_seen.calls.push_back("order " + std::to_string(order));
    return 0;
  };
  ProtocolObject *object = run("osc");
  // Comparing the whole sequence also proves that no button was pressed and no second preparation
  // took place.
  ASSERT_NE(object, nullptr);
  // Prepared once for the section, with the first item's order.
  EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"type 7", "order 3"}));
  int order = 0;
  GetCtrlVal(g_seen.panels[7], 21, &order);
  // The second item wrote its default of 1 over the 3, although it was not prepared again.
  EXPECT_EQ(order, 1);
  EXPECT_EQ(object->processed_items, 2);
  EXPECT_EQ(object->items[1]->buffer_count, 2);  // the time series of U1: times and one value column
}

// The table reads as fields split at ";": number first, then set, preparation with parameters,
// evaluation, and further on the columns and the day mask. Parameters may be separated by a comma
// or a blank, and an absent one stays -1. A mask that is no number gives 0, an empty one -1. Mask
// 65 is 64 + 1, so with day_xt flags 0 and 6 are set, while xt keeps its mask of 3 but sets no
// flags.
TEST(ExportItemLine, FieldsParametersAndDayMask) {
  struct Case {
    const char *line;
    int number, columns, prep, set, harmonic, second, dayMask;
    std::vector<int> flags;
  } cases[] = {
      {"3;eval_ober;fftbar(5, 1);U1;;;384;-1;0;x", 3, 384, 1, 2, 5, 1, -1, {0, 0, 0, 0, 0, 0, 0}},
      {"3;eval_ober;fftbar(5);U1;;;384;-1;0;x", 3, 384, 1, 2, 5, -1, -1, {0, 0, 0, 0, 0, 0, 0}},
      {"3;eval_ober;fftbar(5 7);U1;;;384;-1;0;x", 3, 384, 1, 2, 5, 7, -1, {0, 0, 0, 0, 0, 0, 0}},
      {"1;eval_rms;day_xt;U1;;;128;65;0;x", 1, 128, 17, 4, -1, -1, 65, {1, 0, 0, 0, 0, 0, 1}},
      {"1;eval_rms;day_xtmin;U1;;;128;x;0;x", 1, 128, 20, 4, -1, -1, 0, {0, 0, 0, 0, 0, 0, 0}},
      {"1;eval_rms;day_xtmax;U1;;;128;;0;x", 1, 128, 21, 4, -1, -1, -1, {0, 0, 0, 0, 0, 0, 0}},
      {"1;eval_rms;day_xtmax;U1;;;128;255;0;x", 1, 128, 21, 4, -1, -1, 255, {0, 0, 0, 0, 0, 0, 0}},
      {"1;eval_rms;xt;U1;;;128;3;0;x", 1, 128, 0, 4, -1, -1, 3, {0, 0, 0, 0, 0, 0, 0}},
      {"", 0, 0, -1, -1, -1, -1, -1, {0, 0, 0, 0, 0, 0, 0}},
      {"7", 7, 0, -1, -1, -1, -1, -1, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    ExportItemLine item;
    ExportGenerator_ParseItem(c.line, &item);
    EXPECT_EQ(item.number, c.number);
    EXPECT_EQ(item.columns, c.columns);
    EXPECT_EQ(item.prep, c.prep);
    EXPECT_EQ(item.set, c.set);
    EXPECT_EQ(item.harmonic, c.harmonic);
    EXPECT_EQ(item.second, c.second);
    EXPECT_EQ(item.day_mask, c.dayMask);
    // The seven flags are copied into a vector so that a mismatch prints all of them at once.
    EXPECT_EQ(std::vector<int>(item.day_flags, item.day_flags + 7), c.flags);
  }
}

TEST(ExportItemLine, OnlyQGivenMakesTheHarmonicTwo) {
  ExportItemLine item;
  ExportGenerator_ParseItem("1;eval_ober;fftbar(-1, 3);U1;;;128;-1;0;x", &item);
  // A first parameter of -1 counts as not given. With the second present the harmonic becomes 2
  // and does not stay at -1.
  EXPECT_EQ(item.harmonic, 2);
  EXPECT_EQ(item.second, 3);
}

TEST(ExportItemLine, ItemNumberKeepsToItsSevenBits) {
  ExportItemLine item;
  ExportGenerator_ParseItem("130;eval_rms;xt;U1;;;385;-1;0;x", &item);
  // 130 would set column bit 7; 385 carries item bit 0.
  EXPECT_EQ(ExportGenerator_ItemFlags(item), 2 | 384);
}

}  // namespace
