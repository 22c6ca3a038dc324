// The table-options dialog (panel 17 of "vlm695.uir") and the default-
// definition chooser (panel 2 of "MainWin_.uir"), with their callbacks.
#include <cstdio>
#include <cstring>

#include "custom_strings.h"
#include "cvi_inifile.h"
#include "cvi_userint.h"
#include "messages.h"
#include "program_type.h"
#include "shell_standins.h"
#include "vlm695.h"

// Runs two popups that edit settings in program.ini: the table options, kept as integers under
// TABTRENN, and the default definition, kept under DEFAULT_DEF. Each opening function reads the
// stored values, fills the panel and installs it; the rest happens in the commit callbacks, which
// take the choice from the controls and close the panel. Table options also go to
// set_excel_convertstate, which is called both at opening and on OK. The name and path buffers
// declared here hold the chosen definition for the run and are visible to other modules through
// vlm695.h.
char default_def_name[260] = "";
char default_def_path[260] = "";

// These numbers must match the control numbers of panel 17 in vlm695.uir, because controls are
// addressed by number alone.
enum {
  kTablePanel = 17,
  kTableOk = 2,
  kTableQuit = 3,
  kTableTimeResolution = 4,
  kTableKeepDefault = 5,
  kTableColumn = 6,
  kTableDecimal = 7,
  kTableNote1 = 8,
  kTableNote2 = 11,
};
enum { kChooserPanel = 2, kChooserList = 4, kChooserOk = 2, kChooserQuit = 3 };

// The default -1 marks a missing entry, so a negative stored number is treated the same way: the
// option becomes 0 and that 0 is written back. Other numbers are returned as stored.
static int read_table_option(const char *key) {
  int value = -1;
  ReadAppIniFile_Integer("TABTRENN", key, &value, -1);
  if (value < 0) {
    value = 0;
    WriteAppIniFile_Integer("TABTRENN", key, 0);
  }
  return value;
}

// Control 0 stands for the panel itself, which lets the title go through the same helper as the
// labels.
static void set_message(int panel, int control, int attribute, float message) {
  if (control == 0) SetPanelAttribute(panel, attribute, LRST(message));
  else SetCtrlAttribute(panel, control, attribute, LRST(message));
}

// With showDialog other than 1 this only loads the stored options and applies them. With 1 it also
// opens the dialog, but InstallPopup does not wait for the user, so the call at the end still
// applies the stored values; a changed choice is applied later by ok_tabelle.
int toggle_excel_status(int showDialog) {
  int decimal = read_table_option("DEZI_TRENN");
  int column = read_table_option("SPALT_TRENN");
  int timeResolution = read_table_option("TIME_RESOLUTION");
  if (showDialog == 1) {
    int panel = LoadPanel(0, "vlm695.uir", kTablePanel);  // a popup: a window of its own
    if (panel > 0) {
      set_message(panel, 0, ATTR_TITLE, 47.145f);
      set_message(panel, kTableDecimal, ATTR_LABEL_TEXT, 47.146f);
      set_message(panel, kTableColumn, ATTR_LABEL_TEXT, 47.147f);
      set_message(panel, kTableTimeResolution, ATTR_LABEL_TEXT, 47.150f);
      set_message(panel, kTableKeepDefault, ATTR_LABEL_TEXT, 47.151f);
      set_message(panel, kTableOk, ATTR_LABEL_TEXT, 47.152f);
      set_message(panel, kTableQuit, ATTR_LABEL_TEXT, 47.153f);
      SetCtrlVal(panel, kTableNote1, LRST(47.154f));
      SetCtrlVal(panel, kTableNote2, LRST(47.156f));
      SetCtrlVal(panel, kTableDecimal, decimal);
      // Derived from the decimal option instead of the stored column value, so the pair opens with
      // one box ticked: decimal 0 ticks the column box, decimal 1 clears it.
      SetCtrlVal(panel, kTableColumn, decimal ? 0 : 1);
      SetCtrlVal(panel, kTableTimeResolution, timeResolution);
      SetCtrlVal(panel, kTableKeepDefault, 1);
      InstallPopup(panel);
    }
  }
  set_excel_convertstate(decimal, column, timeResolution);
  return 0;
}

// RemovePopup(0) takes down the topmost popup only; the panel leaves the popup stack before it is
// discarded.
static void close_popup(int panel) {
  RemovePopup(0);
  DiscardPanel(panel);
}

// Makes the two check boxes act like a pair of radio buttons. Ticking the decimal box clears the
// column box; clicking the decimal box while it is ticked would leave neither, so it is ticked
// again.
int toggl_two(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int other = control == kTableColumn ? kTableDecimal : kTableColumn;
  int checked = 0;
  GetCtrlVal(panel, control, &checked);
  if (checked) SetCtrlVal(panel, other, 0);
  else SetCtrlVal(panel, control, 1);  // one of the two is always chosen
  return 0;
}

