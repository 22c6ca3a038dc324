// The player's steps through real input on an X server with a window
// manager, as a person does them: a ring's item and a list's row chosen by
// the mouse (the list's scroll bar pressed to reach a row out of sight), a
// window closed by its title bar's close button, a question, a prompt and a
// message answered by their buttons and field, the file chooser's name
// typed for a file to open, one to save and a folder, and a shot that is the
// screen's. Each reaches the program's callbacks with what was chosen or
// typed. Skipped without an X server.
#include <gtest/gtest.h>
#include <unistd.h>

// The model before Xlib, whose macros (None, Status) would rename its names.
#include "cvi_model.h"
#include "cvi_table.h"

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cvi_clock.h"
#include "cvi_gtk.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "display_support.h"
#include "play_file.h"
#include "play_on_screen.h"
#include "play_steps.h"

using namespace display_test;
namespace fs = std::filesystem;

namespace {

class PlayStepsDisplay : public PlayOnScreen {
 protected:
  static void SetUpTestSuite() { start(1280, 1024, true); }
  void SetUp() override {
    PlayOnScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    panel = NewPanel(0, "Form", 60, 60, 420, 520);
    cvi::find_panel(panel)->constantName = "FORM";
  }
  int button(const char *label, int top, int left, CtrlCallbackPtr callback) {
    const int b = NewCtrl(panel, CTRL_COMMAND_BUTTON, label, top, left);
    InstallCtrlCallback(panel, b, callback, nullptr);
    return b;
  }
  int panel = 0;
};

std::vector<std::string> g_seen;

int on_commit(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char label[64] = "";
  int index = -1;
  GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, label);
  GetCtrlIndex(panel, control, &index);
  g_seen.push_back(std::string(label) + " " + std::to_string(index));
  return 0;
}

TEST_F(PlayStepsDisplay, SelectChoosesARingsItemAndAListsRowOutOfSightByTheMouse) {
  const int ring = NewCtrl(panel, CTRL_RING, "Kind", 30, 20);
  for (const char *item : {"one", "two", "three"}) InsertListItem(panel, ring, -1, item, 0);
  const int list = NewCtrl(panel, CTRL_LIST_BOX, "Stations", 90, 20);
  SetCtrlAttribute(panel, list, ATTR_HEIGHT, 150);
  SetCtrlAttribute(panel, list, ATTR_WIDTH, 200);
  for (int k = 0; k < 40; k++) InsertListItem(panel, list, -1, ("station " + std::to_string(k)).c_str(), k);
  for (int c : {ring, list}) InstallCtrlCallback(panel, c, on_commit, nullptr);
  DisplayPanel(panel);
  g_seen.clear();
  EXPECT_EQ(play("select FORM Kind three\nwait\nselect FORM Stations \"station 33\"\nwait\n"
                 "select FORM Stations \"station 2\"\nwait\n"),
            "");
  int index = -1;
  GetCtrlIndex(panel, ring, &index);
  EXPECT_EQ(index, 2);
  GetCtrlIndex(panel, list, &index);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"Kind 2", "Stations 33", "Stations 2"}));
  int first = -1;
  GetCtrlAttribute(panel, list, ATTR_FIRST_VISIBLE_ITEM, &first);
  EXPECT_LE(first, 2) << "the list was paged back to its row";
}

// A value set as a person sets it: the field's old text selected by Ctrl+A
// and typed over; and a table's rows turned by the wheel until its last row
// shows on the screen (a spare row with empty cells seen by its label).
TEST_F(PlayStepsDisplay, SetTypesOverTheTextCtrlASelectedAndTheWheelTurnsATablesRows) {
  const int field = NewCtrl(panel, CTRL_STRING, "Name", 30, 20);
  SetCtrlVal(panel, field, "Default");
  const int table = NewCtrl(panel, CTRL_TABLE, "Rows", 90, 20);
  SetCtrlAttribute(panel, table, ATTR_HEIGHT, 150);
  SetCtrlAttribute(panel, table, ATTR_WIDTH, 300);
  InsertTableColumns(panel, table, -1, 2, VAL_CELL_STRING);
  InsertTableRows(panel, table, -1, 12, VAL_CELL_STRING);
  SetTableCellVal(panel, table, MakePoint(1, 1), "first");
  DisplayPanel(panel);
  const std::string grab = (fs::temp_directory_path() / ("play_rows_" + std::to_string(getpid()) + ".png")).string();
  EXPECT_EQ(play("set FORM Name day\nwait\nscroll FORM Rows wheel\nlast FORM Rows \"" + grab + "\"\n"), "");
  fs::remove(grab);
  char name[32] = "";
  GetCtrlVal(panel, field, name);
  EXPECT_STREQ(name, "day") << "the old text was typed over";
  int first = -1;
  GetCtrlAttribute(panel, table, ATTR_FIRST_VISIBLE_ROW, &first);
  EXPECT_GT(first, 1) << "the wheel turned the rows";
}

