// The player's play file and steps: the reader takes the documented form
// and names the line of any that is no step; the steps reach the panels,
// controls and menus the file names (as a person would: the callbacks see
// the commit), and a step naming what is not there says so with its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_model.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "tools/play_file.h"
#include "tools/play_steps.h"

namespace {

struct ParseCase {
  const char *text;
  std::vector<std::vector<std::string>> steps;  // name then words; empty when refused
  const char *error;                            // the start of the error when refused
};

const ParseCase kParseCases[] = {
    {"menu File \"Open ...\"\n\n# a comment\nset FORM LEVEL 2.5 # the level\nwait\n",
     {{"menu", "File", "Open ..."}, {"set", "FORM", "LEVEL", "2.5"}, {"wait"}},
     nullptr},
    {"  select FORM KIND \"two \\\"b\\\"\"\r\nanswer Open 1 \"C:\\\\x.def\"\r\nclick FORM GO\r\nclose FORM\nshot FORM a.png",
     {{"select", "FORM", "KIND", "two \"b\""}, {"answer", "Open", "1", "C:\\x.def"}, {"click", "FORM", "GO"},
      {"close", "FORM"}, {"shot", "FORM", "a.png"}},
     nullptr},
    {"menu File Export Workbook\nanswer \"Export done\" 2\nmaybe Flicker 1\ntype PWD PASSWORD \"s3 cret\"\n",
     {{"menu", "File", "Export", "Workbook"}, {"answer", "Export done", "2"}, {"maybe", "Flicker", "1"},
      {"type", "PWD", "PASSWORD", "s3 cret"}},
     nullptr},
    {"read FORM NAME \"out/name.txt\"\nrender FORM b.png\n",
     {{"read", "FORM", "NAME", "out/name.txt"}, {"render", "FORM", "b.png"}},
     nullptr},
    {"scroll R TEXT bar\nlast R TEXT end.png\ntitle R -40 30\ncheck s.png\n",
     {{"scroll", "R", "TEXT", "bar"}, {"last", "R", "TEXT", "end.png"}, {"title", "R", "-40", "30"}, {"check", "s.png"}},
     nullptr},
    {"look Evaluation \"RMS values and power\" rms.png\nlook Help help.png\n",
     {{"look", "Evaluation", "RMS values and power", "rms.png"}, {"look", "Help", "help.png"}}, nullptr},
    {"", {}, nullptr},
    {"scroll R TEXT up\n", {}, "line 1: \"scroll\" takes bar or wheel, not \"up\""},
    {"title R 10 far\n", {}, "line 1: \"title\" takes pixels, not \"far\""},
    {"wait\njump FORM\n", {}, "line 2: unknown step \"jump\""},
    {"set FORM LEVEL\n", {}, "line 1: \"set\" takes 3 words, not 2"},
    {"wait now\n", {}, "line 1: \"wait\" takes 0 words, not 1"},
    {"menu File\n", {}, "line 1: \"menu\" takes 2 to 4 words, not 1"},
    {"look shot.png\n", {}, "line 1: \"look\" takes 2 to 4 words, not 1"},
    {"\n\nclick FORM \"GO\n", {}, "line 3: a quoted word is not closed"},
    {"answer Delete yes\n", {}, "line 1: \"answer\" takes the popup's title, then a button number, not \"yes\""},
    {"answer Delete -1\n", {}, "line 1: \"answer\" takes the popup's title, then a button number"},
    {"answer 1\n", {}, "line 1: \"answer\" takes 2 to 3 words, not 1"},
    {"maybe \"Long-term flicker\" x\n", {}, "line 1: \"maybe\" takes the popup's title, then a button number, not \"x\""},
};

TEST(PlayFile, ReadsTheDocumentedFormAndNamesTheLineOfAWrongStep) {
  for (const ParseCase &c : kParseCases) {
    std::vector<PlayStep> steps;
    std::string error;
    const bool read = PlayFile_Parse(c.text, &steps, &error);
    if (c.error) {
      EXPECT_FALSE(read) << c.text;
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
      continue;
    }
    ASSERT_TRUE(read) << c.text << " -> " << error;
    ASSERT_EQ(steps.size(), c.steps.size()) << c.text;
    for (size_t i = 0; i < steps.size(); i++) {
      std::vector<std::string> got = {PlayFile_ActionName(steps[i].action)};
      got.insert(got.end(), steps[i].words.begin(), steps[i].words.end());
      EXPECT_EQ(got, c.steps[i]) << c.text << " step " << i;
    }
  }
}

TEST(PlayFile, AZeroByteInALineIsRefused) {
  std::vector<PlayStep> steps;
  std::string error;
  EXPECT_FALSE(PlayFile_Parse(std::string("wait\nwait\0\n", 11), &steps, &error));
  EXPECT_EQ(error, "line 2: the line holds a zero byte");
}

struct Seen {
  std::string who;
  int panel, item, event;
};
std::vector<Seen> g_seen;

// While set, a commit works a while and pumps events meanwhile, as a copy
// does under its progress dialog.
bool g_pumpOnCommit = false;
size_t g_seenWhilePumping = 0;

int PlayFieldCb(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_seen.push_back({"field", panel, control, event});
  if (g_pumpOnCommit) {
    g_pumpOnCommit = false;
    const size_t before = g_seen.size();
    for (int i = 0; i < 20; i++) cvi_test_advance(0.1);
    g_seenWhilePumping = g_seen.size() - before;
  }
  return 0;
}
void PlayMenuCb(int, int item, void *, int panel) { g_seen.push_back({"menu", panel, item, 0}); }
// Undims "Print" once the level is above 5, as a program's dimmer follows its state.
void PlayDimmer(int bar, int panel) {
  double level = 0;
  GetCtrlVal(panel, 2, &level);
  SetMenuBarAttribute(bar, 7, ATTR_DIMMED, level > 5 ? 0 : 1);
}

class PlaySteps : public ::testing::Test {
 protected:
  void SetUp() override {
    cvi_test_reset();
    static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(PlayFieldCb), CVI_MENU_CALLBACK(PlayMenuCb)};
    cvi_register_callbacks(table, 2);
    cvi_set_panel_file_dir(PLAY_TEST_DIR);
    g_seen.clear();
    panel_ = LoadPanel(0, "play_panels.uir", 1);
    ASSERT_GT(panel_, 0);
    bar_ = LoadMenuBar(panel_, "play_panels.uir", 1);
    ASSERT_GT(bar_, 0);
    InstallMenuDimmerCallback(bar_, PlayDimmer);
    InsertListItem(panel_, 4, -1, "one", 1);
    InsertListItem(panel_, 4, -1, "two \"b\"", 2);
    DisplayPanel(panel_);
  }
  void TearDown() override { cvi_test_reset(); }

