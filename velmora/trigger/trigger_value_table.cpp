// The value-table window of a trigger record. The lines come ready-made
// from the record's "tabelle", "tabelle_gesamt", "verkettet" and
// "verkettet2" entries; this module only finds them, puts a header above
// them and passes each through the export decimal conversion. Runs in the
// user-interface thread.
#include "trigger_value_table.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"
#include "graph/table_operations.h"
#include "shell/custom_numbers.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/shell_services.h"
#include "shell/tooltips.h"
#include "trigaus.h"
#include "views/event_table_text.h"

namespace {

const char *const kPanelFile = "trigausw.uir";
enum { kPanelResource = 1, kMenuBarResource = 1, kMargin = 10 };
enum { kKindRecorded = 7, kKindOnline = 12 };
// While the help pointer shows, a menu pick only tells the help display
// which item was meant.
enum { kHelpCursor = 16 };
// Select all reaches this far into the text box.
enum { kSelectAllLength = 32767 };

int tabelle_panel = 0;

// The table's entries; -1 for one not found.
struct TableEntries {
  int rows = -1, totals = -1, lines = -1, lines2 = -1;
};

// First entry (1 .. count - 1) whose name starts with the given characters.
int find_entry(const InfoBuffer *info, const char *name) {
  const size_t n = std::strlen(name);
  for (int e = 1; e < info->entry_count && e < kInfoBufferEntries; e++)
    if (std::strncmp(info->entries[e].text, name, n) == 0) return e;
  return -1;
}

TableEntries find_entries(const InfoBuffer *info, const char *rowsName) {
  TableEntries t;
  t.rows = find_entry(info, rowsName);
  t.totals = find_entry(info, "tabelle_gesamt");
  t.lines = find_entry(info, "verkettet");
  t.lines2 = find_entry(info, "verkettet2");
  return t;
}

// Slot s of an entry as text, never read past its element; empty when
// the entry or the slot is missing.
std::string slot_text(const InfoBuffer *info, int entry, int slot) {
  if (entry < 1 || slot >= kInfoBufferSlots) return "";
  const InfoBufferSlot &s = info->entries[entry].slots[slot];
  if (!s.data || s.element_size <= 0) return "";
  const char *text = static_cast<const char *>(s.data);
  return std::string(text, strnlen(text, static_cast<size_t>(s.element_size)));
}

bool two_voltage_systems() { return messystemflag == 1 || messystemflag == 3; }

std::string message(float number) { return LRST(number); }

void append_converted(int panel, const std::string &line) {
  std::string text = line;
  convert_points_format(&text[0]);
  InsertTextBoxLine(panel, kTableTextBox, -1, text.c_str());
}

// The header goes in as line 0; its closing line feed only ends the line.
void insert_header(int panel, const char *header) {
  std::string line = header;
  if (!line.empty() && line.back() == '\n') line.pop_back();
  InsertTextBoxLine(panel, kTableTextBox, 0, line.c_str());
}

void fill_lines(int panel, const InfoBuffer *info, const TableEntries &t) {
  for (int r = 0; r < 4; r++) append_converted(panel, slot_text(info, t.rows, r));
  if (!two_voltage_systems()) append_converted(panel, slot_text(info, t.totals, 0));
  InsertTextBoxLine(panel, kTableTextBox, -1, "");
  for (int w = 0; w < 3; w++) {
    std::string line = slot_text(info, t.lines, w);
    if (t.lines2 > 0) line += slot_text(info, t.lines2, w);
    append_converted(panel, line);
  }
}

void new_window_header(int panel) {
  char header[512];
  if (two_voltage_systems()) {
    const std::string first = message(11.006f), second = message(11.005f);
    std::snprintf(header, sizeof header, "%5s%8s%6s%8s%6s\n", "", first.c_str(), "(1)[V]", second.c_str(), "(2)[V]");
  } else {
    const std::string voltage = message(11.004f), current = message(11.003f);
    std::snprintf(header, sizeof header, "%5s%11s%3s%11s%3s%14s%14s%14s\n", "", voltage.c_str(), "[V]",
                  current.c_str(), "[A]", "P[W]", "Q[VAr]", "CosPhi[1]");
  }
  insert_header(panel, header);
}

void refresh_header(int panel) {
  char header[512];
  if (two_voltage_systems()) {
    const std::string first = message(11.010f), second = message(11.009f);
    std::snprintf(header, sizeof header, "            %s[V]       %s[V]\n", first.c_str(), second.c_str());
  } else {
    const std::string voltage = message(11.008f), current = message(11.007f);
    std::snprintf(header, sizeof header, "            %s[V]       %s[A]          P[W]        Q[VAr]     CosPhi[1]\n",
                  voltage.c_str(), current.c_str());
  }
  insert_header(panel, header);
}

bool panel_exists(int panel) {
  int visible = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

bool help_pointer_shown() {
  int cursor = 0;
  return GetMouseCursor(&cursor) >= 0 && cursor == kHelpCursor;
}

void name_menus(int menuBar) {
  struct Text {
    int id;
    float number;
    bool menu;
  };
  static const Text kTexts[] = {
      {kTableMenuFile, 11.013f, true},       {kTableItemPrint, 11.014f, false}, {kTableItemSave, 11.015f, false},
      {kTableItemFive, 11.016f, false},      {kTableItemHtml, 11.017f, false},  {kTableItemWord, 11.018f, false},
      {kTableItemExcel, 11.019f, false},     {kTableMenuEdit, 11.022f, true},   {kTableItemSelectAll, 11.020f, false},
      {kTableItemTwelve, 11.021f, false},
  };
  for (const Text &t : kTexts)
    SetMenuBarAttribute(menuBar, t.id, t.menu ? ATTR_MENU_NAME : ATTR_ITEM_NAME, LRST(t.number));
}

std::string text_box_text(int panel) {
  int length = 0;
  if (GetCtrlAttribute(panel, kTableTextBox, ATTR_STRING_TEXT_LENGTH, &length) < 0 || length < 0) return "";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (GetCtrlVal(panel, kTableTextBox, &text[0]) < 0) return "";
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The file to write: the one the user picks to save, or for printing a
// temporary file created exclusively (no file of another is overwritten).
// The print dialog prints it later from its own callback and deletes it
// then. Empty when the user cancels or no file can be made.
std::string target_file(int menuItem) {
  if (menuItem == kTableItemSave) {
    char path[1024] = "";
    if (FileSelectPopup("", "*.txt", "", "File Select ", VAL_SAVE_BUTTON, 0, 0, 1, 0, path) <= 0) return "";
    return path;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "trigtableXXXXXX.txt").string();
  const int fd = mkstemps(&pattern[0], 4);
  if (fd < 0) return "";
  close(fd);
  return pattern;
}

// Writes the text; a file that cannot be written completely is removed.
bool write_file(const std::string &path, const char *mode, const std::string &text) {
  FILE *file = std::fopen(path.c_str(), mode);
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  std::remove(path.c_str());
  return false;
}

void save_or_print(int menuItem, const char *mode, const std::string &text) {
  const std::string path = target_file(menuItem);
  if (path.empty()) return;
  if (!write_file(path, mode, text)) return;
  if (menuItem == kTableItemPrint) print_dialog_start(0, 0, kPrintTextFile, path.c_str());
}

bool save_or_print_item(int menuItem) { return menuItem == kTableItemPrint || menuItem == kTableItemSave; }

void copytrig(int, int menuItem, void *, int panel) {
  if (help_pointer_shown() || menuItem != kTableItemTwelve) return;
  SetActiveCtrl(panel, kTableTextBox);
  FakeKeystroke(VAL_MENUKEY_MODIFIER | 'C');
}

// Item 5 closes the window as its close button does.
void closetrig(int, int menuItem, void *, int panel) {
  if (help_pointer_shown() || menuItem != kTableItemFive) return;
  Shut_trig_tabelle(panel, kTableCloseButton, EVENT_COMMIT, nullptr, 0, 0);
}

}  // namespace

int TriggerValueTable_LastPanel() { return tabelle_panel; }

int install_tabelle_trig(int refresh_key, int *panel) {
  const int window = MyLoadPanel(0, kPanelFile, kPanelResource, kKindChild);
  if (window < 0) return window;
  SetPanelAttribute(window, ATTR_TITLE, LRST(11.011f));
  SetCtrlAttribute(window, kTableCloseButton, ATTR_LABEL_TEXT, LRST(11.012f));
  const int menuBar = LoadMenuBar(window, kPanelFile, kMenuBarResource);
  if (menuBar > 0) {
    name_menus(menuBar);
    InstallMenuDimmerCallback(menuBar, dimm_trig);
  }
  frmTriggerAuswAsciiTabelle(window, EVENT_PANEL_SIZE, nullptr, 0, 0);
  // A closed earlier window leaves a stale handle: the new one then opens
  // where windows of its kind were last.
  const int cascadeFrom = panel_exists(tabelle_panel) ? tabelle_panel : 0;
  MyDisplayPanel_MenuSizeDepent(window, refresh_key, kKindChild, cascadeFrom);
  tabelle_panel = window;
  if (panel) *panel = window;
  return 0;
}

int trigtabelle(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  if (!info) return 0;
  const bool online = info->file_type_kind == kKindOnline;
  if (!online && Trig_actual(info) == -1) return -1;
  const TableEntries entries = find_entries(info, "tabelle");
  if (!online && Trig_actual(info) != 0) return -1;
  int window = 0;
  if (install_tabelle_trig(online ? kTableRefreshOnline : kTableRefreshRecorded, &window) < 0 || window <= 0) return 0;
  new_window_header(window);
  fill_lines(window, info, entries);
  return 0;
}

int refreshtabelle(int panel, InfoBuffer *info) {
  if (!info || panel <= 0) return -1;
  const TableEntries entries = find_entries(info, "tabelle ");
  if (ResetTextBox(panel, kTableTextBox, "") < 0) return -1;
  refresh_header(panel);
  fill_lines(panel, info, entries);
  return 0;
}

int Shut_trig_tabelle(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  MyDiscardPanel(panel);
  return 0;
}

int frmTriggerAuswAsciiTabelle(int panel, int event, void *, int, int) {
  if (event != EVENT_PANEL_SIZE) return 0;
  int width = 0, height = 0, menuHeight = 0, buttonHeight = 0, buttonWidth = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_MENU_HEIGHT, &menuHeight);
  GetCtrlAttribute(panel, kTableCloseButton, ATTR_HEIGHT, &buttonHeight);
  GetCtrlAttribute(panel, kTableCloseButton, ATTR_WIDTH, &buttonWidth);
  SetCtrlAttribute(panel, kTableTextBox, ATTR_TOP, menuHeight);
  SetCtrlAttribute(panel, kTableTextBox, ATTR_LEFT, 0);
  SetCtrlAttribute(panel, kTableTextBox, ATTR_WIDTH, width);
  SetCtrlAttribute(panel, kTableTextBox, ATTR_HEIGHT, height - menuHeight - buttonHeight - 2 * kMargin);
  // The box may refuse a size (too small a panel): go on from what it took.
  int top = 0, boxHeight = 0;
  GetCtrlAttribute(panel, kTableTextBox, ATTR_TOP, &top);
  GetCtrlAttribute(panel, kTableTextBox, ATTR_HEIGHT, &boxHeight);
  SetCtrlAttribute(panel, kTableCloseButton, ATTR_TOP, top + boxHeight + kMargin);
  SetCtrlAttribute(panel, kTableCloseButton, ATTR_LEFT, width - buttonWidth - kMargin);
  SetPanelAttribute(panel, ATTR_HEIGHT, top + boxHeight + buttonHeight + 2 * kMargin);
  return 0;
}

void dimm_trig(int menuBar, int panel) {
  int selected = 0;
  GetCtrlAttribute(panel, kTableTextBox, ATTR_TEXT_SELECTION_LENGTH, &selected);
  SetMenuBarAttribute(menuBar, kTableItemTwelve, ATTR_DIMMED, selected > 0 ? 0 : 1);
}

void saveprint(int menuBar, int menuItem, void *, int panel) {
  if (help_pointer_shown()) {
    MainCallBackFunction(panel, menuItem, EVENT_COMMIT, nullptr, menuBar, 0);
    return;
  }
  if (!save_or_print_item(menuItem)) return;
  // The whole text, however long its lines.
  save_or_print(menuItem, "w", text_box_text(panel));
}

void selectcb(int menuBar, int menuItem, void *, int panel) {
  if (help_pointer_shown()) {
    MainCallBackFunction(panel, menuItem, EVENT_COMMIT, nullptr, menuBar, 0);
    return;
  }
  SetActiveCtrl(panel, kTableTextBox);
  SetCtrlAttribute(panel, kTableTextBox, ATTR_TEXT_SELECTION_START, 0);
  SetCtrlAttribute(panel, kTableTextBox, ATTR_TEXT_SELECTION_LENGTH, kSelectAllLength);
}

void saveprintereig(int menuBar, int menuItem, void *, int panel) {
  if (help_pointer_shown()) {
    MainCallBackFunction(panel, menuItem, EVENT_COMMIT, nullptr, menuBar, 0);
    return;
  }
  if (!save_or_print_item(menuItem)) return;
  char *text = nullptr;
  const int length = EreignisTabelleFuerExportVorbereiten(kEventTableTextFixed, &text, panel);
  const std::string table = text && length > 0 ? std::string(text, std::strlen(text)) : std::string();
  std::free(text);
  save_or_print(menuItem, "w+b", table);
}

void selectcbereig(int menuBar, int menuItem, void *, int panel) {
  if (help_pointer_shown()) {
    MainCallBackFunction(panel, menuItem, EVENT_COMMIT, nullptr, menuBar, 0);
    return;
  }
  const int table = get_table_control_val();
  int rows = 0, columns = 0;
  GetNumTableRows(panel, table, &rows);
  GetNumTableColumns(panel, table, &columns);
  SetActiveCtrl(panel, table);
  if (rows > 0 && columns > 0) SetActiveTableCell(panel, table, MakePoint(1, 1));
  SetTableSelection(panel, table, MakeRect(1, 1, rows, columns));
}

void TriggerValueTable_RegisterCallbacks(void) {
  // The export items' forwarder first: this module's own names replace it.
  ShellServices_RegisterMenuCallbacks();
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(trigtabelle),   CVI_CTRL_CALLBACK(Shut_trig_tabelle), CVI_PANEL_CALLBACK(frmTriggerAuswAsciiTabelle),
      CVI_MENU_DIMMER(dimm_trig),       CVI_MENU_CALLBACK(saveprint),         CVI_MENU_CALLBACK(selectcb),
      CVI_MENU_CALLBACK(saveprintereig), CVI_MENU_CALLBACK(selectcbereig),    CVI_MENU_CALLBACK(copytrig),
      CVI_MENU_CALLBACK(closetrig),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
  // The oscilloscope set panel reaches the window by role, for recorded
  // (7) and online (14) trigger data.
  static const EvalForwardRow kRows[] = {{7, "trigtabelle", trigtabelle, nullptr, nullptr, nullptr, nullptr, nullptr},
                                         {14, "trigtabelle", trigtabelle, nullptr, nullptr, nullptr, nullptr, nullptr}};
  EvalForward_Register(kRows, 2);
}
