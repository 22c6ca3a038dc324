// The settings editor's entry: the editor opened on the loaded definition or
// on the recorder's reference definition, its description table, and the
// store button that writes a reference definition back to the recorder.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "custom_strings.h"
#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "description_text.h"
#include "file_menu.h"
#include "main_window.h"
#include "messages.h"
#include "panel_collection.h"
#include "program_type.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "stations/station_list.h"
#include "tooltips.h"
#include "velmora_main.h"
#include "vlm695.h"

// Opens the settings editor, moves its description between the table and a single stored string,
// and writes a reference definition back to the recorder. editrefrenzedef finds and reads the
// recorder's definition, leaves its file name in definmem and opens the editor through Edit_Proc
// in recorder mode. That mode puts Shutdownsave behind the store button, which builds its target
// path from the same definmem. newpanel holds the editor's handle for saveusertxt, which ignores
// the panel it is called with.
char definmem[260] = "";
int newpanel = 0;

namespace {
enum { kEditorPanel = 14, kStoreButton = 3, kDescriptionTable = 21, kModelText = 23, kCellReadSize = 65536 };
// Messages 7.145 and 7.146 head the description's label and text columns.
constexpr int kDescriptionHeadFirst = 145;

// Returns an own copy, so a caller can hold several messages at once however LRS keeps its text.
std::string message(int section, int entry) { return LRS(section, entry); }

void show(int titleEntry, int textEntry) {
  std::string title = message(7, titleEntry);
  char text[kMessageResultSize];
  std::snprintf(text, sizeof text, "%s", LRS(7, textEntry));
  Convert_String(text, 0);
  MessagePopup(title.c_str(), text);
}

// True only when the first button is chosen; any other result, an error code included, counts as
// no.
bool ask_two(int title, int text, int first, int second, int escapeButton) {
  std::string t = message(7, title), b1 = message(7, first), b2 = message(7, second);
  char converted[kMessageResultSize];
  std::snprintf(converted, sizeof converted, "%s", LRS(7, text));
  Convert_String(converted, 0);
  return GenericMessagePopup(t.c_str(), converted, b1.c_str(), b2.c_str(), nullptr, nullptr, 0, 0,
                             escapeButton == 2 ? VAL_GENERIC_POPUP_BTN2 : VAL_GENERIC_POPUP_BTN1,
                             VAL_GENERIC_POPUP_BTN2) == VAL_GENERIC_POPUP_BTN1;
}

// Trimming comes before the cut, so the blanks that Trim removes do not use up the cell's width.
std::string trimmed(const std::string &text, size_t cut) {
  char buffer[kDescriptionSize];
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  Trim(buffer);
  std::string result(buffer);
  return result.substr(0, cut);
}

// Adds only what is lacking, so a second call inserts nothing: a table with one column gets one
// more, and one with two gets none.
void ensure_table(int panel) {
  int rows = 0, columns = 0;
  GetCtrlAttribute(panel, kDescriptionTable, ATTR_NUM_ROWS, &rows);
  GetCtrlAttribute(panel, kDescriptionTable, ATTR_NUM_COLUMNS, &columns);
  if (columns < 2) InsertTableColumns(panel, kDescriptionTable, -1, 2 - columns, VAL_CELL_STRING);
  // The heads say which column holds the label and which the text.
  for (int column = 1; column <= 2; column++) {
    SetTableColumnAttribute(panel, kDescriptionTable, column, ATTR_USE_LABEL_TEXT, 1);
    // Column 1 takes message 145 + 1 - 1 = 145 and column 2 takes 146.
    SetTableColumnAttribute(panel, kDescriptionTable, column, ATTR_LABEL_TEXT, LRS(7, kDescriptionHeadFirst + column - 1));
    SetTableColumnAttribute(panel, kDescriptionTable, column, ATTR_COLUMN_WIDTH, column == 1 ? 150 : 320);
  }
  if (rows < kDescriptionRows) InsertTableRows(panel, kDescriptionTable, -1, kDescriptionRows - rows, VAL_CELL_STRING);
}

// Chooses the way to the station's files: nonzero means they are searched and opened as local
// paths, zero means the device is asked through vlmtalk.
bool is_local_drive(void) { return get_verbindflag(6) != 0; }

// The active station's device address (empty without an active station).
std::string device_address(void) {
  char address[64] = "";
  get_device(0, nullptr, address, nullptr);
  return address;
}

std::string station_file(const char *name) {
  char path[1024];
  MakePathname(device_address().c_str(), name, path);
  return path;
}
}  // namespace