  std::vector<PlayStep> parse(const std::string &text) {
    std::vector<PlayStep> steps;
    std::string error;
    EXPECT_TRUE(PlayFile_Parse(text, &steps, &error)) << error;
    return steps;
  }
  // Plays each step and runs until idle; the first error.
  std::string play(const std::string &text) {
    for (const PlayStep &s : parse(text)) {
      std::string error;
      if (PlaySteps_PlayOne(s, bar_, &error) < 0) return error;
      cvi_test_run_until_idle();
    }
    return "";
  }
  int panel_ = 0, bar_ = 0;
};

TEST_F(PlaySteps, StepsReachTheNamedControlsAndMenus) {
  const std::string shot = (std::filesystem::temp_directory_path() / "play_steps_form.png").string();
  EXPECT_EQ(play("set FORM LEVEL 2.5\nset FORM FORM_NAME \"a\"\ntype FORM NAME \" b\"\nselect FORM KIND \"two \\\"b\\\"\"\n"
                 "click FORM GO\nmenu File \"Open ...\"\nmenu File Export Workbook\nshot FORM " + shot + "\n"),
            "");
  double level = 0;
  char name[64] = "";
  int kind = 0;
  GetCtrlVal(panel_, 2, &level);
  GetCtrlVal(panel_, 3, name);
  GetCtrlVal(panel_, 4, &kind);
  EXPECT_EQ(level, 2.5);
  EXPECT_STREQ(name, "a b");
  EXPECT_EQ(kind, 2);
  std::vector<std::string> seen;
  for (const Seen &s : g_seen) seen.push_back(s.who + " " + std::to_string(s.item));
  EXPECT_EQ(seen, (std::vector<std::string>{"field 2", "field 3", "field 4", "field 5", "menu 3", "menu 6"}));
  EXPECT_GT(std::filesystem::file_size(shot), 100u);
  std::filesystem::remove(shot);
}

