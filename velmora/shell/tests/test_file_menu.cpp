// The file menu on a fixture program folder: kinds by the last dot, failed
// reads, save-as, erase by base name, the description table, the store
// button's replies and the window copy dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cvi_bitmap.h"
#include "cvi_table.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "service_doubles.h"
#include "shell/file_menu.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/shell_standins.h"
#include "shell/status_line.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;

namespace {

class FileMenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
    std::snprintf(default_def_path, sizeof default_def_path, "%s", "vdf_31");
    std::snprintf(default_def_name, sizeof default_def_name, "%s", "europe.vdf");
    fs::create_directories(file("vdf_31"));
    writeFile(file("vdf_31/europe.vdf"), "[Definition]\n");
    // A fatal failure in SetUp keeps the test body from running, so no test works on a main window
    // that did not open.
    ASSERT_EQ(DiplayMainPanel(), 0);
  }
  // File popups answer with *chosen* (cancel when empty); others with button 1.
  void answer(const std::string &chosen) {
    // The responder takes its own copy of the name because it is called long after answer() has
    // returned. It serves repeated popups, so one answer() can cover two saves in a row.
    cvi_test_set_popup_responder([chosen](const CviPopupShown &shown, std::string *text) {
      if (shown.kind == "file") {
        if (chosen.empty()) return 0;
        *text = chosen;
        return 1;
      }
      return 1;
    });
  }
  // Position of the first call with exactly this text, or -1. A result of 0 or more therefore
  // means "was called", and comparing two positions tests their order.
  int at(const std::string &call) {
    auto list = Standins_PanelCalls();
    auto it = std::find(list.begin(), list.end(), call);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
  }
  // The texts of message popups in the order shown; file dialogs are left out so that counts cover
  // only what the user was told or asked.
  std::vector<std::string> messages() {
    std::vector<std::string> texts;
    for (const auto &p : cvi_test_popups())
      if (p.kind != "file") texts.push_back(p.message);
    return texts;
  }
};

// Dots in folder names must not count. In "site.v1/dmess" the last dot of the whole path would
// give v and the result 1, but the file name has no dot, so its first letter d decides and the
// result is 0. "d.x/vmess" gives 1 in the same way, and "m.VDF" shows that case is ignored.
TEST_F(FileMenuTest, KindFollowsTheLetterAfterTheLastDotOfTheFileName) {
  fs::create_directories(file("site.v1"));
  struct Case {
    std::string name;
    int result;
  } cases[] = {{"site.v1/dmess", 0}, {"site.v1/m.def", 0}, {"site.v1/m.VDF", 1}, {"x.txt", -1}, {"d.x/vmess", 1}};
  fs::create_directories(file("d.x"));
  for (const Case &c : cases) {
    writeFile(file(c.name), "[Definition]\n");
    // Mode 1 opens the file already named in g_DefFileName without a dialog; the tests that use
    // mode 0 go through a file popup instead.
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file(c.name).c_str());
    // Starts a new call record, so at() below finds the read of this case and not one from an
    // earlier case.
    ServiceDoubles_Reset();
    EXPECT_EQ(Menu_File_Open_Proc(1), c.result) << c.name;
    EXPECT_GE(at("read_def " + file(c.name) + " 0 0 0"), 0) << "read all the same: " << c.name;
    // An opened definition may leave its editor behind; it is closed so that the next case starts
    // without one.
    if (int editor = cvi_test_find_panel("SETTING")) MyDiscardPanel(editor);
  }
  // "x.txt" through the command-line entry opens no evaluation window.
  ServiceDoubles_Reset();
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("x.txt").c_str());
  MenuCallback(g_MenuHandle, kItemCommandLineFile, nullptr, 0);
  EXPECT_EQ(at("Auswert_Panel_Start_Proc"), -1);
}

