// Menu texts by program type, recent files (read back by Python's
// configparser), the language choice, the main panel's minimum size and the
// status line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"
#include "shell/status_line.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"

namespace {

// The menu text list in its published form: item, message, "m" for a menu title.
const char kTextList[] =
    "2 3.024 m;3 3.025;4 3.026;5 3.027;9 3.084;7 3.028;6 3.029;11 3.030;12 3.031 m;13 3.032;18 3.033;112 3.034;"
    "130 3.035;267 3.036;309 3.037;323 3.038;355 3.039;381 3.040;233 3.135;87 3.136;15 3.001;16 3.002;399 3.003;"
    "400 3.004;401 3.005;403 3.006;424 3.007;448 3.008;472 3.009;496 3.010;520 3.011;528 3.012;536 3.013;539 3.014;"
    "542 3.041 m;557 3.042 m;569 3.043;571 3.044;572 3.045;573 3.046;574 3.047;558 3.015;560 3.048;561 3.049;"
    "562 3.050;563 3.016;566 3.083;565 3.051;567 3.052;568 3.053;576 3.054;577 3.055;579 3.056;581 3.057;"
    "582 3.058 m;583 3.059;584 3.060;589 3.061;590 3.079;591 3.080;596 3.062;587 3.063;586 3.064;593 3.065;"
    "588 3.066;594 3.067;598 3.069 m;605 3.070;604 3.071;606 3.072 m;628 3.073;629 3.074;631 3.075;627 3.076;"
    "632 3.077;607 3.078;630 3.081;633 3.082 m;634 3.086;543 3.088;544 3.089;545 3.090;547 3.091;"
    "548 3.092;549 3.093;552 3.094;551 3.095;550 3.096;555 3.097;556 3.099;554 3.101;612 3.017;614 3.018;"
    "616 3.019;617 3.020;618 3.021;620 3.022;621 3.023;622 3.131;624 3.132;625 3.133;626 3.134";

// One entry of kTextList. isMenu decides whether item is looked up as a menu title or as a menu
// item.
struct Row {
  int item;
  std::string message;
  bool isMenu;
};

// Splits at the semicolons and then at blanks: "2 3.024 m" becomes item 2, message 3.024, a menu
// title. For "3 3.025" nothing is left for the mark, so it stays empty and the row is an item.
std::vector<Row> text_list() {
  std::vector<Row> rows;
  std::stringstream all(kTextList);
  std::string entry;
  while (std::getline(all, entry, ';')) {
    std::stringstream fields(entry);
    Row row{0, "", false};
    std::string mark;
    fields >> row.item >> row.message >> mark;
    row.isMenu = mark == "m";
    rows.push_back(row);
  }
  return rows;
}

class MainMenuTest : public ShellTest {
 protected:
  // Every text of the list reads "T<message>", the model-name texts carry the placeholder.
  void SetUp() override {
    // Each text names its own message, so a wrong assignment shows up in the comparison. 3.084 and
    // 3.016 are left out of the general rule because they need the placeholder, which the menu
    // replaces with message 2.090.
    ShellTest::SetUp();
    std::vector<std::string> lines = {"3.102\tEnglish", "3.103\tGerman", "2.090\tMODEL", "2.091\tMODELS"};
    for (const Row &row : text_list())
      if (row.message != "3.084" && row.message != "3.016") lines.push_back(row.message + "\tT" + row.message);
    lines.push_back("3.084\tStart #brannt4410#");
    lines.push_back("3.016\t#brannt4410# link");
    // The labels and states of the status line are not in kTextList, so they are added here in the
    // same form.
    for (const char *m : {"3.119", "3.120", "3.121", "3.122", "3.123", "3.124", "3.125", "3.126", "3.127", "3.128",
                          "3.129", "3.130"})
      lines.push_back(std::string(m) + "\tT" + m);
    useMessages(lines);
    // A second language with a different text for 3.024, the title of menu 2, which is how the
    // language test sees that the menu was rebuilt.
    writeMessages("msg_deu.dat", "deu", {"3.102\tEnglisch", "3.103\tDeutsch", "3.024\tDatei"});
    writeFile(messageFile("language.dat"), "usa\r\ndeu\r\n");
    SetProgrammType(4);
  }
  std::string itemName(int item) {
    char name[512] = "";
    if (GetMenuBarAttribute(g_MenuHandle, item, ATTR_ITEM_NAME, name) < 0) return "<none>";
    return name;
  }
  std::string menuName(int menu) {
    char name[512] = "";
    if (GetMenuBarAttribute(g_MenuHandle, menu, ATTR_MENU_NAME, name) < 0) return "<none>";
    return name;
  }
  bool exists(int item) { return itemName(item) != "<none>"; }
  // Reads the menu from the run-time's model, because the tests need the number and order of the
  // items. The list is a copy and does not follow later changes.
  std::vector<int> fileMenu() {
    const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
    return bar->menus.at(kFileMenu).items;
  }
};

TEST_F(MainMenuTest, EveryListedEntryCarriesItsText) {
  Set_ProgrammType(4);
  ASSERT_EQ(DiplayMainPanel(), 0);
  // The skipped rows are entries that type 4 removes, entries the window menu's rebuild empties,
  // and items 9 and 563, whose replaced placeholder is checked after the loop.
  for (const Row &row : text_list()) {
    if (row.item == 9 || row.item == 563) continue;
    if (row.item == 574) continue;  // removed for type 4
    if (row.item == 604 || row.item == 605) continue;  // the window menu's rebuild empties it
    if (row.item >= 399 && row.item <= 539 && row.item != 403 + 1000) {
      if (row.item == 399 || row.item == 400 || row.item == 401 || row.item == 403 || row.item == 424 ||
          row.item == 448 || row.item == 472 || row.item == 496 || row.item == 520 || row.item == 528 ||
          row.item == 536 || row.item == 539)
        continue;  // removed for type 4
    }
    EXPECT_EQ(row.isMenu ? menuName(row.item) : itemName(row.item), "T" + row.message) << row.item;
  }
  EXPECT_EQ(itemName(9), "Start MODEL");
  EXPECT_EQ(itemName(563), "MODEL link");
}

// Types 1 and 4 lose the m4 entries and item 574, type 2 loses the first-generation evaluations,
// and type 0 keeps all of them. Item 385 is gone and item 568 present for each type.
TEST_F(MainMenuTest, EachActiveTypeLosesItsEntries) {
  const std::vector<int> m4 = {399, 400, 401, 402, 403, 424, 448, 472, 496, 528, 520, 536, 539};
  const std::vector<int> firstGeneration = {18, 87, 112, 130, 233, 267, 309, 323, 355, 381};
  struct Case {
    int type;
    bool m4Kept, evaluationsKept, localDriveKept;
  } cases[] = {{1, false, true, false}, {4, false, true, false}, {2, true, false, true}, {0, true, true, true}};
  for (const Case &c : cases) {
    Set_ProgrammType(c.type);
    ASSERT_EQ(DiplayMainPanel(), 0);
    for (int item : m4) EXPECT_EQ(exists(item), c.m4Kept) << c.type << " " << item;
    for (int item : firstGeneration) EXPECT_EQ(exists(item), c.evaluationsKept) << c.type << " " << item;
    EXPECT_EQ(exists(574), c.localDriveKept) << c.type;
    EXPECT_FALSE(exists(385));
    EXPECT_TRUE(exists(568));
    // The removals act on the loaded menu bar, so each type has to begin with a newly built panel.
    DiscardMainPanel();
  }
}

// Every text and removal of the menu set-up reaches an entry of the bar: the
// run-time refuses none of its ids or attributes, whatever the program type.
TEST_F(MainMenuTest, TheSetUpOfEachTypeReachesEveryEntryItNames) {
  for (int type : {0, 1, 2, 4}) {
    Set_ProgrammType(type);
    // The log goes on growing over the types; only the lines from this index on belong to the
    // set-up being checked.
    const size_t before = cvi_test_log().size();
    ASSERT_EQ(DiplayMainPanel(), 0);
    const std::vector<std::string> log = cvi_test_log();
    for (size_t k = before; k < log.size(); k++)
      EXPECT_TRUE(log[k].find("does not exist") == std::string::npos && log[k].find("is unknown") == std::string::npos)
          << "type " << type << ": " << log[k];
    DiscardMainPanel();
  }
}

TEST_F(MainMenuTest, RecentFilesKeepFourNewestFirstWithoutDoubles) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  // Counted before the first recent file, so the later checks do not depend on how many fixed
  // entries the menu has.
  size_t plainItems = fileMenu().size();
  std::vector<std::string> paths;
  for (int k = 0; k < 5; k++) {
    paths.push_back(file("m" + std::to_string(k) + ".def"));
    writeFile(paths.back(), "x");
  }
  char path[kRecentPathSize];
  std::strcpy(path, paths[0].c_str());
  // Mode 2 adds the path in the buffer as the newest entry and returns a positive value; modes 1
  // and 0 are used further down.
  int newest = RecentlyUsedVerwalten(2, 0, path);
  EXPECT_GT(newest, 0);
  EXPECT_EQ(fileMenu().size(), plainItems + 2) << "the separator comes with the first entry";
  // After five files the list holds m4, m3, m2 and m1. m0 was the oldest and fell out when the
  // fifth came in.
  for (int k = 1; k < 5; k++) {
    std::strcpy(path, paths[k].c_str());
    newest = RecentlyUsedVerwalten(2, 0, path);
  }
  // Reopening an entry moves it to the front without a second entry.
  std::string ini = run_python("pycheck.py", "ini " + shell_quote(file("program.ini")));
  EXPECT_NE(ini.find("RecentlyUsed|File0|" + paths[4]), std::string::npos) << ini;
  EXPECT_NE(ini.find("RecentlyUsed|File3|" + paths[1]), std::string::npos) << ini;
  EXPECT_EQ(ini.find(paths[0]), std::string::npos) << "the oldest fell out";
  const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
  // Serves first as a counter and then as the result: at the third recent file it takes that
  // item's id, and an id above 3 ends the loop. The third entry is m2 at this point.
  int third = 0;
  for (int id : fileMenu())
    if (bar->items.at(id).callbackData && std::strcmp(static_cast<const char *>(bar->items.at(id).callbackData), "FileRecentlyUsed") == 0) {
      if (++third == 3) third = id;
      if (third > 3) break;
    }
  char chosen[kRecentPathSize] = "";
  // Mode 1 copies the path of the chosen item into the buffer and moves the entry to the front:
  // m4, m3, m2, m1 becomes m2, m4, m3, m1.
  RecentlyUsedVerwalten(1, third, chosen);
  EXPECT_EQ(std::string(chosen), paths[2]);
  ini = run_python("pycheck.py", "ini " + shell_quote(file("program.ini")));
  EXPECT_NE(ini.find("RecentlyUsed|File0|" + paths[2]), std::string::npos) << ini;
  EXPECT_NE(ini.find("RecentlyUsed|File1|" + paths[4]), std::string::npos) << ini;
  EXPECT_NE(ini.find("RecentlyUsed|File2|" + paths[3]), std::string::npos) << ini;
  EXPECT_NE(ini.find("RecentlyUsed|File3|" + paths[1]), std::string::npos) << ini;
  // One separator and four files; reopening a file adds no item.
  EXPECT_EQ(fileMenu().size(), plainItems + 5);
  // A recent file that is gone changes nothing.
  std::filesystem::remove(paths[4]);
  // After the move m4 is the second recent file, so the second item with callback data is the one
  // whose file has just been deleted. An item id that does not exist gives the same -1.
  int fourthItem = 0, seen = 0;
  for (int id : fileMenu())
    if (bar->items.at(id).callbackData && ++seen == 2) fourthItem = id;
  EXPECT_EQ(RecentlyUsedVerwalten(1, fourthItem, chosen), -1);
  EXPECT_EQ(RecentlyUsedVerwalten(1, 99999, chosen), -1);
  // The separator goes with the entries.
  RemoveSectionAppIniFile("RecentlyUsed");
  EXPECT_EQ(RecentlyUsedVerwalten(0, 0, nullptr), 0);
  EXPECT_EQ(fileMenu().size(), plainItems);
}