TEST_F(PlaySteps, ReadWritesTheValueTheProgramHoldsNotWhatWasTyped) {
  const std::string file = (std::filesystem::temp_directory_path() / "play_steps_read.txt").string();
  std::filesystem::remove(file);
  // The program's own text after the typing, as a report view fills itself.
  EXPECT_EQ(play("set FORM NAME typed\n"), "");
  SetCtrlVal(panel_, 3, "held by the program");
  EXPECT_EQ(play("read FORM NAME " + file + "\n"), "");
  std::FILE *in = std::fopen(file.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char text[64] = "";
  text[std::fread(text, 1, sizeof text - 1, in)] = '\0';
  std::fclose(in);
  EXPECT_STREQ(text, "held by the program");
  std::filesystem::remove(file);
  EXPECT_EQ(play("read FORM NAME /nonexistent-folder/x.txt\n"),
            "line 1: read: cannot write \"/nonexistent-folder/x.txt\"");
  EXPECT_EQ(play("read FORM DEPTH " + file + "\n"), "line 1: read: panel \"FORM\" has no control \"DEPTH\"");
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PlaySteps, AStepOnWhatIsNotThereNamesItsLine) {
  const struct {
    const char *text, *error;
  } cases[] = {
      {"wait\nclick NOPANEL GO\n", "line 2: click: no panel \"NOPANEL\" is loaded"},
      {"set FORM DEPTH 3\n", "line 1: set: panel \"FORM\" has no control \"DEPTH\""},
      {"set FORM LEVEL high\n", "line 1: set: control \"LEVEL\" takes a number, not \"high\""},
      {"select FORM KIND three\n", "line 1: select: control \"KIND\" has no item \"three\""},
      {"menu Edit Undo\n", "line 1: menu: the menu bar has no menu \"Edit\""},
      {"menu File Save\n", "line 1: menu: menu \"File\" has no item \"Save\""},
      {"menu File Print\n", "line 1: menu: item \"Print\" is dimmed"},
      {"menu File \"Open ...\" Deeper\n", "line 1: menu: item \"Open ...\" opens no menu"},
  };
  for (const auto &c : cases) EXPECT_EQ(play(c.text), c.error) << c.text;
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(PlaySteps, APanelWithoutConstantNameIsKnownByItsControls) {
  const int unnamed = LoadPanel(0, "play_panels.uir", 2);
  ASSERT_GT(unnamed, 0);
  EXPECT_EQ(play("click UNNAMED OK\n"), "");
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].panel, unnamed);
  EXPECT_EQ(play("click UNNAMEDX OK\n"), "line 1: click: no panel \"UNNAMEDX\" is loaded");
}

