// The export item list: recording shown graphs, the file it is saved to and
// the tree editor's delete and position commands, read back with Python.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/info_buffer.h"
#include "export_fixture.h"
#include "reports/export_item_list.h"
#include "reports/export_settings.h"
#include "shell/cfg.h"
#include "shell/custom_naming.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/tree_view.h"
#include "win_treeview.h"

namespace fs = std::filesystem;

namespace {

// Drives the item list editor as a user would: open a list file, show graphs so that they are
// recorded, work on the tree and save. The fixture supplies the steps, with show() standing for a
// displayed graph, select() for a click and writeList() for an existing file. Results are checked
// in two places, the node texts of the tree and the saved file read back through readIni().
// Recording depends on an open editor, so openEditor() comes before show() wherever an item is
// expected.
class ExportItemListTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    Set_ProgrammType(1);  // tree texts kept as the graph gives them
    list_ = file("list.ini");
  }
  // One shown graph as the graph preparations hand it over (no graph: an
  // empty tree text in the older editions).
  int show(int fileType, int set, int prep, const char *name, short columns, int dayMask = -1, int feeders = 0,
           int harmonic = 0) {
    gr_prep_data record;
    // Fields the test does not set must be zero rather than stack contents.
    std::memset(&record, 0, sizeof record);
    record.file_type_kind = static_cast<uint16_t>(fileType);
    record.harmonic_number = harmonic;
    std::snprintf(record.graph_name, sizeof record.graph_name, "%s", name);
    return add_to_protocol_ini(nullptr, &record, nullptr, set, prep, name, "", "", columns, dayMask, feeders);
  }
  // The node texts of the tree, in list order.
  static std::vector<std::string> nodes() {
    std::vector<std::string> texts;
    // Tree records are counted from 1, hence the loop runs up to and including the count.
    for (size_t k = 1; k <= TV_RecordCount(); k++) texts.push_back(TV_RecordAt(k)->Text);
    return texts;
  }
  // Returns the first node with this text, or nullptr. "Time series" can occur once per file type,
  // so such a text finds the group nearest the top.
  static HTREEITEM node(const std::string &text) {
    for (size_t k = 1; k <= TV_RecordCount(); k++)
      if (text == TV_RecordAt(k)->Text) return TV_RecordAt(k)->hItem;
    return nullptr;
  }
  // The user clicks a node: the tree's notification selects it.
  static void select(const std::string &text) {
    HTREEITEM item = node(text);
    // A failed ASSERT leaves this helper but not the calling test, which goes on with whatever was
    // selected before.
    ASSERT_NE(item, nullptr) << text;
    treeview_test_select(TV_TreeWindow(), item, TVC_BYMOUSE);
    ASSERT_EQ(global_tree_IDItem, item) << "the notification reached the editor";
  }
  // Puts the marker section in front, without which the editor refuses a file.
  void writeList(const std::string &body) { writeFile(list_, "[ASCII_PROTOCOL_INI_V3]\nOn=0\n" + body); }
  std::string list_;
};

// The column field is a sum of bits, as the expected values in these tests show: 384 is 128 + 256
// for column 1, 1920 adds 512 and 1024 for columns 2 and 3, and 2432 is 128 + 256 + 2048 for
// columns 1 and 4. The -1 after it means that no day set was chosen.
const char *kLine = "%d;eval_rms;xt;%s;;;384;-1;0;%s";
std::string line(int number, const char *name, const char *tree) {
  // Large enough for the 240-character tree text used further down; a longer one would be cut by
  // snprintf and make the expectation wrong.
  char text[600];
  std::snprintf(text, sizeof text, kLine, number, name, tree);
  return text;
}

}  // namespace