TEST_F(FileMenuTest, FailedReadKeepsThePreviousDefinitionCurrentUnderItsName) {
  std::string previous = file("previous.def");
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", previous.c_str());
  // A definition there that cannot be read.
  writeFile(file("unreadable.def"), "[Definition]\n");
  // The file exists, so only this forced result makes the read fail. The setting is put back
  // straight after the call, because the later steps rely on the normal rule again.
  Standins_SetReadDefResult(-1);
  answer(file("unreadable.def"));
  EXPECT_EQ(Menu_File_Open_Proc(0), -1);
  Standins_SetReadDefResult(kStandinByExistence);
  EXPECT_EQ(std::string(g_DefFileName), previous);
  EXPECT_GE(at("SetDefDataCurrentBuffer 0"), 0);
  // The order matters: buffer 0 has to become current again after the failed read, otherwise the
  // program would go on with the rejected buffer.
  EXPECT_GT(at("SetDefDataCurrentBuffer 0"), at("read_def " + file("unreadable.def") + " 0 0 0"));
  char shown[1024] = "";
  GetCtrlVal(GetStatusLinePanel(), StatusZeile_FieldControl(2), shown);
  EXPECT_NE(std::string(shown).find("previous.def"), std::string::npos) << shown;
  // Cancelling leaves the agreed marker.
  answer("");
  EXPECT_EQ(Menu_File_Open_Proc(0), -1);
  // A cancelled dialog returns -1 just as a failed read does. Callers can tell them apart only by
  // the name, which is the marker here and the previous file above.
  EXPECT_EQ(std::string(g_DefFileName), "nofile.err");
}