TEST_F(MainMenuTest, OverlongRecentValuesAreSkipped) {
  // The value of 300 characters must be dropped whole, not cut to a path that was never opened.
  // The second value shows that blanks around a path are trimmed and that the bad entry does not
  // stop the reading.
  WriteAppIniFile("RecentlyUsed", "File0", std::string(300, 'a').c_str(), 0);
  WriteAppIniFile("RecentlyUsed", "File1", "  C:\\data\\x.def  ", 0);
  ASSERT_EQ(DiplayMainPanel(), 0);
  const cvi::MenuBar *bar = cvi::find_menu_bar(g_MenuHandle);
  std::vector<std::string> names;
  for (int id : fileMenu())
    if (bar->items.at(id).callbackData) names.push_back(bar->items.at(id).name);
  EXPECT_EQ(names, (std::vector<std::string>{"C:\\data\\x.def"}));
}

TEST_F(MainMenuTest, ChoosingALanguageCopiesItsFileAndRebuildsTheMenu) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  EXPECT_EQ(menuName(2), "T3.024");
  // The callback data is the language's short name and selects msg_deu.dat. The const_cast is
  // needed because a callback takes a pointer that is not const.
  Menu_Options_Choose_Proc(g_MenuHandle, 0, const_cast<char *>("deu"), 0);
  EXPECT_EQ(readFile(messageFile("message.dat")), readFile(messageFile("msg_deu.dat")));
  EXPECT_EQ(menuName(2), "Datei");
}