std::vector<int> g_panelEvents;
int on_panel(int, int event, void *, int, int) {
  g_panelEvents.push_back(event);
  return 0;
}

TEST_F(PlayStepsDisplay, CloseUsesTheTitleBarsCloseButton) {
  InstallPanelCallback(panel, on_panel, nullptr);
  DisplayPanel(panel);
  g_panelEvents.clear();
  const unsigned long closes = cvi_gtk_closes_taken();
  EXPECT_EQ(play("close FORM\nwait\n"), "");
  EXPECT_EQ(cvi_gtk_closes_taken(), closes + 1) << "the window manager's close did not reach the window";
  EXPECT_NE(std::find(g_panelEvents.begin(), g_panelEvents.end(), EVENT_CLOSE), g_panelEvents.end());
}

struct Asked {
  int confirm = -2, prompt = -2;
  std::string typed;
  size_t popups = 0;
};
Asked g_asked;

int on_ask(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_asked.confirm = ConfirmPopup("Delete", "Delete all recordings?");
  char text[128] = "";
  g_asked.prompt = PromptPopup("Name", "The measurement's name:", text, sizeof text - 1);
  g_asked.typed = text;
  MessagePopup("Done", "The recorder measures now.");
  g_asked.popups = cvi_test_popups().size();
  return 0;
}

// A question answered No, a prompt given a name typed into its field, a
// message clicked on its OK, each as the play names it: by the pointer and
// the keyboard on the popup's window.
TEST_F(PlayStepsDisplay, PopupsAreAnsweredByTheirButtonsAndTheirField) {
  button("Ask", 30, 20, on_ask);
  DisplayPanel(panel);
  g_asked = Asked{};
  cvi_test_clear_popups();
  EXPECT_EQ(play("answer Delete 0\nanswer Name 0 \"North 2\"\nanswer Done 1\nclick FORM Ask\nwait\n"), "");
  EXPECT_EQ(g_asked.confirm, 0);
  EXPECT_EQ(g_asked.prompt, 0);
  EXPECT_EQ(g_asked.typed, "North 2");
  EXPECT_EQ(g_asked.popups, 3u);
  for (const CviPopupShown &p : cvi_test_popups()) EXPECT_TRUE(p.fromQueue) << p.title << " was not answered on the screen";
}

int on_error(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MessagePopup("TCP/IP communication", "The recorder does not answer.");
  return 0;
}

// An error the play does not expect: the step that showed it fails naming
// its title and text, with the screen kept while it showed, and no button
// of it is clicked (Escape ends it, so the run stops there).
TEST_F(PlayStepsDisplay, APopupThePlayDoesNotNameFailsTheStepNamingItWithTheScreenKept) {
  button("Connect", 30, 20, on_error);
  DisplayPanel(panel);
  const std::string kept = shots_dir() + "/play-popup.png";
  fs::remove(kept);
  setenv("PQ_PLAY_SHOTS", shots_dir().c_str(), 1);
  const std::string clicks = hands.counts();
  const std::string error = play("click FORM Connect\nwait\n");
  unsetenv("PQ_PLAY_SHOTS");
  EXPECT_EQ(error.rfind("line 1: click: popup \"TCP/IP communication\" showed, which the play does not name (it shows: "
                        "The recorder does not answer. [OK]); the screen then: " + kept, 0),
            0u)
      << error;
  EXPECT_EQ(std::stoi(hands.counts()) - std::stoi(clicks), 1) << "only the click on Connect: " << hands.counts();
  const Pixels screen = read_png(kept);
  EXPECT_GT(screen.width, 0) << "the screen was not kept while the popup showed";
}

struct Chosen {
  int status = -1;
  std::string path;
};
std::vector<Chosen> g_chosen;
std::string g_folder;

// A chooser the program shows: a file one with its button kind, or the
// folder one.
struct ChooserCall {
  const char *title, *spec, *types;
  int button;  // -1: the folder chooser
};
const ChooserCall kOpen{"Open definition", "*.def", "", VAL_LOAD_BUTTON};
const ChooserCall kSave{"Save definition", "*.def", "", VAL_SAVE_BUTTON};
const ChooserCall kFolder{"Copy into", "", "", -1};
const ChooserCall kDestination{"Destination", "week.def", "*.def", VAL_OK_BUTTON};