TEST_F(FileMenuTest, NewDefinitionWithoutTheDefaultDefinitionNamesTheFileItLookedFor) {
  // A program folder made without its default definitions.
  fs::remove(file("vdf_31/europe.vdf"));
  // Mode 2 starts a new definition from the file made up of default_def_path and default_def_name,
  // here vdf_31/europe.vdf, so the message has to name that path.
  EXPECT_EQ(Menu_File_Open_Proc(2), -1);
  auto texts = messages();
  ASSERT_EQ(texts.size(), 1u) << "the person is told, not left with nothing";
  EXPECT_NE(texts[0].find(file("vdf_31/europe.vdf")), std::string::npos) << texts[0];
  // With the file there, the editor opens without a word.
  writeFile(file("vdf_31/europe.vdf"), "[Definition]\n");
  EXPECT_EQ(Menu_File_Open_Proc(2), 0);
  // The popup record is not cleared between the two calls, so a count still at 1 means that the
  // second one showed nothing.
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(FileMenuTest, SaveAsWithAFailedWriteChangesNothing) {
  std::string current = file("current.def");
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", current.c_str());
  // Opens the editor, whose title is one of the places that show the current file name; newpanel
  // is its handle.
  Edit_Proc(0, 0, 0);
  char before[512] = "";
  GetPanelAttribute(newpanel, ATTR_TITLE, before);
  Standins_SetWriteDefResult(-1);
  answer(file("new.def"));
  EXPECT_EQ(Menu_File_Saveas_Proc(), -1);
  EXPECT_EQ(std::string(g_DefFileName), current);
  char after[512] = "";
  GetPanelAttribute(newpanel, ATTR_TITLE, after);
  EXPECT_STREQ(after, before);
  auto texts = messages();
  ASSERT_EQ(texts.size(), 1u);
  // rfind with position 0 tests the beginning only, so further text may follow the file name in
  // the message.
  EXPECT_EQ(texts[0].rfind("The definition could not be written to " + file("new.def"), 0), 0u) << texts[0];
  // A write that succeeds names the new file everywhere.
  Standins_SetWriteDefResult(500);
  EXPECT_EQ(Menu_File_Saveas_Proc(), 0);
  EXPECT_EQ(std::string(g_DefFileName), file("new.def"));
  GetPanelAttribute(newpanel, ATTR_TITLE, after);
  EXPECT_EQ(std::string(after), "Settings  -  " + file("new.def"));
}

// A name typed without an extension is saved as a default definition, the
// kind the dialog proposes, and File > Open lists it and opens it as one.
TEST_F(FileMenuTest, SaveAsANameWithoutAnExtensionWritesADefaultDefinitionThatOpenLists) {
  Edit_Proc(0, 0, 0);
  Standins_SetWriteDefResult(500);
  answer(file("north_bay3_en50160"));
  EXPECT_EQ(Menu_File_Saveas_Proc(), 0);
  const std::string saved = file("north_bay3_en50160.vdf");
  EXPECT_EQ(std::string(g_DefFileName), saved);
  // The completed name must reach the writer too, not only g_DefFileName; otherwise the file on
  // disk and the shown name would differ.
  EXPECT_GE(at("write_def " + saved + " 0"), 0);
  writeFile(saved, "[Definition]\n");  // what the definition's writer leaves there
  if (int editor = cvi_test_find_panel("SETTING")) MyDiscardPanel(editor);
  // Removes the save dialog from the record, so that shown.front() below is the open dialog.
  cvi_test_clear_popups();
  // The folder where File > Open starts; it has to be the one just saved to, or the list could not
  // contain the new file.
  WriteAppIniFile("Path", "LastOpenPath", file("").c_str(), 0);
  answer(saved);
  EXPECT_EQ(Menu_File_Open_Proc(0), 1) << "a default definition";
  const std::vector<CviPopupShown> shown = cvi_test_popups();
  ASSERT_FALSE(shown.empty());
  const std::vector<std::string> &listed = shown.front().listed;
  EXPECT_NE(std::find(listed.begin(), listed.end(), "north_bay3_en50160.vdf"), listed.end())
      << "File > Open lists what Save as wrote";
}

TEST_F(FileMenuTest, EraseDeletesTheMeasurementButKeepsTheDefaultDefinition) {
  // m.def, m.M4 and m.CUT share the base name and go together. mx.def guards against matching by
  // prefix: it also begins with m but belongs to another measurement.
  for (const char *name : {"m.def", "m.M4", "m.CUT", "m.vdf", "mx.def"}) writeFile(file(name), "x");
  answer(file("m.def"));
  EXPECT_EQ(Menu_File_Erase(), 0);
  for (const char *gone : {"m.def", "m.M4", "m.CUT"}) EXPECT_FALSE(fs::exists(file(gone))) << gone;
  for (const char *kept : {"m.vdf", "mx.def"}) EXPECT_TRUE(fs::exists(file(kept))) << kept;
  auto shown = cvi_test_popups();
  ASSERT_GE(shown.size(), 2u);
  // Entry 0 is the file dialog and entry 1 the question that follows it.
  EXPECT_NE(shown[1].message.find(".vdf"), std::string::npos) << "the question names what is kept";
}

TEST_F(FileMenuTest, DescriptionRowsSplitAtTheSeparatorOrAfterTheColon) {
  // Rows are separated by a backslash and the letter n, two characters and not a newline. Row 1
  // has no "@" and splits after its colon, row 2 splits at "@" with the blanks around the text
  // trimmed, and row 3 has neither, so it goes to the second column whole. The variable is static
  // so that the lambda can read it without a capture.
  static const char *stored = "Ort: Halle 3\\nKunde@ Stadtwerke \\nohne Trenner mit langem Text";
  Standins_SetDefinitionStrings([](const char *key) -> const char * {
    return std::strcmp(key, "description") == 0 ? stored : nullptr;
  });
  Edit_Proc(0, 0, 0);
  auto cell = [&](int column, int row) {
    char text[512] = "";
    GetTableCellVal(newpanel, 21, MakePoint(column, row), text);
    return std::string(text);
  };
  EXPECT_EQ(cell(1, 1), "Ort:");
  EXPECT_EQ(cell(2, 1), "Halle 3");
  EXPECT_EQ(cell(1, 2), "Kunde");
  EXPECT_EQ(cell(2, 2), "Stadtwerke");
  EXPECT_EQ(cell(1, 3), "");
  EXPECT_EQ(cell(2, 3), "ohne Trenner mit lan");  // cut to 20
  char back[kDescriptionSize];
  Description_FromTable(newpanel, back, sizeof back);
  // Saving puts "@" between the columns and keeps the colon in the label. On the next load the row
  // therefore splits at "@" and no longer depends on the colon.
  EXPECT_EQ(std::string(back).rfind("Ort:@Halle 3\\nKunde@Stadtwerke\\n@ohne Trenner mit lan", 0), 0u) << back;
  // Over-long cells are cut before joining: ten full rows fit the store.
  for (int row = 1; row <= 10; row++) {
    SetTableCellVal(newpanel, 21, MakePoint(1, row), std::string(300, 'L').c_str());
    SetTableCellVal(newpanel, 21, MakePoint(2, row), std::string(900, 'T').c_str());
  }
  Description_FromTable(newpanel, back, sizeof back);
  // Labels are cut to 20 characters and texts to 200. Ten rows of 20 + 1 + 200 and nine
  // two-character separators make 2210 + 18 = 2228, which has to fit in kDescriptionSize together
  // with the terminator.
  EXPECT_EQ(std::strlen(back), 10u * (20 + 1 + 200) + 9u * 2);
  ServiceDoubles_Reset();
  saveusertxt(newpanel, 0, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(Standins_PanelCalls().back(), std::string("put_string description 1 ") + back);
}

// The default definitions hold five description rows; the editor's table has
// ten, and every row is stored, so the first save adds five empty "@" rows.
// They must stay empty on every later save and show as nothing.
TEST_F(FileMenuTest, ASavedDescriptionKeepsItsRowsOverRepeatedSaves) {
  // The last row holds both separators. "@" has to win over the colon, or the row would split
  // after "Europe:" and its label would change with the save.
  static std::string stored = "Location@\\nFeeder@\\nCustomer@\\nOperator@\\nRemark@Europe: 230 V, 50 Hz";
  const std::string want = "Location@\\nFeeder@\\nCustomer@\\nOperator@\\nRemark@Europe: 230 V, 50 Hz"
                           "\\n@\\n@\\n@\\n@\\n@";
  for (int save = 1; save <= 3; save++) {
    Standins_SetDefinitionStrings([](const char *key) -> const char * {
      return std::strcmp(key, "description") == 0 ? stored.c_str() : nullptr;
    });
    Edit_Proc(0, 0, 0);
    ServiceDoubles_Reset();
    saveusertxt(newpanel, 0, EVENT_COMMIT, nullptr, 0, 0);
    const std::string call = Standins_PanelCalls().back();
    const std::string head = "put_string description 1 ";
    ASSERT_EQ(call.rfind(head, 0), 0u) << call;
    EXPECT_EQ(call.substr(head.size()), want) << "save " << save;
    // What was saved is the input of the next round, so a row that gained a character on each save
    // would show up by the second one.
    stored = call.substr(head.size());
    char text[512] = "";
    GetTableCellVal(newpanel, 21, MakePoint(2, 5), text);
    EXPECT_STREQ(text, "Europe: 230 V, 50 Hz");
    for (int row = 6; row <= 10; row++) {
      for (int column = 1; column <= 2; column++) {
        GetTableCellVal(newpanel, 21, MakePoint(column, row), text);
        EXPECT_STREQ(text, "") << "row " << row << " column " << column << ", save " << save;
      }
    }
  }
}

TEST_F(FileMenuTest, StoringTheReferenceDefinitionByTheRecordersReply) {
  connectAs(4);
  // written is the result of writing the definition before it is sent; a negative value means
  // there is nothing to send. "NOK" contains "OK", so a plain substring search would wrongly take
  // it for success.
  struct Case {
    const char *reply;
    int written;
    const char *message;  // nullptr: none
  } cases[] = {
      {"OK", 1234, nullptr},
      {"NOK", 1234, "The recorder did not accept the definition."},
      {"P", 1234, "The recorder refused the definition: password required."},
      {"", 1234, "The recorder did not accept the definition."},
      {"OK", -1, "The recorder did not accept the definition."},
  };
  for (const Case &c : cases) {
    ServiceDoubles_Reset();
    connectAs(4);
    Standins_SetMailboxReply(c.reply);
    Standins_SetWriteDefResult(c.written);
    std::snprintf(definmem, sizeof definmem, "%s", "ref.def");
    Edit_Proc(1, 1, 1);
    int editor = newpanel;
    cvi_test_clear_popups();
    answer("");
    Shutdownsave(editor, 3, EVENT_COMMIT, nullptr, 0, 0);
    auto texts = messages();
    // The first popup is the question.
    std::vector<std::string> after(texts.begin() + 1, texts.end());
    if (c.message) {
      ASSERT_EQ(after.size(), 1u) << c.reply << " " << c.written;
      EXPECT_EQ(after[0], c.message);
    } else {
      EXPECT_TRUE(after.empty()) << c.reply;
    }
    // -1 means no command was sent, 1 the exact command with the written size 1234, and 2 a
    // command with other text. A failed write must leave it at -1: the recorder is not told to
    // load a definition that was never written.
    int sent = -1;
    for (const std::string &call : Standins_PanelCalls())
      if (call.rfind("vlmtalk", 0) == 0) sent = call == "vlmtalk DEV INITPARTIAL 1234" ? 1 : 2;
    EXPECT_EQ(sent, c.written < 0 ? -1 : 1) << c.reply;
    // The name changes from ref.def to ref.ndf in the failing cases as well.
    EXPECT_EQ(std::string(definmem), "ref.ndf");
    EXPECT_EQ(cvi_test_find_panel("SETTING"), 0) << "the editor closes in every case";
  }
}

TEST_F(FileMenuTest, ReferenceDefinitionNameIsReadWithItsWidth) {
  connectAs(1);
  std::string longName(400, 'n');
  Standins_SetMailboxReply(("OK " + longName + " 512").c_str());
  editrefrenzedef(g_MenuHandle, 577, nullptr, 0);
  // The 400 characters of the reply are cut to 259, so that name and terminator together take 260
  // bytes instead of running past the buffer.
  EXPECT_EQ(std::strlen(definmem), 259u);
  EXPECT_EQ(g_DefFileLoaded, 0);
}

TEST_F(FileMenuTest, ClipboardDialogKeepsOneEntryAndCopiesTheWholeMainWindow) {
  // The dialog lists the main window at index 0, then the child windows in the order they were
  // opened: A at 1, B at 2, Wide at 3. The indices below depend on this order.
  int a = MyNewPanel(0, "A", 10, 10, 100, 100), b = MyNewPanel(0, "B", 10, 200, 100, 100);
  MyDisplayPanel(a, 0, 0, -1);
  MyDisplayPanel(b, 0, 0, -1);
  // A third window, widened past the area once open (it opens inside it),
  // gives the area something to scroll.
  int wide = MyNewPanel(0, "Wide", 10, 10, 100, 3000);
  MyDisplayPanel(wide, 0, 0, -1);
  SetPanelSize(wide, 100, 3000);
  ChildPanel_SetScrollBars();
  zwablage(g_MenuHandle, 0, nullptr, 0);
  int dialog = cvi_test_find_panel("CLIPWIN");
  ASSERT_GT(dialog, 0);
  int checked = 0;
  GetNumCheckedItems(dialog, 2, &checked);
  EXPECT_EQ(checked, 1) << "only the last normal window";
  int on = 0;
  IsListItemChecked(dialog, 2, 3, &on);
  EXPECT_EQ(on, 1);
  cvi_input_check_item(dialog, 2, 0, 1);  // the main window
  // The click is only queued as an event; the dialog's callback, which moves the mark, has run
  // once the queue is empty. Reading the list earlier would show the state before it.
  cvi_test_run_until_idle();
  // Clicking another entry moves the mark; unchecking the only one puts it back.
  GetNumCheckedItems(dialog, 2, &checked);
  EXPECT_EQ(checked, 1);
  cvi_input_check_item(dialog, 2, 0, 0);
  cvi_test_run_until_idle();
  IsListItemChecked(dialog, 2, 0, &on);
  EXPECT_EQ(on, 1);
  cvi_input_check_item(dialog, 2, 1, 1);
  cvi_test_run_until_idle();
  GetNumCheckedItems(dialog, 2, &checked);
  EXPECT_EQ(checked, 1);
  IsListItemChecked(dialog, 2, 1, &on);
  EXPECT_EQ(on, 1);
  // The main window is chosen again, because this is the mark that zwcopy acts on.
  cvi_input_check_item(dialog, 2, 0, 1);
  cvi_test_run_until_idle();
  // Taken before the copy, which enlarges the window for a moment. The same values must be found
  // afterwards, or the user's window would stay resized.
  int height = 0, width = 0;
  GetPanelAttribute(g_MainPanelHandle, ATTR_HEIGHT, &height);
  GetPanelAttribute(g_MainPanelHandle, ATTR_WIDTH, &width);
  zwcopy(dialog, 4, EVENT_COMMIT, nullptr, 0, 0);
  int bitmap = 0, available = 0;
  ClipboardGetBitmap(&bitmap, &available);
  ASSERT_EQ(available, 1);
  int bitmapWidth = 0, bitmapHeight = 0;
  GetBitmapInfo(bitmap, &bitmapWidth, &bitmapHeight);
  EXPECT_GT(bitmapWidth, width) << "the window was enlarged to show everything";
  // ClipboardGetBitmap hands over a bitmap that belongs to the caller, so the test has to discard
  // it.
  DiscardBitmap(bitmap);
  int afterHeight = 0, afterWidth = 0;
  GetPanelAttribute(g_MainPanelHandle, ATTR_HEIGHT, &afterHeight);
  GetPanelAttribute(g_MainPanelHandle, ATTR_WIDTH, &afterWidth);
  EXPECT_EQ(afterHeight, height);
  EXPECT_EQ(afterWidth, width);
  EXPECT_EQ(cvi_test_find_panel("CLIPWIN"), 0);
}

}  // namespace