TEST_F(MainMenuTest, NormalMainWindowIsHeldAtItsMinimumSize) {
  // Stored before the panel is displayed, so the window comes up in normal size; the minimum does
  // not apply to a maximised one.
  WriteAppIniFile_Integer("PanelAttribute", "PANEL_AttrWindowZoom", 0);
  ASSERT_EQ(DiplayMainPanel(), 0);
  SetPanelSize(g_MainPanelHandle, 500, 700);
  // The size event is handed to the callback directly. 500 by 700 is below the limit in both
  // directions, so the height goes up to 600 and the width to 800.
  MainPanelCallBack(g_MainPanelHandle, EVENT_PANEL_SIZE, nullptr, 0, 0);
  int height = 0, width = 0;
  GetPanelAttribute(g_MainPanelHandle, ATTR_HEIGHT, &height);
  GetPanelAttribute(g_MainPanelHandle, ATTR_WIDTH, &width);
  EXPECT_EQ(height, 600);
  EXPECT_EQ(width, 800);
  // Maximised, the same size must be left alone, so the height stays at 500.
  SetPanelAttribute(g_MainPanelHandle, ATTR_WINDOW_ZOOM, VAL_MAXIMIZE);
  SetPanelSize(g_MainPanelHandle, 500, 700);
  MainPanelCallBack(g_MainPanelHandle, EVENT_PANEL_SIZE, nullptr, 0, 0);
  GetPanelAttribute(g_MainPanelHandle, ATTR_HEIGHT, &height);
  EXPECT_EQ(height, 500);
  // The developer key needs a second-generation link; close shuts the program down.
  MainPanelCallBack(g_MainPanelHandle, EVENT_KEYPRESS, nullptr, 0x5004F, 0);
  // The first half keeps back() from being called on an empty list, which would be undefined.
  EXPECT_TRUE(Standins_PanelCalls().empty() || Standins_PanelCalls().back() != "cv2_avg_online");
  connectAs(4);
  MainPanelCallBack(g_MainPanelHandle, EVENT_KEYPRESS, nullptr, 0x5004F, 0);
  EXPECT_EQ(Standins_PanelCalls().back(), "cv2_avg_online");
  // The link is taken out of plain-file mode first, so the kommline of 0 after the close shows
  // that the shutdown reset it.
  setkomm(3);
  MainPanelCallBack(g_MainPanelHandle, EVENT_CLOSE, nullptr, 0, 0);
  EXPECT_EQ(g_MainPanelHandle, 0);
  EXPECT_EQ(kommline, 0);  // shut down: plain files again, the station list released
  EXPECT_EQ(g_StationList, nullptr);
}

