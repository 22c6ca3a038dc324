/*
 * Manages the export settings in the EXPORT section of the ini file. Export_DefaultPfadeSetzen
 * fills empty paths with the edition's defaults and creates folders; Start_ExportConfig calls it
 * first, then loads the panel and fills its controls from the ini file. From then on edits live in
 * the controls until Proto_2_OK stores them or Proto_2_Abbruch drops them. SetAutoReport switches
 * the panel between the plain export and the automatic report. The Excel row and column limits
 * come from the same section and are cached after the first request.
 */
#include "export_settings.h"

#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "export_item_list.h"
#include "shell/control_layout.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/vlm695.h"

namespace {

const char kSection[] = "EXPORT";

// Where a key's default lies below the program folder, by edition; "" none.
struct DefaultRow {
  const char *key;
  const char *older;    // editions 1 and 4
  const char *corvan1d; // edition 2
  const char *others;
  // Which folder to create: kValue the one named by the value itself, kFolderOfFile the one that
  // holds the named file, kNone no folder.
  enum { kNone, kValue, kFolderOfFile } creates;
};
const DefaultRow kDefaults[] = {
    {"TempPath", "Temp", "Temp", "Temp", DefaultRow::kValue},
    {"ExportGenerator_ConfigPath", "Export/Config", "Export/Config", "Export/Config", DefaultRow::kValue},
    {"ExportGenerator_TemplatePath", "Export/Template", "Export/Template", "Export/Template", DefaultRow::kValue},
    {"Export_CommonMakroPath", "Macros", "Macros", "Macros", DefaultRow::kValue},
    {"Export_ArchivePath", "Data", "Data", "Data", DefaultRow::kValue},
    {"ExcelExport_ArchivePath", "Data", "Data", "Data", DefaultRow::kValue},
    {"ExportGenerator_ConfigFile", "Export/Config/ProtocolCx1.ini", "Export/Config/Protocol.ini", "",
     DefaultRow::kFolderOfFile},
    {"ExportGenerator_MacroFile", "Export/Export_to_Word.xls", "Export/Export_to_Word.xls", "", DefaultRow::kNone},
    {"ExportGenerator_WordTemplate", "Export/Template/Report.dot", "", "", DefaultRow::kNone},
    {"ExportGenerator_AutoReportMacroFile", "Export/Export_to_Word.xls", "", "", DefaultRow::kFolderOfFile},
};

// The default joined below the program folder one name at a time, as the
// run-time joins paths.
std::string default_path(const char *relative) {
  char path[MAX_PATHNAME_LEN] = "";
  GetProjectDir(path);
  std::string rest = relative;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    // For the last name slash is npos and substr takes the whole rest, so it needs no special
    // case. "Export/Config" joins "Export" first, then "Config".
    std::string part = rest.substr(0, slash);
    // The result goes to a separate buffer and is copied back, so MakePathname does not write into
    // its own input.
    char joined[MAX_PATHNAME_LEN] = "";
    MakePathname(path, part.c_str(), joined);
    CopyText(path, sizeof path, joined);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
  }
  return path;
}

// An edition that passes neither test gets the others column, which has defaults for folders but
// none for files.
const char *edition_default(const DefaultRow &row) {
  if (CORVAN1K2K()) return row.older;
  if (Get_ProgrammType() == 2) return row.corvan1d;
  return row.others;
}

void read_text(const char *key, char *value) { ReadAppIniFile(kSection, key, value, "", 0); }

// A missing key reads as empty, so the control is cleared instead of keeping its former text.
void show_path(int panel, int control, const char *key) {
  char value[kIniValueMax + 1] = "";
  read_text(key, value);
  SetCtrlVal(panel, control, value);
}

// Only an empty path dims the editor button; whether the file exists is not checked.
void dim_editor_for(int panel) {
  char path[kIniValueMax + 1] = "";
  GetCtrlVal(panel, kProto2ConfigFile, path);
  SetCtrlAttribute(panel, kProto2Editor, ATTR_DIMMED, path[0] == '\0');
}

// An empty text is stored too. Export_DefaultPfadeSetzen treats such a key as missing, so an
// edition default comes back the next time it runs.
void store_text(int panel, int control, const char *key) {
  char value[kIniValueMax + 1] = "";
  GetCtrlVal(panel, control, value);
  WriteAppIniFile(kSection, key, value, 0);
}

void store_int(int panel, int control, const char *key) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  WriteAppIniFile_Integer(kSection, key, value);
}