// Meant for a freshly loaded table: cells beyond the parsed rows are left as they are.
void Description_ToTable(int panel, const char *stored) {
  ensure_table(panel);
  DescriptionRow rows[kDescriptionRowsMax];
  int count = Description_ParseStored(stored, rows);
  for (int row = 0; row < count; row++) {
    // MakePoint takes the column first, then the row, and table cells count from 1 while the
    // parsed rows count from 0.
    SetTableCellVal(panel, kDescriptionTable, MakePoint(1, row + 1), rows[row].label.c_str());
    SetTableCellVal(panel, kDescriptionTable, MakePoint(2, row + 1), rows[row].text.c_str());
  }
}

// Cells are cut to their widths before joining, so ten rows always fit.
void Description_FromTable(int panel, char *stored, int size) {
  std::string text;
  int rows = 0, columns = 0;
  GetCtrlAttribute(panel, kDescriptionTable, ATTR_NUM_ROWS, &rows);
  GetCtrlAttribute(panel, kDescriptionTable, ATTR_NUM_COLUMNS, &columns);
  for (int row = 1; row <= rows; row++) {
    // This adds a backslash and the letter n, two characters and not a line break. Rows Site/North
    // and Device/A1 become Site@North\nDevice@A1. An empty row still adds its separators, so later
    // rows keep their positions.
    if (row > 1) text += "\\n";
    for (int column = 1; column <= columns && column <= 2; column++) {
      // The run-time tells no cell length; typed cells stay far below this.
      std::vector<char> cell(kCellReadSize, '\0');
      GetTableCellVal(panel, kDescriptionTable, MakePoint(column, row), cell.data());
      if (column > 1) text += "@";
      text += trimmed(cell.data(), column == 1 ? kDescriptionLabelMax : kDescriptionTextMax);
    }
  }
  std::snprintf(stored, static_cast<size_t>(size), "%s", text.c_str());
}

namespace {
// The description as the definition file holds it: read when the editor
// opened, or written by the last save.
std::string g_descriptionAsSaved;
}  // namespace

// The copy is read back from the table and not taken from the stored string. Both sides of the
// comparison in Description_Unsaved have then gone through the same trimming and cutting, and
// loading alone never looks like a change.
void Description_MarkSaved(int panel) {
  char description[kDescriptionSize];
  Description_FromTable(panel, description, sizeof description);
  g_descriptionAsSaved = description;
}

bool Description_Unsaved(int panel) {
  char description[kDescriptionSize];
  Description_FromTable(panel, description, sizeof description);
  return g_descriptionAsSaved != description;
}

// Looks the sub-panels up by name and skips those that are not open.
void SettingRemoveAllSubPanels(void) {
  SetWaitCursor(1);
  for (const char *name : {"NOMINAL", "MEMPANEL", "CBEMAEINST", "TRIGPANEL", "TIMEPANEL", "HWSETTING", "RECMODES"})
    if (int panel = PanelCollection_ExistPanel(name)) MyDiscardPanel(panel);
  SetWaitCursor(0);
}