// Help > About is a window of its own: a title and a button that closes it.
TEST_F(MainMenuTest, AboutShowsItsTitleAndACloseButton) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  // Item 634 carries message 3.086, and the window it opens has the same text as its title.
  MenuCallback(g_MenuHandle, 634, nullptr, 0);
  int about = cvi_test_find_panel("SPLASH");
  ASSERT_GT(about, 0);
  int titleBar = 0, close = 0, visible = 0;
  char title[256] = "";
  GetPanelAttribute(about, ATTR_TITLEBAR_VISIBLE, &titleBar);
  GetPanelAttribute(about, ATTR_TITLE, title);
  // The close control is the one the title bar's own close button triggers, so both ways of
  // closing end in the same callback.
  GetPanelAttribute(about, ATTR_CLOSE_CTRL, &close);
  EXPECT_EQ(titleBar, 1);
  EXPECT_STREQ(title, "T3.086");
  ASSERT_GT(close, 0);
  GetCtrlAttribute(about, close, ATTR_VISIBLE, &visible);
  EXPECT_EQ(visible, 1);
  // The commit only queues the event; the window is gone after the queue has been worked off.
  EXPECT_EQ(cvi_input_commit(about, close), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_find_panel("SPLASH"), 0) << "the button closes it";
}

class StatusLineTest : public MainMenuTest {
 protected:
  // Takes a field number, which StatusZeile_FieldControl turns into the control's id. Field
  // numbers must not be passed to the run-time directly.
  std::string text(int field) {
    char value[1024] = "";
    GetCtrlVal(GetStatusLinePanel(), StatusZeile_FieldControl(field), value);
    return value;
  }
  // A failed read gives 0, which for ATTR_VISIBLE is the same as a hidden field.
  int ctrl(int field, int attribute) {
    int value = 0;
    GetCtrlAttribute(GetStatusLinePanel(), StatusZeile_FieldControl(field), attribute, &value);
    return value;
  }
  int lamp(int attribute) {
    int value = 0;
    GetCtrlAttribute(GetStatusLinePanel(), kStatusLamp, attribute, &value);
    return value;
  }
};