// Two uses of one panel of a file share its constant name (the harmonics
// and interharmonics sets): a step reaches the one that is shown, whichever
// was loaded first; with none shown, the newest.
TEST_F(PlaySteps, OfTwoPanelsOfOneNameTheShownOneIsReached) {
  const int hidden = LoadPanel(0, "play_panels.uir", 1);
  ASSERT_GT(hidden, panel_);
  const int parent = LoadPanel(0, "play_panels.uir", 2);
  const int inHiddenParent = LoadPanel(parent, "play_panels.uir", 1);  // visible itself, its parent hidden
  ASSERT_GT(inHiddenParent, 0);
  DisplayPanel(inHiddenParent);
  struct Case {
    int show, hide, reached;
  } cases[] = {{0, 0, panel_}, {hidden, panel_, hidden}, {0, hidden, inHiddenParent}};
  for (const Case &c : cases) {
    if (c.show) DisplayPanel(c.show);
    if (c.hide) HidePanel(c.hide);
    g_seen.clear();
    EXPECT_EQ(play("click FORM GO\n"), "");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].panel, c.reached) << "shown " << c.show << " hidden " << c.hide;
  }
}

TEST_F(PlaySteps, AWordNamesTheEnvironmentsVariables) {
  setenv("PLAY_TEST_NAME", "run", 1);
  unsetenv("PLAY_TEST_UNSET");
  EXPECT_EQ(play("set FORM NAME \"${PLAY_TEST_NAME}/x${PLAY_TEST_UNSET}-${PLAY_TEST_NAME}${\"\n"), "");
  char name[64] = "";
  GetCtrlVal(panel_, 3, name);
  EXPECT_STREQ(name, "run/x-run${");
}

int g_keys = 0, g_lastKey = 0;
int PlayKeyCb(int, int, int event, void *, int key, int) {
  if (event == EVENT_KEYPRESS && key == VAL_ENTER_VKEY) g_keys++;
  if (event == EVENT_KEYPRESS) g_lastKey = key;
  return 0;
}

TEST_F(PlaySteps, AKeyReachesTheNamedControl) {
  InstallCtrlCallback(panel_, 3, PlayKeyCb, nullptr);
  g_keys = 0;
  EXPECT_EQ(play("key FORM NAME Enter\n"), "");
  EXPECT_EQ(g_keys, 1);
  EXPECT_EQ(play("key FORM NAME Ctrl+End\n"), "");
  EXPECT_EQ(g_lastKey, VAL_MENUKEY_MODIFIER | VAL_END_VKEY);
  EXPECT_EQ(play("key FORM NAME Space\n"),
            "line 1: key: no key \"Space\" (Enter, Tab, Escape, Up, Down, PageUp, PageDown, Ctrl+Home, Ctrl+End)");
  // Scrolling, a last line seen, a title bar taken and the screen checked
  // need the windows on a screen.
  EXPECT_EQ(play("scroll FORM NAME wheel\n"), "line 1: scroll: is played on the screen only");
  EXPECT_EQ(play("check shot.png\n"), "line 1: check: is played on the screen only");
}

TEST_F(PlaySteps, AMenuIsOpenedBeforeItsItemIsPicked) {
  // Dimmed when the bar was last opened; the state since undims it.
  SetMenuBarAttribute(bar_, 7, ATTR_DIMMED, 1);
  EXPECT_EQ(play("set FORM LEVEL 7\nmenu File Print\n"), "");
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].who + " " + std::to_string(g_seen[1].item), "menu 7");
}

// Plays the steps as a run, the clock advanced until it ends: its error.
std::string run_steps(const std::vector<PlayStep> &steps, int bar, double pace) {
  std::string result = "not done";
  PlaySteps_Start(steps, pace, [bar] { return bar; }, [&](const std::string &error) { result = error; });
  for (int i = 0; i < 40 && result == "not done"; i++) cvi_test_advance(0.5);
  return result;
}