TEST_F(ExportItemListTest, RecordingWritesTheItemLines) {
  ASSERT_EQ(openEditor(list_), 0);
  EXPECT_EQ(get_add_ini_on(), 1);
  const char *labels[] = {"Delete", "Save", "Close", "Position"};
  for (int control = 2; control <= 5; control++) {
    char label[64] = "";
    int visible = 0;
    GetCtrlAttribute(GetParentPanel(), control, ATTR_LABEL_TEXT, label);
    GetCtrlAttribute(GetParentPanel(), control, ATTR_VISIBLE, &visible);
    EXPECT_STREQ(label, labels[control - 2]);
    EXPECT_EQ(visible, 1) << control;
  }
  IniRead created = readIni(list_);
  EXPECT_EQ(created.value("ASCII_PROTOCOL_INI_V3", "ON"), "0") << "a new file gets its marker at once";
  // The blanks behind the name must not reach the file: the saved line reads "Urms" without them.
  EXPECT_EQ(show(1, 4, 0, "Urms                     ", 1), 0);
  EXPECT_EQ(show(1, 4, 0, "Irms", 3), 0);
  // The day mask 5 is 1 + 4, that is bits 0 and 2.
  EXPECT_EQ(show(1, 4, 17, "Urms", 1, 5), 0) << "day profile of the first and third day";
  // The harmonic order 5 ends up inside the preparation name, "fftbar(5, 0)"; the second parameter
  // is 0 because no panel of that evaluation set is open.
  EXPECT_EQ(show(2, 2, 1, "Spect U", 3, -1, 0, 5), 0);
  // Saving also closes the editor, which the next two checks rely on.
  ASSERT_EQ(saveEditor(list_), 0);
  EXPECT_EQ(tree_already_open, 0);
  EXPECT_EQ(get_add_ini_on(), 0) << "recording ends with the editor";
  IniRead ini = readIni(list_);
  // A section appears for the two file types that were recorded and for no other.
  EXPECT_EQ(ini.sections, (std::vector<std::string>{"ASCII_PROTOCOL_INI_V3", "TD", "TL"}));
  EXPECT_EQ(ini.value("ASCII_PROTOCOL_INI_V3", "On"), "0");
  EXPECT_EQ(ini.value("TD", "Item1"), "1;eval_rms;xt;Urms;;;384;-1;0;");
  EXPECT_EQ(ini.value("TD", "Item2"), "2;eval_rms;xt;Irms;;;1920;-1;0;");
  EXPECT_EQ(ini.value("TD", "Item3"), "3;eval_rms;day_xt;Urms;;;384;5;0;");
  // Keys and item numbers run on across sections, so the first TL item is Item4.
  EXPECT_EQ(ini.value("TL", "Item4"), "4;eval_ober;fftbar(5, 0);Spect U;;;1920;-1;0;");
  EXPECT_EQ(programIni().value("EXPORT", "ExportGenerator_ConfigFile"), list_) << "the saved list becomes the setting";
}

TEST_F(ExportItemListTest, NothingIsRecordedWhileTheEditorIsClosed) {
  // The call returns 0 although nothing is stored, so a return of 0 alone does not prove that an
  // item was recorded.
  EXPECT_EQ(show(1, 4, 0, "Urms", 1), 0);
  EXPECT_EQ(getposinlist(), 0);
  EXPECT_EQ(treelist, nullptr);
}