TEST_F(StatusLineTest, FieldsShowTrimmedTextAndFieldTwoTakesTheRest) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  // A field pads its text with two blanks on each side, which is why the expected strings below
  // carry them.
  EXPECT_EQ(text(12), "  T3.122  ");  // offline at start
  EXPECT_EQ(lamp(ATTR_ON_COLOR), 0xFF0000);
  // Blanks alone count as text: the field stays visible and they are kept. Only an empty string
  // hides it.
  StatusZeile(4, "   ", 1);
  EXPECT_EQ(text(4), "   ");
  EXPECT_EQ(ctrl(4, ATTR_VISIBLE), 1);
  StatusZeile(4, "", 1);
  EXPECT_EQ(ctrl(4, ATTR_VISIBLE), 0);
  // Too many folders are shortened in the middle: the drive, the first folder and the last three
  // parts stay, and b and c each become "...".
  StatusZeile_InsertFileName("C:\\a\\b\\c\\d\\e\\f.def");
  EXPECT_EQ(text(2), "  C:\\a\\...\\...\\d\\e\\f.def  ");
  EXPECT_EQ(text(1), "  T3.125  ");
  EXPECT_EQ(ctrl(2, ATTR_TEXT_COLOR), kStatusValueColour);
  EXPECT_EQ(ctrl(1, ATTR_TEXT_COLOR), VAL_BLACK);
  // Field 2 reaches from its left to the lamp's surround.
  int surroundLeft = 0, panelWidth = 0;
  GetCtrlAttribute(GetStatusLinePanel(), kStatusLampSurround, ATTR_LEFT, &surroundLeft);
  GetPanelAttribute(GetStatusLinePanel(), ATTR_WIDTH, &panelWidth);
  int used = 0;
  for (int field = 0; field < kStatusFields; field++)
    if (ctrl(field, ATTR_VISIBLE)) used += ctrl(field, ATTR_WIDTH);
  // 3 is the left margin. Together with the widths of the visible fields it must reach the lamp's
  // surround exactly, so field 2 leaves no gap and no overlap.
  EXPECT_EQ(3 + used, surroundLeft);
  // The fields follow one another from the left.
  EXPECT_EQ(ctrl(0, ATTR_LEFT), 3);
  EXPECT_EQ(ctrl(1, ATTR_LEFT), 3 + ctrl(0, ATTR_WIDTH));
  EXPECT_EQ(ctrl(2, ATTR_LEFT), ctrl(1, ATTR_LEFT) + ctrl(1, ATTR_WIDTH));
}