// Returns 0 whether or not the panel could be loaded; a negative newpanel tells the failure.
// recorderMode picks the callback of the store button, and lockOtherGeneration matters only when
// the configured type is 3.
int Edit_Proc(int evaluationOpen, int recorderMode, int lockOtherGeneration) {
  newpanel = MyLoadPanel(0, "vlm695.uir", kEditorPanel, 0);
  if (newpanel < 0) return 0;
  services::SettingsEditor_Bind(newpanel);
  if (recorderMode)
    SetCtrlAttribute(newpanel, kStoreButton, ATTR_CALLBACK_FUNCTION_POINTER, Shutdownsave);
  else
    SetCtrlAttribute(newpanel, kStoreButton, ATTR_CALLBACK_FUNCTION_POINTER, services::Setting_Initialize);
  if (evaluationOpen == 1)
    if (int *cell = MainMenu_EditCell()) *cell = 1;
  if (Get_init_change_def() == 0) SetCtrlAttribute(newpanel, kStoreButton, ATTR_DIMMED, 1);
  char title[2 * kMessageResultSize];
  std::string base = message(7, 1);
  if (g_DefFileName[0])
    std::snprintf(title, sizeof title, "%s - [%s]", base.c_str(), g_DefFileName);
  else
    std::snprintf(title, sizeof title, "%s", base.c_str());
  SetPanelAttribute(newpanel, ATTR_TITLE, title);
  int active = Get_ProgrammType();
  if (active == 1 || active == 4) SetCtrlAttribute(newpanel, 4, ATTR_VISIBLE, 0);
  if (active == 2) {
    for (int control : {6, 7, 8, 20}) SetCtrlAttribute(newpanel, control, ATTR_VISIBLE, 1);
    // These controls are pushed out of the visible area; their visible attribute is not touched.
    for (int control : {9, 10, 11, 12, 13, 14, 15}) SetCtrlAttribute(newpanel, control, ATTR_LEFT, -2000);
    ClearListCtrl(newpanel, 20);
    InsertListItem(newpanel, 20, -1, "Corvan1C", 0);
    InsertListItem(newpanel, 20, -1, "Corvan1D", 1);
  }
  char description[kDescriptionSize] = "";
  // The size passed is one less than the buffer, which starts zeroed, so the last byte stays a
  // terminator. A failed or empty read falls back to five rows with only a label, from messages
  // 7.71 to 7.75.
  if (services::get_string("description", 1, description, sizeof description - 1) != 0 || description[0] == '\0') {
    description[0] = '\0';
    for (int entry = 71; entry <= 75; entry++) {
      char row[kMessageResultSize + 4];
      std::snprintf(row, sizeof row, "%s:\r\n", LRS(7, entry));
      std::strncat(description, row, sizeof description - std::strlen(description) - 1);
    }
  }
  Description_ToTable(newpanel, description);
  // Must follow the filling of the table, since it takes the table's present content as the saved
  // state.
  Description_MarkSaved(newpanel);
  // GetProgrammType and Get_ProgrammType are two different functions. The active type above
  // decides which controls are shown, and the configured type here decides the device type.
  int configured = GetProgrammType();
  if (configured == 3) {
    for (int control : {16, 17}) SetCtrlAttribute(newpanel, control, ATTR_VISIBLE, 1);
    int deviceType = 0;
    services::get_int("DeviceType", 1, &deviceType);
    // The selection callbacks are called directly with a commit event, as if the user had clicked.
    // If DeviceType cannot be read it stays 0 and neither is called.
    if (deviceType == 1) services::Editor_SelectCorvan1(newpanel, 16, EVENT_COMMIT, nullptr, 0, 0);
    if (deviceType == 4) services::Editor_SelectCorvan2(newpanel, 17, EVENT_COMMIT, nullptr, 0, 0);
    // Device type 4 dims control 16; any other value dims 17.
    if (lockOtherGeneration) SetCtrlAttribute(newpanel, deviceType == 4 ? 16 : 17, ATTR_DIMMED, 1);
  } else if (configured == 1 || configured == 4) {
    int deviceType = configured;
    // A configured type of 1 or 4 overwrites the device type held in the definition.
    services::put_int("DeviceType", 1, &deviceType);
    SetCtrlVal(newpanel, kModelText, configured == 4 ? message(2, 90).c_str() : "Corvan1");
    services::Property_SetCorvanTypeForSettings(deviceType);
    if (configured == 4) {
      for (int control : {11, 13}) SetCtrlAttribute(newpanel, control, ATTR_DIMMED, 1);
      const int off = 0;
      services::put_int("Zeit_On_Off", 1, &off);
    }
  } else if (configured == 2) {
    SetCtrlVal(newpanel, kModelText, "Corvan1C/1D");
    services::Property_SetCorvanTypeForSettings(2);
  }
  // Without a stored mode the program type stands in: only type 1 means automatic.
  int automatic = 0;
  if (services::get_int("automatic", 1, &automatic) != 0) automatic = configured;
  services::AutoTriggerOnOff(automatic);
  MyDisplayPanel(newpanel, 0, 0, 0);
  return 0;
}