TEST_F(ExportItemListTest, DuplicatesAndUnreplayableItemsAreRefused) {
  ASSERT_EQ(openEditor(list_), 0);
  EXPECT_EQ(show(1, 4, 0, "Urms", 1), 0);
  // The second identical call must return -1 and name the item in the log.
  std::string log = stderrOf([&] { EXPECT_EQ(show(1, 4, 0, "Urms", 1), -1); });
  EXPECT_NE(log.find("Urms"), std::string::npos) << log;
  EXPECT_EQ(show(1, 4, 0, "Urms", 2), 0) << "another column selection is another item";
  EXPECT_EQ(show(1, 2, 1, "Spect U", 3, -1, 0, 5), 0);
  EXPECT_EQ(show(1, 2, 1, "Spect U", 3, -1, 0, 7), 0) << "another harmonic order is another item";
  EXPECT_EQ(show(1, 4, 17, "Urms", 1, 1), 0);
  EXPECT_EQ(show(1, 4, 17, "Urms", 1, 2), 0) << "another day set is another item";
  // Six accepted items: Urms with one and with two columns, the spectrum for orders 5 and 7, and
  // the day profile for masks 1 and 2. The refused duplicate is not counted.
  EXPECT_EQ(getposinlist(), 6);
  // Every row differs from a recordable item in a single respect, the file type, the evaluation
  // set or the preparation, so each refusal can be traced to its cause.
  const struct {
    int fileType, set, prep;
    const char *what;
  } refused[] = {{1, 4, 16, "digital series"}, {0, 4, 0, "EN file"},       {10, 4, 0, "file type 10"},
                 {1, 15, 0, "eval_rt"},        {1, 4, 2, "preparation 2"}, {1, 4, 30, "unknown preparation"}};
  for (const auto &r : refused) {
    log = stderrOf([&] { EXPECT_EQ(show(r.fileType, r.set, r.prep, "Xrms", 1), -1) << r.what; });
    EXPECT_NE(log.find("not recorded"), std::string::npos) << r.what << ": " << log;
  }
  // Still six, so the refused items left nothing behind in the list.
  EXPECT_EQ(getposinlist(), 6);
}

TEST_F(ExportItemListTest, TheHundredAndFirstItemIsRefused) {
  ASSERT_EQ(openEditor(list_), 0);
  for (int n = 1; n <= 100; n++) {
    std::string name = "Q" + std::to_string(n);
    // The file type cycles through 1, 2 and 3, which shows that the limit of 100 counts the whole
    // list and not one section.
    ASSERT_EQ(show(1 + n % 3, 4, 0, name.c_str(), 1), 0) << n;
  }
  std::string log = stderrOf([&] { EXPECT_EQ(show(1, 4, 0, "Q101", 1), -1); });
  EXPECT_NE(log.find("100 items"), std::string::npos) << log;
  EXPECT_EQ(getposinlist(), 100);
}

TEST_F(ExportItemListTest, SavingNumbersTheKeysOverTheFileAndKeepsTheItemNumbers) {
  // The item numbers 3, 1, 2 are out of order and the key jumps from Item3 to Item7, so that keys
  // and numbers can be told apart after saving.
  writeList("[TD]\nItem1=" + line(3, "A", "a") + "\nItem2=" + line(1, "B", "b") + "\nItem3=" + line(2, "C", "c") +
            "\n[TL]\nItem7=" + line(4, "D", "d") + "\n");
  ASSERT_EQ(openEditor(list_), 0);
  // The tree keeps the order of the file and shows each item number in brackets; it does not sort
  // by number.
  EXPECT_EQ(nodes(), (std::vector<std::string>{"TD values", "Time series", "(3) a", "(1) b", "(2) c", "TL values",
                                               "Time series", "(4) d"}));
  const std::string saved = file("saved.ini");
  ASSERT_EQ(saveEditor(saved), 0);
  IniRead ini = readIni(saved);
  EXPECT_EQ(ini.keys("TD"), (std::vector<std::string>{"Item1", "Item2", "Item3"}));
  // Item7 becomes Item4, because keys are counted afresh over the file while the 4 at the start of
  // the line stays.
  EXPECT_EQ(ini.keys("TL"), (std::vector<std::string>{"Item4"}));
  EXPECT_EQ(ini.value("TD", "Item1"), line(3, "A", "a"));
  EXPECT_EQ(ini.value("TD", "Item2"), line(1, "B", "b"));
  EXPECT_EQ(ini.value("TD", "Item3"), line(2, "C", "c"));
  EXPECT_EQ(ini.value("TL", "Item4"), line(4, "D", "d"));
}