TEST_F(PlaySteps, TheRunPlaysEachStepOnceTheQueueIsEmpty) {
  std::string result = "not done";
  const auto steps = parse("click FORM GO\nwait\nset FORM LEVEL 7\n");
  PlaySteps_Start(steps, 0.5, [this] { return bar_; }, [&](const std::string &error) { result = error; });
  // The pace is the clock's: nothing past the first step before it advances.
  cvi_test_run_until_idle();
  EXPECT_EQ(g_seen.size(), 1u);
  for (int i = 0; i < 10 && result == "not done"; i++) cvi_test_advance(0.5);
  EXPECT_EQ(result, "");
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].item, 2);
  EXPECT_EQ(run_steps(parse("click FORM GO\nclick FORM GONE\n"), bar_, 0),
            "line 2: click: panel \"FORM\" has no control \"GONE\"");
}

// The question GO asks while set, and the answer it got.
bool g_askOnGo = false;
int g_answered = -2;
int PlayAskCb(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT && g_askOnGo) g_answered = ConfirmPopup("Sure?", "Go on?");
  return 0;
}

// Every popup is one the play names when it comes, answered as named;
// headless too. One it does not name fails the step that showed it, naming
// its title and text; so does one named for another popup, and a named one
// that never showed by the end. One the play names as maybe showing is
// answered when it shows and passed over when it does not.
TEST_F(PlaySteps, APopupThePlayDoesNotNameFailsTheStepThatShowedIt) {
  InstallCtrlCallback(panel_, 5, PlayAskCb, nullptr);
  g_askOnGo = true;
  const struct {
    const char *play;
    int answered;
    const char *error;
  } cases[] = {
      {"answer Sure? 0\nclick FORM GO\nwait\n", 0, ""},
      {"wait\nclick FORM GO\nwait\n", 1, "line 2: click: popup \"Sure?\" showed, which the play does not name (it shows: Go on?)"},
      {"answer Deleted 1\nclick FORM GO\n", 1,
       "line 2: click: popup \"Sure?\" showed where the play names popup \"Deleted\" (line 1) next (it shows: Go on?)"},
      {"answer Sure? 1\nanswer Deleted 1\nclick FORM GO\nwait\n", 1,
       "line 2: answer: popup \"Deleted\" did not show by the end of the play"},
      {"maybe Sure? 0\nclick FORM GO\nwait\n", 0, ""},
      {"maybe Flicker 1\nanswer Sure? 0\nmaybe Deleted 1\nclick FORM GO\nwait\n", 0, ""},
      {"maybe Flicker 1\nclick FORM GO\n", 1, "line 2: click: popup \"Sure?\" showed, which the play does not name (it shows: Go on?)"},
  };
  for (const auto &c : cases) {
    g_answered = -2;
    EXPECT_EQ(run_steps(parse(c.play), bar_, 0), c.error) << c.play;
    EXPECT_EQ(g_answered, c.answered) << c.play;
  }
  g_askOnGo = false;
  // The answers end with the run: the next popup takes its default.
  EXPECT_EQ(ConfirmPopup("Sure?", "Go on?"), 1);
}

TEST_F(PlaySteps, TheNextStepWaitsForACallbackThatPumpsEventsWhileItWorks) {
  std::string result = "not done";
  g_pumpOnCommit = true;
  g_seenWhilePumping = 0;
  PlaySteps_Start(parse("click FORM GO\nset FORM LEVEL 7\n"), 0, [this] { return bar_; },
                  [&](const std::string &error) { result = error; });
  for (int i = 0; i < 20 && result == "not done"; i++) cvi_test_advance(0.1);
  EXPECT_EQ(result, "");
  EXPECT_EQ(g_seenWhilePumping, 0u) << "the next step was played inside the working callback";
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].item, 2);
}