int on_choose(int, int, int event, void *data, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const auto *call = static_cast<const ChooserCall *>(data);
  char path[512] = "";
  Chosen c;
  c.status = call->button < 0 ? DirSelectPopup(g_folder.c_str(), call->title, 1, 1, path)
                              : FileSelectPopup(g_folder.c_str(), call->spec, call->types, call->title, call->button, 0,
                                                0, 1, 1, path);
  c.path = path;
  g_chosen.push_back(c);
  return 0;
}

// A folder whose first entry is a folder (a chooser selects its first row)
// and whose files begin alike (the chooser suggests them as the name is
// typed): a file typed and taken with Enter opens that file, a new name saves under
// it, a folder typed is gone into and chosen with the chooser's button, a
// destination is named by a name not there yet.
TEST_F(PlayStepsDisplay, FileChoosersTakeTheNamesTypedIntoThem) {
  g_folder = display_test::typed_path_folder("play_choosers");
  ASSERT_FALSE(g_folder.empty());
  fs::create_directories(g_folder + "/Archive");
  fs::create_directories(g_folder + "/download");
  // Names the chooser suggests as the one wanted is typed.
  for (const char *name : {"/week.def", "/week2.def", "/weekly.def"}) std::ofstream(g_folder + name) << "[definition]\n";
  const struct {
    const char *label;
    const ChooserCall *call;
  } buttons[] = {{"Open", &kOpen}, {"Save", &kSave}, {"Folder", &kFolder}, {"Destination", &kDestination}};
  for (size_t k = 0; k < 4; k++) {
    const int b = button(buttons[k].label, 30, 20 + 120 * static_cast<int>(k), on_choose);
    SetCtrlAttribute(panel, b, ATTR_CALLBACK_DATA, const_cast<ChooserCall *>(buttons[k].call));
  }
  DisplayPanel(panel);
  g_chosen.clear();
  setenv("PLAY_TEST_FOLDER", g_folder.c_str(), 1);
  EXPECT_EQ(play("answer \"Open definition\" 1 \"${PLAY_TEST_FOLDER}/week.def\"\nclick FORM Open\nwait\n"
                 "answer \"Save definition\" 1 \"${PLAY_TEST_FOLDER}/day.def\"\nclick FORM Save\nwait\n"
                 "answer \"Copy into\" 1 \"${PLAY_TEST_FOLDER}/download\"\nclick FORM Folder\nwait\n"
                 "answer \"Open definition\" 0\nclick FORM Open\nwait\n"
                 "answer Destination 1 \"${PLAY_TEST_FOLDER}/download/week.def\"\nclick FORM Destination\nwait\n"),
            "");
  ASSERT_EQ(g_chosen.size(), 5u);
  EXPECT_EQ(g_chosen[0].status, VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(g_chosen[0].path, g_folder + "/week.def");
  EXPECT_EQ(g_chosen[1].status, VAL_NEW_FILE_SELECTED);
  EXPECT_EQ(g_chosen[1].path, g_folder + "/day.def");
  EXPECT_EQ(g_chosen[2].status, 1);
  EXPECT_EQ(g_chosen[2].path, g_folder + "/download");
  // Cancelled.
  EXPECT_EQ(g_chosen[3].status, VAL_NO_FILE_SELECTED);
  // A destination named by a name not there yet.
  EXPECT_EQ(g_chosen[4].status, VAL_NEW_FILE_SELECTED);
  EXPECT_EQ(g_chosen[4].path, g_folder + "/download/week.def");
  fs::remove_all(g_folder);
}

// A list of suggestions under a chooser's name field that stays whatever
// keys come (the test's own, where GTK's completion goes at Escape): it
// shows once the whole name is typed and takes the keys. The keys it got.
struct StayingList {
  std::string name;  // shows once the field holds it
  GtkWidget *list = nullptr;
  int returns = 0, escapes = 0;
};
StayingList g_staying;

GtkWidget *name_field(GtkWidget *under) {
  for (GtkWidget *c = gtk_widget_get_first_child(under); c; c = gtk_widget_get_next_sibling(c)) {
    if (GTK_IS_TEXT(c) && gtk_editable_get_editable(GTK_EDITABLE(c)) && !gtk_widget_get_ancestor(c, GTK_TYPE_SEARCH_ENTRY))
      return c;
    if (GtkWidget *found = name_field(c)) return found;
  }
  return nullptr;
}

gboolean take_key(GtkEventControllerKey *, guint keyval, guint, GdkModifierType, gpointer window) {
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) g_staying.returns++;
  if (keyval != GDK_KEY_Escape) return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
  // The second Escape is the person giving up: the chooser goes with it.
  if (++g_staying.escapes == 2) gtk_window_close(GTK_WINDOW(window));
  return TRUE;
}