// A file dialog starting in the folder of a control's path; its answer, or
// VAL_NO_FILE_SELECTED.
int browse(int panel, int control, float title, const char *pattern, int button, int makeFolders, char *chosen) {
  // chosen must have room for MAX_PATHNAME_LEN characters, as the dialog writes a full path into
  // it. An empty control gives an empty start folder.
  char current[kIniValueMax + 1] = "", folder[MAX_PATHNAME_LEN] = "";
  GetCtrlVal(panel, control, current);
  ExportSettings_FolderOf(current, folder, sizeof folder);
  return FileSelectPopup(folder, pattern, pattern, LRST(title), button, 0, 0, 1, makeFolders, chosen);
}

}  // namespace

// Cuts at the last separator of either kind and drops it: "C:/Data/a.ini" gives "C:/Data". A bare
// file name, an empty path or null gives "".
void ExportSettings_FolderOf(const char *path, char *folder, int size) {
  std::string p = path ? path : "";
  size_t slash = p.find_last_of("/\\");
  CopyText(folder, static_cast<size_t>(size), slash == std::string::npos ? "" : p.substr(0, slash).c_str());
}

// Creates the levels from the top down, because MakeDir makes one folder at a time and needs its
// parent. For "C:/A/B" the separator after the colon is skipped, then "C:/A" and "C:/A/B" are
// made. The results of upper levels are dropped, since those often exist already. With a trailing
// separator the loop makes the last level too, and the result is 0.
int ExportSettings_MakeFolders(const char *folder) {
  std::string f = folder ? folder : "";
  if (f.empty()) return 0;
  int result = 0;
  // Starting at 1 passes over the leading separator of a rooted path and keeps f[at - 1] inside
  // the string.
  for (size_t at = f.find_first_of("/\\", 1); at != std::string::npos; at = f.find_first_of("/\\", at + 1))
    if (f[at - 1] != '/' && f[at - 1] != '\\' && f[at - 1] != ':') MakeDir(f.substr(0, at).c_str());
  if (f.back() != '/' && f.back() != '\\') result = MakeDir(f.c_str());
  return result;
}

// A stored value is kept and only an empty one replaced. Folders are created for stored values as
// well, so one deleted in the meantime is made again.
void Export_DefaultPfadeSetzen(void) {
  for (const DefaultRow &row : kDefaults) {
    char value[kIniValueMax + 1] = "";
    read_text(row.key, value);
    if (value[0] == '\0') {
      const char *relative = edition_default(row);
      if (relative[0] != '\0') {
        CopyText(value, sizeof value, default_path(relative).c_str());
        WriteAppIniFile(kSection, row.key, value, 0);
      }
    }
    // Neither a stored value nor a default for this edition, so there is no folder to create.
    if (value[0] == '\0') continue;
    if (row.creates == DefaultRow::kValue) {
      ExportSettings_MakeFolders(value);
    } else if (row.creates == DefaultRow::kFolderOfFile) {
      char folder[MAX_PATHNAME_LEN] = "";
      ExportSettings_FolderOf(value, folder, sizeof folder);
      ExportSettings_MakeFolders(folder);
    }
  }
}

int Start_ExportConfig(void) {
  // Must come before the keys are read below, so that a first opening already shows the defaults.
  Export_DefaultPfadeSetzen();
  SetWaitCursor(1);
  int panel = MyLoadPanel(0, "vlm695.uir", kProto2Panel, 0);
  // A negative handle means the panel did not load; the function then restores the cursor and
  // still returns 0.
  if (panel < 0) {
    SetWaitCursor(0);
    return 0;
  }
  SetPanelAttribute(panel, ATTR_TITLE, LRST(8.001f));
  const struct {
    int control;
    float message;
  } labels[] = {{kProto2ConfigFile, 8.002f}, {kProto2MacroFile, 8.003f}, {kProto2WordTemplate, 8.035f},
                {kProto2Archive, 8.004f},    {kProto2AutoReport, 8.030f}, {kProto2AddEN50160, 8.031f},
                {kProto2Editor, 8.005f},     {kProto2Button9, 8.006f},   {kProto2Button10, 8.007f}};
  for (const auto &l : labels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.message));
  // The macro and the Word template share one place: the automatic report
  // shows the template, the plain export the macro.
  ControlsUebereinanderPositionieren(panel, kProto2WordTemplate, kProto2MacroFile, 1, 0);
  ControlsUebereinanderPositionieren(panel, kProto2BrowseTemplate, kProto2BrowseMacro, 1, 0);
  SetPanelPos(panel, 100, 100);

  char configFile[kIniValueMax + 1] = "";
  read_text("ExportGenerator_ConfigFile", configFile);
  CopyText(global_tree_ini_path, sizeof global_tree_ini_path, configFile);
  SetCtrlVal(panel, kProto2ConfigFile, configFile);
  show_path(panel, kProto2MacroFile, "ExportGenerator_MacroFile");
  show_path(panel, kProto2WordTemplate, "ExportGenerator_WordTemplate");
  show_path(panel, kProto2Archive, "ExcelExport_ArchivePath");
  int autoReport = 0, addEN50160 = 0;
  ReadAppIniFile_Integer(kSection, "ExportGenerator_AutoReport", &autoReport, 0);
  ReadAppIniFile_Integer(kSection, "ExportGenerator_AddEN50160", &addEN50160, 0);
  // Has to precede the EN 50160 value, because switching the automatic report off clears that box.
  // The stored add-on value is therefore shown only while the report is on.
  SetAutoReport(panel, autoReport);
  if (autoReport == 1) SetCtrlVal(panel, kProto2AddEN50160, addEN50160);
  // Reads the path from the control, so the control must be filled by now.
  dim_editor_for(panel);
  SetWaitCursor(0);
  MyDisplayPanel(panel, 0, 0, -1);
  return 0;
}