// A long file path beside the station fields of a narrow window: the path
// gives way at its start ("..." and its end, the file's name) and never runs
// over the fields after it, at 7 pixels a character in the run-time's
// metrics; a wide window shows it whole again.
TEST_F(StatusLineTest, ALongFilePathGivesWayAtItsStartToTheFieldsBesideIt) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  const std::string path = "/home/operator/measurements/substation-north/feeder-7/2024-03/enweek.def";
  StatusZeile_InsertOnLineStatus(1, "  Substation North ", "10.0.0.17", "", "3.2.1");
  StatusZeile_InsertFileName(path.c_str());
  // True when each visible field is wide enough for its text as the run-time measures it. A bold
  // field is allowed 2 pixels more per character, because the measuring call is not told about
  // bold type.
  auto fits = [&] {
    for (int field = 0; field < kStatusFields; field++) {
      if (!ctrl(field, ATTR_VISIBLE)) continue;
      int w = 0;
      GetTextDisplaySize(text(field).c_str(), nullptr, nullptr, &w);
      if (w > ctrl(field, ATTR_WIDTH) + 2 * ctrl(field, ATTR_TEXT_BOLD) * static_cast<int>(text(field).size())) return false;
    }
    return true;
  };
  SetPanelSize(g_MainPanelHandle, 600, 960);
  // The fields are laid out again here; changing the panel's size alone does not bring the texts
  // into line with the new width in this test.
  StatusZeile_Formatieren(0);
  EXPECT_NE(text(2).find("..."), std::string::npos) << text(2);
  EXPECT_NE(text(2).find("enweek.def"), std::string::npos) << text(2);
  EXPECT_TRUE(fits());
  // Field 2 has to end before field 5 begins. If field 5 has no position the limit is set so high
  // that the check passes.
  EXPECT_LE(ctrl(2, ATTR_LEFT) + ctrl(2, ATTR_WIDTH), ctrl(5, ATTR_LEFT) > 0 ? ctrl(5, ATTR_LEFT) : 1 << 30);
  SetPanelSize(g_MainPanelHandle, 600, 400);  // too narrow for any of it
  StatusZeile_Formatieren(0);
  EXPECT_TRUE(fits());
  // The file name is not handed over again, so the full path must have been kept apart from the
  // shortened text on display.
  SetPanelSize(g_MainPanelHandle, 600, 1800);
  StatusZeile_Formatieren(0);
  EXPECT_EQ(text(2), "  " + path + "  ");
}