TEST_F(ExportItemListTest, ItemsAreWrittenGroupByGroupInPreparationOrder) {
  writeList("[TD]\nItem1=1;eval_rms;pxt;P;;;384;-1;0;p\nItem2=2;eval_rms;xt;X;;;384;-1;0;x\n");
  ASSERT_EQ(openEditor(list_), 0);
  ASSERT_EQ(saveEditor(list_), 0);
  IniRead ini = readIni(list_);
  // The time series has preparation code 0 and pxt has code 4, so xt is written first and gets
  // Item1 although its item number is 2.
  EXPECT_EQ(ini.value("TD", "Item1"), "2;eval_rms;xt;X;;;384;-1;0;x");
  EXPECT_EQ(ini.value("TD", "Item2"), "1;eval_rms;pxt;P;;;384;-1;0;p");
}

TEST_F(ExportItemListTest, DeletingRenumbersTheLaterItems) {
  writeList("[TD]\nItem1=" + line(1, "A", "a") + "\nItem2=" + line(2, "B", "b") + "\nItem3=" + line(3, "C", "c") +
            "\nItem4=" + line(4, "D", "d") + "\n");
  ASSERT_EQ(openEditor(list_), 0);
  select("Time series");
  EXPECT_EQ(loeschen(GetParentPanel(), 2, EVENT_COMMIT, nullptr, 0, 0), 0);
  // The command returned 0 for the group node as well, so the unchanged count is what shows that
  // nothing was deleted.
  EXPECT_EQ(getposinlist(), 4) << "a group node is not deleted";
  select("(2) b");
  EXPECT_EQ(loeschen(GetParentPanel(), 2, EVENT_COMMIT, nullptr, 0, 0), 0);
  // Numbers above the deleted one move down by one: 3 becomes 2 and 4 becomes 3, while 1 stays.
  EXPECT_EQ(nodes(), (std::vector<std::string>{"TD values", "Time series", "(1) a", "(2) c", "(3) d"}));
  // The tree already shows three items while the list behind it still holds four records, so the
  // two counts must not be used interchangeably before saving.
  EXPECT_EQ(update_tree_struct(nullptr, 0, 0), 4) << "the deleted record stays until the list is saved";
  ASSERT_EQ(saveEditor(list_), 0);
  IniRead ini = readIni(list_);
  EXPECT_EQ(ini.keys("TD"), (std::vector<std::string>{"Item1", "Item2", "Item3"}));
  EXPECT_EQ(ini.value("TD", "Item1"), line(1, "A", "a"));
  EXPECT_EQ(ini.value("TD", "Item2"), line(2, "C", "c"));
  EXPECT_EQ(ini.value("TD", "Item3"), line(3, "D", "d"));
}

TEST_F(ExportItemListTest, ThePositionDialogMovesAnItemAndSetsItsColumns) {
  writeList("[TD]\nItem1=" + line(1, "A", "a") + "\nItem2=" + line(2, "B", "b") + "\nItem3=" + line(3, "C", "c") +
            "\n[TL]\nItem4=" + line(4, "D", "d") + "\n");
  ASSERT_EQ(openEditor(list_), 0);
  select("(4) d");
  ASSERT_EQ(position_in_treelist(GetParentPanel(), 5, EVENT_COMMIT, nullptr, 0, 0), 0);
  int dialog = cvi_test_find_panel("EXCELPOS");
  ASSERT_GT(dialog, 0);
  char title[300] = "";
  GetPanelAttribute(dialog, ATTR_TITLE, title);
  EXPECT_STREQ(title, "(4) d");
  int number = 0, column1 = -1, column4 = -1;
  // In the dialog, control 4 holds the item number, and controls 7 and 10 are the switches for
  // columns 1 and 4.
  GetCtrlVal(dialog, 4, &number);
  GetCtrlVal(dialog, 7, &column1);
  GetCtrlVal(dialog, 10, &column4);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(column1, 1);
  EXPECT_EQ(column4, 0);
  // Moving item 4 to position 1 pushes the items 1, 2 and 3 up by one. The nodes stay in their
  // places in the tree, since an item never leaves its file type; just the bracketed numbers
  // change.
  SetCtrlVal(dialog, 4, 1);
  SetCtrlVal(dialog, 10, 1);  // column 4 too
  cvi_input_commit(dialog, 5);
  // The events have to be processed before the test can expect the dialog to be gone.
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("EXCELPOS"), 0);
  EXPECT_EQ(nodes(), (std::vector<std::string>{"TD values", "Time series", "(2) a", "(3) b", "(4) c", "TL values",
                                               "Time series", "(1) d"}));
  ASSERT_EQ(saveEditor(list_), 0);
  IniRead ini = readIni(list_);
  EXPECT_EQ(ini.value("TD", "Item1"), line(2, "A", "a"));
  EXPECT_EQ(ini.value("TD", "Item3"), line(4, "C", "c"));
  // Column 4 adds 2048 to the former 384, which gives 2432. The key is still Item4, because it
  // follows the place in the file and not the new item number 1.
  EXPECT_EQ(ini.value("TL", "Item4"), "1;eval_rms;xt;D;;;2432;-1;0;d");
}