// Only the value 1 switches the automatic report on; any other counts as off. Called when the
// panel opens and on each commit of the switch.
int SetAutoReport(int panel, int on) {
  SetCtrlVal(panel, kProto2AutoReport, on);
  const bool autoReport = on == 1;
  // Each mode reads the path from its own key, so the control is filled again at every switch.
  show_path(panel, kProto2MacroFile, autoReport ? "ExportGenerator_AutoReportMacroFile" : "ExportGenerator_MacroFile");
  // An indicator cannot be edited by the user, a hot control can.
  SetCtrlAttribute(panel, kProto2MacroFile, ATTR_CTRL_MODE, autoReport ? VAL_INDICATOR : VAL_HOT);
  SetCtrlAttribute(panel, kProto2BrowseMacro, ATTR_DIMMED, autoReport);
  if (autoReport) {
    UnLockControlAndUnDimmAssociatedLabels(panel, kProto2AddEN50160, 0, 0, 0);
  } else {
    // The EN 50160 add-on rides on the automatic report only.
    SetCtrlVal(panel, kProto2AddEN50160, 0);
    LockControlAndDimmAssociatedLabels(panel, kProto2AddEN50160, 0, 0, 0, 0);
  }
  // The macro and template controls lie on top of each other, so exactly one of each pair may be
  // visible.
  SetCtrlAttribute(panel, kProto2MacroFile, ATTR_VISIBLE, !autoReport);
  SetCtrlAttribute(panel, kProto2BrowseMacro, ATTR_VISIBLE, !autoReport);
  SetCtrlAttribute(panel, kProto2WordTemplate, ATTR_VISIBLE, autoReport);
  SetCtrlAttribute(panel, kProto2BrowseTemplate, ATTR_VISIBLE, autoReport);
  return 0;
}

int Proto_2_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  store_text(panel, kProto2ConfigFile, "ExportGenerator_ConfigFile");
  store_text(panel, kProto2MacroFile, "ExportGenerator_MacroFile");
  store_text(panel, kProto2WordTemplate, "ExportGenerator_WordTemplate");
  store_text(panel, kProto2Archive, "ExcelExport_ArchivePath");
  store_int(panel, kProto2AutoReport, "ExportGenerator_AutoReport");
  store_int(panel, kProto2AddEN50160, "ExportGenerator_AddEN50160");
  // The panel goes last, because its controls cannot be read once it is discarded.
  MyDiscardPanel(panel);
  return 0;
}