// The narrowest main window and wider ones, a short and a 40-character
// recorder name, with and without a file: the fields follow one another
// from the left, none over the next nor under the lamp, none given a
// negative size, the labels whole; where all of it fits the name is whole.
TEST_F(StatusLineTest, NoFieldRunsIntoTheNextAtAnyWidth) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  const std::string longName = "NORTH-BAY-SUBSTATION-FEEDER-7-RECORDER-1";
  struct Case {
    int width;
    const char *name, *file;
  } cases[] = {
      {800, "DAY", ""},           {800, longName.c_str(), ""},  {800, longName.c_str(), "/home/op/north_bay3.vdf"},
      {1024, longName.c_str(), "/home/op/north_bay3.vdf"},      {1280, longName.c_str(), ""},
      {1920, longName.c_str(), "/home/op/north_bay3.vdf"},
  };
  for (const Case &c : cases) {
    const std::string at = std::to_string(c.width) + " px, name " + c.name + ", file \"" + c.file + "\"";
    // Emptied for each case, so a complaint about a negative size can be tied to the width and
    // name that caused it.
    cvi::state().log.clear();
    SetPanelSize(g_MainPanelHandle, 600, c.width);
    StatusZeile_InsertOnLineStatus(1, "CX2-4711", c.name, "127.0.0.41", "3.2.1");
    StatusZeile_InsertFileName(c.file);
    StatusZeile_Formatieren(0);
    for (const std::string &line : cvi::state().log) EXPECT_EQ(line.find("is negative"), std::string::npos) << at << ": " << line;
    // Filled in field order, so neighbours in the list are neighbours among the visible fields;
    // hidden ones take no room and are left out.
    std::vector<std::pair<int, int>> spans;  // left, right of each field shown
    for (int field = 0; field < kStatusFields; field++) {
      if (!ctrl(field, ATTR_VISIBLE)) continue;
      EXPECT_GT(ctrl(field, ATTR_WIDTH), 0) << at << ": field " << field;
      spans.push_back({ctrl(field, ATTR_LEFT), ctrl(field, ATTR_LEFT) + ctrl(field, ATTR_WIDTH)});
      int shown = 0;
      GetTextDisplaySize(text(field).c_str(), nullptr, nullptr, &shown);
      // One pixel per character is allowed for bold type, half of what the long-path test allows.
      const int bold = ctrl(field, ATTR_TEXT_BOLD) * static_cast<int>(text(field).size());
      EXPECT_LE(shown, ctrl(field, ATTR_WIDTH) + bold) << at << ": field " << field << " cuts \"" << text(field) << "\"";
    }
    int surroundLeft = 0;
    GetCtrlAttribute(GetStatusLinePanel(), kStatusLampSurround, ATTR_LEFT, &surroundLeft);
    ASSERT_FALSE(spans.empty()) << at;
    EXPECT_GE(spans.front().first, 3) << at;
    // The right edge of a field may touch the left edge of the next but not pass it.
    for (size_t i = 1; i < spans.size(); i++) EXPECT_LE(spans[i - 1].second, spans[i].first) << at << ": field " << i;
    EXPECT_LE(spans.back().second, surroundLeft) << at;
    EXPECT_EQ(text(5), "  T3.121  ") << at;
    EXPECT_EQ(text(9), "  T3.119  ") << at;
    EXPECT_EQ(text(11), "  T3.120  ") << at;
    // From 1280 pixels on the name must be complete. Below that it may be shortened, and the next
    // check asks only for the two blanks and its first three characters, "  NOR" or "  DAY".
    if (c.width >= 1280) {
      EXPECT_EQ(text(10), "  " + std::string(c.name) + "  ") << at;
    }
    EXPECT_EQ(text(10).compare(0, 5, std::string("  ") + std::string(c.name).substr(0, 3)), 0) << at << ": " << text(10);
  }
}