// The file-type buttons: one control copied by the program, so every copy
// has the same constant name; each is named by the on or off text it shows.
TEST_F(PlaySteps, ACopiedControlIsNamedByTheTextItShows) {
  const int copy = DuplicateCtrl(panel_, 6, panel_, "", 160, 10);
  ASSERT_GT(copy, 0);
  SetCtrlAttribute(panel_, 6, ATTR_ON_TEXT, "EN on");
  SetCtrlAttribute(panel_, 6, ATTR_OFF_TEXT, "EN off");
  SetCtrlAttribute(panel_, copy, ATTR_ON_TEXT, "Day on");
  SetCtrlAttribute(panel_, copy, ATTR_OFF_TEXT, "Day off");
  EXPECT_EQ(play("click FORM \"Day off\"\nclick FORM \"EN on\"\nclick FORM Go\n"), "");
  std::vector<int> items;
  for (const Seen &s : g_seen) items.push_back(s.item);
  EXPECT_EQ(items, (std::vector<int>{copy, 6, 5}));
  EXPECT_EQ(play("click FORM \"Week off\"\n"), "line 1: click: panel \"FORM\" has no control \"Week off\"");
}

// A window's own menu bar (the report's text view): the panel's name first.
TEST_F(PlaySteps, AMenuStepNamingAPanelPicksOnThatPanelsBar) {
  const int view = LoadPanel(0, "play_panels.uir", 3);
  ASSERT_GT(view, 0);
  ASSERT_GT(LoadMenuBar(view, "play_panels.uir", 1), 0);
  DisplayPanel(view);
  EXPECT_EQ(play("menu VIEW File Export Workbook\nmenu File \"Open ...\"\n"), "");
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].panel, view);
  EXPECT_EQ(g_seen[0].item, 6);
  EXPECT_EQ(g_seen[1].panel, panel_);
  EXPECT_EQ(play("menu VIEW File Save\n"), "line 1: menu: menu \"File\" has no item \"Save\"");
}

std::vector<int> g_events;
int PlayEventCb(int, int, int event, void *, int, int) {
  g_events.push_back(event);
  return 0;
}

// A button pressed with the mouse: its click, then its commit ("Whole view"
// of the evaluation answers the click).
TEST_F(PlaySteps, AClickIsTheMousesClickThenTheCommit) {
  InstallCtrlCallback(panel_, 5, PlayEventCb, nullptr);
  g_events.clear();
  EXPECT_EQ(play("click FORM GO\n"), "");
  std::vector<int> pressed;
  for (int e : g_events)
    if (e == EVENT_LEFT_CLICK || e == EVENT_COMMIT) pressed.push_back(e);
  EXPECT_EQ(pressed, (std::vector<int>{EVENT_LEFT_CLICK, EVENT_COMMIT}));
  // A toggle button changes its state under the click, then commits.
  InstallCtrlCallback(panel_, 6, PlayEventCb, nullptr);
  for (int want : {1, 0}) {
    g_events.clear();
    EXPECT_EQ(play("click FORM TYPE\n"), "");
    int on = -1;
    GetCtrlVal(panel_, 6, &on);
    EXPECT_EQ(on, want);
    EXPECT_EQ(g_events.empty() ? 0 : g_events.back(), EVENT_COMMIT);
  }
}

// Headless there is no screen: a shot is the panel as the program draws
// it, which render writes in any case; headless play says so.
TEST_F(PlaySteps, HeadlessAShotIsThePanelAsDrawn) {
  EXPECT_EQ(PlaySteps_How(), "headless, through the run-time's test driver");
  const std::string shot = (std::filesystem::temp_directory_path() / "play_steps_shot.png").string();
  const std::string drawn = (std::filesystem::temp_directory_path() / "play_steps_render.png").string();
  EXPECT_EQ(play("shot FORM " + shot + "\nrender FORM " + drawn + "\n"), "");
  std::ifstream a(shot, std::ios::binary), b(drawn, std::ios::binary);
  const std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(play("render FORM /nonexistent-folder/x.png\n"), "line 1: render: cannot write \"/nonexistent-folder/x.png\"");
  std::filesystem::remove(shot);
  std::filesystem::remove(drawn);
}

}  // namespace