TEST_F(ExportItemListTest, APositionOutsideTheListIsRefusedAndEscapeLeaves) {
  writeList("[TD]\nItem1=" + line(1, "A", "a") + "\nItem2=" + line(2, "B", "b") + "\nItem3=" + line(3, "C", "c") +
            "\nItem4=" + line(4, "D", "d") + "\n");
  ASSERT_EQ(openEditor(list_), 0);
  select("(2) b");
  // With four items in the list, 9 lies above the valid positions and 0 below them.
  for (int wrong : {9, 0}) {
    ASSERT_EQ(position_in_treelist(GetParentPanel(), 5, EVENT_COMMIT, nullptr, 0, 0), 0);
    int dialog = cvi_test_find_panel("EXCELPOS");
    ASSERT_GT(dialog, 0);
    SetCtrlVal(dialog, 4, wrong);
    std::string log = stderrOf([&] {
      cvi_input_commit(dialog, 5);
      cvi_test_run_until_idle();
    });
    EXPECT_NE(log.find("refused"), std::string::npos) << wrong;
    // A refused position closes the dialog too, so each round has to open it again.
    EXPECT_EQ(cvi_test_find_panel("EXCELPOS"), 0);
  }
  EXPECT_EQ(nodes(), (std::vector<std::string>{"TD values", "Time series", "(1) a", "(2) b", "(3) c", "(4) d"}));
  ASSERT_EQ(position_in_treelist(GetParentPanel(), 5, EVENT_COMMIT, nullptr, 0, 0), 0);
  int dialog = cvi_test_find_panel("EXCELPOS");
  ASSERT_GT(dialog, 0);
  cvi_input_post_panel(dialog, EVENT_KEYPRESS, 0x300, 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("EXCELPOS"), 0) << "Escape removes the dialog";
  ASSERT_EQ(position_in_treelist(GetParentPanel(), 5, EVENT_COMMIT, nullptr, 0, 0), 0);
  dialog = cvi_test_find_panel("EXCELPOS");
  cvi_input_close(dialog);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("EXCELPOS"), 0) << "closing removes the dialog";
  // Index 3 is the second item, after the file type node, the group node and item 1.
  EXPECT_EQ(nodes()[3], "(2) b");
}

TEST_F(ExportItemListTest, AMarkerOnlyFileOpensEmptyAndRecordingStartsASection) {
  writeList("");
  ASSERT_EQ(openEditor(list_), 0);
  EXPECT_TRUE(nodes().empty());
  // Both commands need a selected node and return -1 without one.
  EXPECT_EQ(loeschen(GetParentPanel(), 2, EVENT_COMMIT, nullptr, 0, 0), -1) << "nothing selected";
  EXPECT_EQ(position_in_treelist(GetParentPanel(), 5, EVENT_COMMIT, nullptr, 0, 0), -1);
  EXPECT_EQ(show(5, 4, 0, "Urms", 1), 0);
  // show() passes an empty tree text, so the node consists of the number and a blank.
  EXPECT_EQ(nodes(), (std::vector<std::string>{"TVS values", "Time series", "(1) "}));
  ASSERT_EQ(saveEditor(list_), 0);
  EXPECT_EQ(readIni(list_).value("TVS", "Item1"), "1;eval_rms;xt;Urms;;;384;-1;0;");
}