void editrefrenzedef(int menuBar, int menuItem, void *, int) {
  int cursor = 0;
  GetMouseCursor(&cursor);
  // With the help cursor a click asks for help on the menu item, so it is passed on and nothing is
  // opened.
  if (cursor == VAL_HELP_CURSOR) {
    MainCallBackFunction(menuBar, menuItem, EVENT_COMMIT, const_cast<char *>(""), 0, 0);
    return;
  }
  if (get_verbindflag(4) && !IsDebugingModeCorvan2Enabled()) {
    MessagePopup_FunctionNotYetAvailable();
    return;
  }
  int *cell = MainMenu_EditCell();
  if (cell && *cell == 1) {
    if (!ask_two(79, 76, 77, 78, 2)) return;
  } else if (g_DefFileLoaded) {
    if (!ask_two(83, 80, 81, 82, 2)) return;
    if (int editor = PanelCollection_ExistPanel("SETTING")) services::Setting_Close(editor, 0, EVENT_COMMIT, nullptr, 0, 0);
  }
  long expected = 0;
  if (is_local_drive()) {
    char pattern[1024], found[260] = "";
    MakePathname(device_address().c_str(), "*.def", pattern);
    // GetFirstFile returns 0 on a match, so the first .def file found is taken and the expected
    // size stays 0.
    if (GetFirstFile(pattern, 1, 1, 0, 0, 1, 0, found) != 0) {
      show(85, 84);
      return;
    }
    std::snprintf(definmem, sizeof definmem, "%s", found);
  } else {
    const char *reply = services::vlmtalk(device_address().c_str(), "GETDEFNAME");
    // Both are reset before the reply is parsed, so after a bad reply neither the old name nor the
    // loaded flag remains.
    definmem[0] = '\0';
    g_DefFileLoaded = 0;
    int size = 0;
    if (ParseDefinitionNameReply(reply, definmem, sizeof definmem, &size) < 2) {
      show(87, 86);
      return;
    }
    expected = size;
    // A reply starting with N is a refusal, even if a name could be parsed from it.
    if (reply[0] == 'N' || definmem[0] == '\0') {
      show(89, 88);
      return;
    }
  }
  std::string path = station_file(definmem);
  if (services::read_def(path.c_str(), is_local_drive() ? 0 : 1, expected, 0) < 0) {
    show(91, 90);
    return;
  }
  // Emptied before Edit_Proc runs, so the editor's title shows no file name.
  g_DefFileName[0] = '\0';
  deffile_change();
  Edit_Proc(1, 1, 1);
}

// A commit closes the editor whatever the answer or the result of the write; answering no drops
// the changes. The panel is discarded last because its table is still read here.
int Shutdownsave(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (ask_two(55, 56, 57, 58, 2)) {
    bool stored = false;
    if (!is_local_drive()) {
      char *dot = std::strrchr(definmem, '.');
      if (!dot) {
        show(61, 60);
        SettingRemoveAllSubPanels();
        MyDiscardPanel(panel);
        return 0;
      }
      // Changes the extension in definmem itself: REF.def becomes REF.ndf. The size passed is the
      // room left from the dot on, here 260 - 3 = 257.
      std::snprintf(dot, sizeof definmem - static_cast<size_t>(dot - definmem), "%s", ".ndf");
    }
    char description[kDescriptionSize];
    Description_FromTable(panel, description, sizeof description);
    // Must come before write_def, which is given no description of its own.
    services::put_string("description", 1, description);
    std::string target = station_file(definmem);
    char reply[4096] = "";
    if (definmem[0] == '\0') {
      stored = false;
    } else if (is_local_drive()) {
      stored = services::write_def(target.c_str(), 0, 0) >= 0;
      // A local write gets the same answer a device would send, so one check of the reply below
      // serves both ways.
      if (stored) std::strcpy(reply, "OK");
    } else {
      // A negative result leaves the reply empty, which ends in the failure message. Otherwise the
      // result goes into the command, so 2048 sends "INITPARTIAL 2048".
      int written = services::write_def(target.c_str(), 1, 0);
      if (written >= 0) {
        char command[64];
        std::snprintf(command, sizeof command, "INITPARTIAL %d", written);
        std::snprintf(reply, sizeof reply, "%s", services::vlmtalk(device_address().c_str(), command));
      }
    }
    // Only an "O" reply is success; a failed write or read-back is not.
    if (reply[0] == 'P')
      show(65, 64);
    else if (!stored && reply[0] != 'O')
      show(63, 62);
  }
  SettingRemoveAllSubPanels();
  MyDiscardPanel(panel);
  return 0;
}

// Puts the text into the definition data only. It does not mark the description as saved, so
// Description_Unsaved goes on reporting the change.
int saveusertxt(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char description[kDescriptionSize];
  Description_FromTable(newpanel, description, sizeof description);
  services::put_string("description", 1, description);
  return 0;
}