int ok_tabelle(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int decimalBox = 0, timeBox = 0, keep = 0;
  GetCtrlVal(panel, kTableDecimal, &decimalBox);
  GetCtrlVal(panel, kTableTimeResolution, &timeBox);
  GetCtrlVal(panel, kTableKeepDefault, &keep);
  // Column is the inverse of the decimal box, so the stored pair is 1/0 or 0/1 whatever the column
  // control shows.
  int decimal = decimalBox != 0, column = decimalBox == 0, timeResolution = timeBox != 0;
  // Without the keep box the choice is applied below but not stored, and the next
  // toggle_excel_status call goes back to the values in program.ini.
  if (keep) {
    WriteAppIniFile_Integer("TABTRENN", "DEZI_TRENN", decimal);
    WriteAppIniFile_Integer("TABTRENN", "SPALT_TRENN", column);
    WriteAppIniFile_Integer("TABTRENN", "TIME_RESOLUTION", timeResolution);
  }
  set_excel_convertstate(decimal, column, timeResolution);
  close_popup(panel);
  return 0;
}

int quit_tabelle(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) close_popup(panel);
  return 0;
}

void init_start_values(void) {
  // ReadAppIniFile needs a destination of 1000 bytes, so the value cannot be read straight into
  // the 260-byte global.
  char name[kIniValueMax + 1];
  ReadAppIniFile("DEFAULT_DEF", "NAME", name, "", 0);
  CopyText(default_def_name, sizeof default_def_name, name);
}

static void fill_chooser_list(int panel) {
  ClearListCtrl(panel, kChooserList);
  char path[260];
  AppFilePath("def-file.ini", path);
  IniText ini = Ini_New(0);
  if (!ini) return;
  // An unreadable file just leaves the list empty; the ini object is disposed of on either path.
  if (Ini_ReadFromFile(ini, path) >= 0) {
    int sections = Ini_NumberOfSections(ini);
    for (int i = 1; i <= sections; i++) {
      char *section = nullptr;
      if (Ini_NthSectionName(ini, i, &section) <= 0 || !section) continue;
      // Both buffers start empty because the read results are not checked: a section without
      // "file" gives an item with an empty value. The label is what the user sees, the file name
      // is the item's value.
      char label[kIniValueMax + 1] = "", file[kIniValueMax + 1] = "";
      Ini_GetStringIntoBuffer(ini, section, "name", label, sizeof label);
      Ini_GetStringIntoBuffer(ini, section, "file", file, sizeof file);
      InsertListItem(panel, kChooserList, -1, label, file);
    }
  }
  Ini_Dispose(ini);
}

int start_def_choose(void) {
  char stored[kIniValueMax + 1];
  ReadAppIniFile("DEFAULT_DEF", "NAME", stored, "", 0);
  int panel = LoadPopupPanelAndCenterItToMainPanel("MainWin_.uir", kChooserPanel, g_MainPanelHandle, 1);
  if (panel < 0) return panel;
  set_message(panel, 0, ATTR_TITLE, 47.157f);
  set_message(panel, kChooserQuit, ATTR_LABEL_TEXT, 47.159f);
  set_message(panel, kChooserOk, ATTR_LABEL_TEXT, 47.160f);
  fill_chooser_list(panel);
  // Fallback for set_defname, which stores this name if the list offers no selection.
  std::snprintf(default_def_name, sizeof default_def_name, "%s", "euro.vdf");
  int index = -1;
  // The lookup compares item values, that is the "file" entries, not the labels. A stored name
  // that is not in the list leaves the selection as it was.
  if (GetIndexFromValue(panel, kChooserList, &index, stored[0] ? stored : "euro.vdf") >= 0 && index >= 0)
    SetCtrlIndex(panel, kChooserList, index);
  InstallPopup(panel);
  return 0;
}

int set_defname(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char value[kIniValueMax + 1] = "";
  int count = 0;
  GetNumListItems(panel, kChooserList, &count);
  int index = -1;
  // With an empty list or no selection the global keeps its present name, and that name is what
  // gets written below.
  if (count > 0 && GetCtrlIndex(panel, kChooserList, &index) >= 0 && index >= 0) {
    // Item values come from def-file.ini entries of at most 999 characters.
    GetValueFromIndex(panel, kChooserList, index, value);
    CopyText(default_def_name, sizeof default_def_name, value);
  }
  WriteAppIniFile("DEFAULT_DEF", "NAME", default_def_name, 0);
  WriteAppIniFile("DEFAULT_DEF", "PATH", default_def_path, 0);
  close_popup(panel);
  return 0;
}

int quit_def(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) close_popup(panel);
  return 0;
}