void take_keys(GtkWidget *widget, GtkWidget *window) {
  GtkEventController *keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(take_key), window);
  gtk_widget_add_controller(widget, keys);
}

void on_name_changed(GtkEditable *field, gpointer window) {
  if (g_staying.list || gtk_editable_get_text(field) != g_staying.name) return;
  GtkWidget *entry = gtk_widget_get_ancestor(GTK_WIDGET(field), GTK_TYPE_ENTRY);
  g_staying.list = gtk_popover_new();
  gtk_popover_set_child(GTK_POPOVER(g_staying.list), gtk_label_new("day.def.bak"));
  gtk_widget_set_parent(g_staying.list, entry);
  take_keys(g_staying.list, GTK_WIDGET(window));
  gtk_popover_popup(GTK_POPOVER(g_staying.list));
}

// Watches for the chooser's window; once it shows, its keys are counted and
// its name field watched.
gboolean watch_chooser(gpointer) {
  GListModel *shown = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(shown); i++) {
    auto *window = static_cast<GtkWidget *>(g_list_model_get_item(shown, i));
    GtkWidget *field = g_object_get_data(G_OBJECT(window), "pq-file-chooser") ? name_field(window) : nullptr;
    g_object_unref(window);
    if (!field) continue;
    take_keys(window, window);
    g_signal_connect(field, "changed", G_CALLBACK(on_name_changed), window);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

// A chooser whose list of suggestions stays under its field: the person
// closes it by Escape, once, and presses no Return while it shows; the
// step fails naming the list that stayed.
TEST_F(PlayStepsDisplay, AChoosersListOfSuggestionsThatStaysFailsTheStepWithNoReturnSentIntoIt) {
  g_folder = display_test::typed_path_folder("play_staying_list");
  ASSERT_FALSE(g_folder.empty());
  const int b = button("Save", 30, 20, on_choose);
  SetCtrlAttribute(panel, b, ATTR_CALLBACK_DATA, const_cast<ChooserCall *>(&kSave));
  DisplayPanel(panel);
  g_chosen.clear();
  g_staying = StayingList{g_folder + "/day.def"};
  const guint watch = g_timeout_add(5, watch_chooser, nullptr);
  setenv("PQ_PLAY_PATIENCE", "3", 1);
  setenv("PLAY_TEST_FOLDER", g_folder.c_str(), 1);
  const std::string error = play("answer \"Save definition\" 1 \"${PLAY_TEST_FOLDER}/day.def\"\nclick FORM Save\nwait\n");
  unsetenv("PQ_PLAY_PATIENCE");
  g_source_remove(watch);
  EXPECT_EQ(error.rfind("line 2: click: popup \"Save definition\" keeps its list of suggestions open under its field "
                        "after Escape (it shows: ",
                        0),
            0u)
      << error;
  EXPECT_NE(g_staying.list, nullptr) << "the list never showed";
  EXPECT_EQ(g_staying.returns, 0) << "Return sent into the list";
  EXPECT_EQ(g_staying.escapes, 2) << "one Escape for the list, one to give up";
  ASSERT_EQ(g_chosen.size(), 1u);
  EXPECT_EQ(g_chosen[0].status, VAL_NO_FILE_SELECTED);
  fs::remove_all(g_folder);
}

// A shot is what the screen shows of the window, its frame and title bar
// included; render is the panel as the program draws it.
TEST_F(PlayStepsDisplay, AShotIsTheScreensPictureOfTheWindow) {
  DisplayPanel(panel);
  const std::string shot = shots_dir() + "/player-shot.png", drawn = shots_dir() + "/player-render.png";
  EXPECT_EQ(play("shot FORM \"" + shot + "\"\nrender FORM \"" + drawn + "\"\n"), "");
  const Pixels screen = read_png(shot), model = read_png(drawn);
  ASSERT_GT(screen.width, 0);
  ASSERT_GT(model.width, 0);
  EXPECT_EQ(model.width, 520);
  EXPECT_EQ(model.height, 420);
  EXPECT_GT(screen.width, model.width) << "the frame's borders";
  EXPECT_GT(screen.height, model.height) << "the title bar";
}

}  // namespace