TEST_F(ExportItemListTest, AFileWithoutTheMarkerIsRefused) {
  // Written directly, since writeList() would add the very marker this test leaves out.
  writeFile(list_, "[TD]\nItem1=" + line(1, "A", "a") + "\n");
  EXPECT_EQ(openEditor(list_), -1);
  EXPECT_EQ(tree_already_open, 0);
  EXPECT_EQ(get_add_ini_on(), 0);
  auto popups = cvi_test_popups();
  ASSERT_FALSE(popups.empty());
  EXPECT_EQ(popups.back().title, "Export item list");
  EXPECT_NE(popups.back().message.find("ASCII_PROTOCOL_INI_V3"), std::string::npos);
  // The refused file must not gain a marker or lose its items, so its content is compared as a
  // whole.
  EXPECT_EQ(readFile(list_), "[TD]\nItem1=" + line(1, "A", "a") + "\n") << "the file is left as it was";
}

TEST_F(ExportItemListTest, UnreplayableLoadedItemsAreSkipped) {
  // Three causes for skipping: the preparation digxt, which does not read back to a code, the item
  // number 120 beyond the 100 items of a list, and the section EN, whose name is not read as a
  // file type.
  writeList("[TD]\nItem1=" + line(1, "A", "a") + "\nItem2=2;eval_rms;digxt;Din;;;384;-1;0;dig\nItem3=" +
            line(120, "Z", "z") + "\n[EN]\nItem4=" + line(3, "E", "e") + "\n");
  // Skipped items do not make opening fail: the result stays 0, and the log names what was left
  // out.
  std::string log = stderrOf([&] { ASSERT_EQ(openEditor(list_), 0); });
  EXPECT_EQ(nodes(), (std::vector<std::string>{"TD values", "Time series", "(1) a"}));
  EXPECT_NE(log.find("Item2"), std::string::npos) << log;
  EXPECT_NE(log.find("Item3"), std::string::npos) << log;
  EXPECT_NE(log.find("EN"), std::string::npos) << log;
}

TEST_F(ExportItemListTest, TheCorvan1DEditionRecomputesTreeTextsOnLoading) {
  Set_ProgrammType(2);
  // Feeders 1 and 3 have names, and the part before the "@" is what shows up in the tree text.
  install(0, {{"Abgang1", {"North@main hall"}}, {"Abgang3", {"South@yard"}}});
  writeList("[M40]\nItem1=1;eval_m40;xt;P rms 1N Line NoName 0;;;384;-1;5;stale\n"
            "Item2=2;eval_m40;xt;P rms 1N Abgang 2;;;384;-1;0;stale\n");
  ASSERT_EQ(openEditor(list_), 0);
  ASSERT_EQ(saveEditor(list_), 0);
  IniRead ini = readIni(list_);
  // The flags repeat the feeder mask 5 of the first item: bits 0 and 2 stand for feeders 1 and 3.
  int flags[12] = {1, 0, 1};
  char sum[260] = "", quantity[260] = "", unit[260] = "";
  int feeder = 0;
  // The expected text is assembled with the program's own naming functions, so the test checks
  // that loading combines them and drops "stale", not the wording they produce.
  SummenAbgangName(flags, 1, sum);
  MessGrosse_Einheit_Abgang_Ermitteln("P rms 1N Line NoName 0", quantity, unit, &feeder);
  EXPECT_EQ(ini.value("M40", "Item1"),
            std::string("1;eval_m40;xt;P rms 1N Line NoName 0;;;384;-1;5;") + quantity + " " + sum);
  EXPECT_NE(std::string(sum).size(), 0u);
  std::string second = ini.value("M40", "Item2");
  // The quantity says "Abgang 2" but the name comes from Abgang3, so the number in the quantity
  // counts from 0.
  EXPECT_EQ(second.substr(second.size() - 6), " South") << second;
}