int Proto_2_Abbruch(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int Proto_2_ConfigFilePath(int panel, int, int event, void *, int, int) {
  // The value-changed event arrives while the user is still typing, so the button follows the text
  // before the commit.
  if (event == EVENT_COMMIT || event == EVENT_VAL_CHANGED) dim_editor_for(panel);
  return 0;
}

int Proto_2_FindConfigFile(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char chosen[MAX_PATHNAME_LEN] = "";
  int answer = browse(panel, kProto2ConfigFile, 8.008f, "*.ini", VAL_OK_BUTTON, 1, chosen);
  // A file that does not exist yet is accepted as well, unlike in the macro and template dialogs.
  if (answer != VAL_EXISTING_FILE_SELECTED && answer != VAL_NEW_FILE_SELECTED) return 0;
  CopyText(global_tree_ini_path, sizeof global_tree_ini_path, chosen);
  SetCtrlVal(panel, kProto2ConfigFile, chosen);
  // Setting a value from code does not call the control's callback, so the editor button is
  // enabled here directly.
  SetCtrlAttribute(panel, kProto2Editor, ATTR_DIMMED, 0);
  return 0;
}

int Proto_2_FindExcelMakro(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char chosen[MAX_PATHNAME_LEN] = "";
  // Any other answer, such as a cancelled dialog, keeps the path that is shown.
  if (browse(panel, kProto2MacroFile, 8.009f, "*.xls", VAL_SELECT_BUTTON, 0, chosen) == VAL_EXISTING_FILE_SELECTED)
    SetCtrlVal(panel, kProto2MacroFile, chosen);
  return 0;
}

// The template control is visible only with the automatic report, but Proto_2_OK stores its path
// in both modes.
int Proto_2_FindWordTemplate(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char chosen[MAX_PATHNAME_LEN] = "";
  if (browse(panel, kProto2WordTemplate, 8.034f, "*.dot", VAL_SELECT_BUTTON, 0, chosen) == VAL_EXISTING_FILE_SELECTED)
    SetCtrlVal(panel, kProto2WordTemplate, chosen);
  return 0;
}

int Proto_2_FindDataArchiv(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char current[kIniValueMax + 1] = "", chosen[MAX_PATHNAME_LEN] = "";
  // The value is itself a folder, so the dialog starts right there and not one level up as browse
  // does.
  GetCtrlVal(panel, kProto2Archive, current);
  if (DirSelectPopup(current, LRST(8.010f), 1, 1, chosen) == VAL_DIRECTORY_SELECTED)
    SetCtrlVal(panel, kProto2Archive, chosen);
  return 0;
}

int Proto_2_AutoReport(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  // At a commit the control already holds its new state, which is passed on unchanged.
  GetCtrlVal(panel, kProto2AutoReport, &on);
  return SetAutoReport(panel, on);
}

// A click needs no action, because Proto_2_OK reads the box when the settings are stored.
int Proto_2_AddEN50160(int, int, int, void *, int, int) { return 0; }

int PanelExcelPosition(int panel, int event, void *, int eventData1, int) {
  const int kEscape = 0x300;
  if ((event == EVENT_KEYPRESS && eventData1 == kEscape) || event == EVENT_CLOSE) {
    // The popup is taken down while its panel still exists; only then is the panel discarded.
    RemovePopup(0);
    DiscardPanel(panel);
  }
  return 0;
}

void ExportSettings_RegisterCallbacks(void) {
  // Callbacks are found by name, so a renamed function needs the same change in the panel
  // resource.
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(Proto_2_OK),           CVI_CTRL_CALLBACK(Proto_2_Abbruch),
      CVI_CTRL_CALLBACK(Proto_2_ConfigFilePath), CVI_CTRL_CALLBACK(Proto_2_FindConfigFile),
      CVI_CTRL_CALLBACK(Proto_2_FindExcelMakro), CVI_CTRL_CALLBACK(Proto_2_FindWordTemplate),
      CVI_CTRL_CALLBACK(Proto_2_FindDataArchiv), CVI_CTRL_CALLBACK(Proto_2_AutoReport),
      CVI_CTRL_CALLBACK(Proto_2_AddEN50160),   CVI_CTRL_CALLBACK(Proto_2_Editor),
      CVI_CTRL_CALLBACK(loeschen),             CVI_CTRL_CALLBACK(close_proto),
      CVI_CTRL_CALLBACK(quit_proto),           CVI_CTRL_CALLBACK(position_in_treelist),
      CVI_CTRL_CALLBACK(set_tree_pos),         CVI_CTRL_CALLBACK(change_entries),
      CVI_PANEL_CALLBACK(PanelExcelPosition),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

// -1 means not read yet.
static int g_excelRows = -1, g_excelColumns = -1;

// Writes the fallback to the ini file when the key is missing, so the limit can be found and
// changed there. A stored -1 counts as missing too.
static int excel_limit(const char *key, int fallback) {
  int value = -1;
  ReadAppIniFile_Integer(kSection, key, &value, -1);
  if (value == -1) {
    value = fallback;
    WriteAppIniFile_Integer(kSection, key, value);
  }
  return value;
}

void ExportSettings_ExcelLimits(int *rows, int *columns) {
  // Testing the rows is enough, since both values are loaded and reset together. Without stored
  // keys the result is 65536 rows (0x10000) and 256 columns, the sheet size of the .xls format.
  if (g_excelRows == -1) {
    g_excelRows = excel_limit("ExportGenerator_ExcelMaxRows", 0x10000);
    g_excelColumns = excel_limit("ExportGenerator_ExcelMaxCols", 256);
  }
  *rows = g_excelRows;
  *columns = g_excelColumns;
}

// Needed after the keys have changed in the ini file; otherwise the cached limits stay in use
// until the program ends.
void ExportSettings_ForgetExcelLimits(void) { g_excelRows = g_excelColumns = -1; }