TEST_F(StatusLineTest, StationAndLampFollowTheConnection) {
  ASSERT_EQ(DiplayMainPanel(), 0);
  // Status 0 gives the lamp the same colour for on and off, so it would look the same in either
  // state. Status 1 below turns it green, and 5 gives the red it also has offline.
  StatusZeile_LedOnlineStatus(0);
  EXPECT_EQ(lamp(ATTR_ON_COLOR), 0xFFE000);
  EXPECT_EQ(lamp(ATTR_OFF_COLOR), 0xFFE000);
  EXPECT_EQ(text(12), "  T3.124  ");
  // The four texts go to fields 6, 10, 12 and 8 in this order. The name is trimmed before the
  // field adds its own blanks, and an empty text also clears its label, here field 11.
  StatusZeile_InsertOnLineStatus(1, "  Halle 3 ", "second", "", "fourth");
  EXPECT_EQ(lamp(ATTR_ON_COLOR), 0x00E000);
  EXPECT_EQ(text(6), "  Halle 3  ");
  EXPECT_EQ(text(5), "  T3.121  ");
  EXPECT_EQ(text(8), "  fourth  ");
  EXPECT_EQ(text(7), "  T3.126  ");
  EXPECT_EQ(text(10), "  second  ");
  EXPECT_EQ(text(11), "");
  connectAs(4);
  // With a link of type 4 and no name, field 6 falls back to message 3.130, and its label changes
  // from 3.121 to 3.123.
  StatusZeile_InsertOnLineStatus(1, "", "", "", "");
  EXPECT_EQ(text(6), "  T3.130  ");
  EXPECT_EQ(text(5), "  T3.123  ");
  StatusZeile_LedOnlineStatus(5);
  EXPECT_EQ(lamp(ATTR_ON_COLOR), 0xFF0000);
}

// With the shipped texts each label names what stands beside it: a network
// connection passes the typed name, the recorder's address and its firmware
// version (in that order), so no field reads as a state or a vague "Info".
TEST_F(StatusLineTest, ShippedLabelsNameTheAddressAndTheFirmwareBesideThem) {
  std::ifstream shipped(VELMORA_MESSAGE_SOURCE);
  std::vector<std::string> lines;
  // rfind with position 0 compares only the start of the line, so it keeps the messages whose
  // number begins with 3.1, the labels among them.
  for (std::string line; std::getline(shipped, line);)
    if (line.rfind("3.1", 0) == 0) lines.push_back(line);
  useMessages(lines);
  // Drops the texts read so far, so that the shipped ones are used and not the "T" texts from
  // SetUp.
  Messages_ResetForTests();
  ASSERT_EQ(DiplayMainPanel(), 0);
  StatusZeile_InsertOnLineStatus(1, "CV2", "", "127.0.0.1", "20260101");
  EXPECT_EQ(text(12), "  127.0.0.1  ");
  EXPECT_EQ(text(11), "  Address:  ");
  EXPECT_EQ(text(8), "  20260101  ");
  EXPECT_EQ(text(7), "  Firmware:  ");
  EXPECT_EQ(text(9), "") << "no name was typed: its label stays away";
  // The same connection with a typed name: now both the name and its label must appear.
  StatusZeile_InsertOnLineStatus(1, "CV2", "hall-3", "127.0.0.1", "20260101");
  EXPECT_EQ(text(10), "  hall-3  ");
  EXPECT_EQ(text(9), "  Name:  ");
}

}  // namespace