TEST_F(ExportItemListTest, QuittingDiscardsTheList) {
  ASSERT_EQ(openEditor(list_), 0);
  EXPECT_EQ(openEditor(list_), -1) << "the editor opens once";
  EXPECT_EQ(show(1, 4, 0, "Urms", 1), 0);
  EXPECT_EQ(quit_proto(GetParentPanel(), 4, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(tree_already_open, 0);
  EXPECT_EQ(get_add_ini_on(), 0);
  EXPECT_EQ(TV_TreeWindow(), nullptr);
  // The item was recorded in memory only, so after quitting the file has no TD keys.
  EXPECT_EQ(readIni(list_).keys("TD"), std::vector<std::string>{});
  EXPECT_EQ(quit_proto(GetParentPanel(), 4, EVENT_COMMIT, nullptr, 0, 0), -1) << "no list";
}

TEST_F(ExportItemListTest, ALongTreeTextIsCutSoTheLineFits) {
  // Longer than a saved line may become, so the cut has to fall inside this text.
  const std::string longText(240, 'x');
  writeList("[TD]\nItem1=" + line(1, "A", "a") + "\nItem2=" + line(2, "B", longText.c_str()) + "\n");
  ASSERT_EQ(openEditor(list_), 0);
  EXPECT_EQ(show(1, 4, 0, "C", 1), 0);
  ASSERT_EQ(saveEditor(list_), 0);
  const std::string saved = readIni(list_).value("TD", "Item2");
  const std::string head = "2;eval_rms;xt;B;;;384;-1;0;";
  // The line ends at 199 characters. The fixed fields take 27 of them, which leaves 172 of the 240
  // characters of tree text.
  EXPECT_EQ(saved, head + std::string(199 - head.size(), 'x')) << "the fields the generator reads stay whole";
  // The item after the shortened one must come through whole, with its own key.
  EXPECT_EQ(readIni(list_).value("TD", "Item3"), "3;eval_rms;xt;C;;;384;-1;0;");
}

TEST_F(ExportItemListTest, AHarmonicsItemCarriesTheOrderAndTheSetPanelsSecondParameter) {
  EvaluationPanel_RegisterCallbacks();
  EvalSets_ResetForTests();
  const int choice = NewPanel(0, "choice", 0, 0, 200, 200);
  // Controls are added until an ID of 20 or more is reached, so that control 13, handed over
  // below, exists on the panel.
  for (int c = NewCtrl(choice, CTRL_COMMAND_BUTTON, "", 0, 0); c < 20;) c = NewCtrl(choice, CTRL_COMMAND_BUTTON, "", 0, 0);
  construct_eval_set(2, choice, 13, nullptr);
  const int setPanel = get_eval_set_handle(2);
  ASSERT_GT(setPanel, 0);
  // The set's second parameter list, as its fill routine leaves it.
  InsertListItem(setPanel, 16, -1, "relative", 0);
  InsertListItem(setPanel, 16, -1, "absolute", 1);
  // The value 1 of this list becomes the second parameter in "fftbar(5, 1)"; without an open panel
  // the same graph is saved with 0.
  SetCtrlVal(setPanel, 16, 1);
  ASSERT_EQ(openEditor(list_), 0);
  EXPECT_EQ(show(1, 2, 1, "Spect U", 3, -1, 0, 5), 0);
  ASSERT_EQ(saveEditor(list_), 0);
  EXPECT_EQ(readIni(list_).value("TD", "Item1"), "1;eval_ober;fftbar(5, 1);Spect U;;;1920;-1;0;");
  // The set goes as its chooser's close takes it, its records with it.
  close_panel(setPanel, nullptr);
  DiscardPanel(setPanel);
  EvalSets_ResetForTests();
}
