// The feeder result table. Lines are "%-14s %-8s %-18s %-14s %12s" of
// quantity, unit, feeder, phase and value; every line passes the export
// decimal conversion. Voltages and per-phase currents are stored squared
// and shown as roots; three-phase totals and the line sums are plain.
#include "m4_table.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_formatio.h"
#include "cvi_userint.h"
#include "evaluation/m4_sums.h"
#include "m4_front_end.h"
#include "shell/custom_naming.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/shell_services.h"
#include "shell/tooltips.h"

// Shows measured feeder quantities as text lines in a window that can be added to, replaced or
// left behind for a new one. M4_Tabelle prepares the window from its two switches and lets
// m4maketab append the lines of the entry in m4_selected_entry[0]; m4refreshtabelle clears the
// window and replays the remembered entries through the same m4maketab. The globals describe the
// current window alone: a frozen one stays on screen but is no longer written to.
// install_tabelle_onl has to set m4_table_panel before a header or line can be appended.
int m4_table_panel;
// Nonzero while there is a current window, 0 before the first, after freezing or closing, and when
// loading failed.
int m4_table_open;
// Entry indices in the order they were added, duplicates included; m4maketab stops storing at
// kM4TableRowsKept, below the array size.
int m4_table_rows[500];
int m4_table_row_count;

namespace {
// Control ids of the table window, followed by the panel and menu bar ids passed to the loader;
// they have to match table_.uir.
enum { kNewWindow = 2, kAppend = 3, kText = 4, kBottom = 5, kTop = 6, kTablePanel = 2, kTableMenu = 2 };
enum { kPrint = 3, kSave = 4, kSelectAll = 11, kHelpCursor = 16, kTableHandleCtrl = 31 };
// All but the last are compared with an entry's y_unit; kSkalar is compared with its eval_type.
enum { kVoltage = 100, kCurrent = 200, kPower = 300, kGrad = 800, kNone = 0, kSkalar = 10 };
const char kLineFormat[] = "%-14s %-8s %-18s %-14s %12s";

// The conversion works in place, so the text is copied first; anything beyond 511 characters is
// cut.
void append(int panel, const char *text) {
  char line[512];
  std::snprintf(line, sizeof line, "%s", text);
  convert_points_format(line);
  SetCtrlVal(panel, kText, line);
}

// The message ids do not follow the column order. With first = 37.001 the columns take 37.001,
// 37.004, 37.005, 37.002 and 37.003.
void header(int panel, float first) {
  // Columns: quantity, unit, feeder, phase, value.
  const float ids[] = {first, first + 0.003f, first + 0.004f, first + 0.001f, first + 0.002f};
  std::string words[5];
  // Each text is copied before the next lookup, so the line does not depend on how long a result
  // of LRST stays valid.
  for (int i = 0; i < 5; i++) words[i] = LRST(ids[i]);
  char line[512];
  std::snprintf(line, sizeof line, "%-14s %-8s %-18s %-14s %12s\n", words[0].c_str(), words[1].c_str(),
                words[2].c_str(), words[3].c_str(), words[4].c_str());
  append(panel, line);
}

void forget_rows() {
  std::memset(m4_table_rows, 0, sizeof m4_table_rows);
  m4_table_row_count = 0;
}

// Detaches the current window: its switches are dimmed, and clearing m4_table_open makes the
// caller open another. The position and size are handed back for cascading the successor.
void freeze(int panel, int *top, int *left, int *height, int *width) {
  m4_table_open = 0;
  SetCtrlAttribute(panel, kNewWindow, ATTR_DIMMED, 1);
  SetCtrlVal(panel, kAppend, 0);
  SetCtrlAttribute(panel, kAppend, ATTR_DIMMED, 1);
  GetPanelAttribute(panel, ATTR_TOP, top);
  GetPanelAttribute(panel, ATTR_LEFT, left);
  GetPanelAttribute(panel, ATTR_HEIGHT, height);
  GetPanelAttribute(panel, ATTR_WIDTH, width);
}

// A new window: at a tenth of the child area, or cascaded by 20 from the
// frozen one while it stays inside the area.
void open_window(InfoBuffer *buffer, bool fromFrozen, int top, int left, int height, int width, float headerId) {
  int areaHeight = 0, areaWidth = 0;
  GetChildPanelAttribute(ATTR_HEIGHT, &areaHeight);
  GetChildPanelAttribute(ATTR_WIDTH, &areaWidth);
  // install_tabelle_onl also stores the handle in m4_table_panel. A failure is normalised to 0
  // below, so callers can test m4_table_open as a plain flag.
  m4_table_open = install_tabelle_onl(buffer, buffer ? buffer->file_type_kind : 0, 0);
  if (m4_table_open <= 0) {
    m4_table_open = 0;
    return;
  }
  int newTop = areaHeight / 10, newLeft = areaWidth / 10;
  if (fromFrozen) {
    // The frozen window's own far edges decide. In an area 600 high and 800 wide, a window at top
    // 60, left 80, 300 high and 400 wide ends at 360 and 480, so the new one goes to 80, 100. At
    // top 320 it would end at 620, and the new one starts at 20, 20.
    const bool inside = top + height < areaHeight && left + width < areaWidth;
    newTop = inside ? top + 20 : 20;
    newLeft = inside ? left + 20 : 20;
  }
  SetPanelPos(m4_table_panel, newTop, newLeft);
  header(m4_table_panel, headerId);
  // The file-type kind is the window's refresh key: the online refresh
  // finds the table of the online feeders by it.
  MyDisplayPanel_MenuSizeDepent(m4_table_panel, buffer ? buffer->file_type_kind : 0, kKindChild, -1);
}

bool has(const char *text, const char *word) { return std::strstr(text, word) != nullptr; }
}  // namespace

void M4Table_ForgetRows(void) { forget_rows(); }

// Works in two passes over the sub-values: the first finds the largest magnitude, the second
// prints all of them with the one factor and format derived from it. Index 0 means no entry and is
// refused like an index past the end.
int m4maketab(InfoBuffer *buffer, int panel, int entry, int remember) {
  if (!buffer || entry <= 0 || entry >= buffer->entry_count) return 0;
  // A redraw has to pass 0, because m4refreshtabelle loops up to the row count that this would
  // increase.
  if (remember) {
    if (m4_table_row_count < kM4TableRowsKept) m4_table_rows[m4_table_row_count++] = entry;
  }
  InfoBufferEntry &e = buffer->entries[entry];
  const bool lineSum = has(e.text, "Line NoName");
  // The line sums are always plain sums: offline they keep the y-unit of
  // their quantity, online they carry none.
  if (e.y_unit == kNone && e.eval_type == kSkalar && buffer->buffers_freed == 0) Summe_actual(buffer, m4_sum_selection);
  const bool threePhase = has(e.text, "3N");
  bool root = false, phases = true, customUnit = false;
  // Tested first so that a line sum of currents is not caught by the current branch, which would
  // take its root. A line sum keeps root off and the phase names on.
  if (lineSum && (e.y_unit == kNone || e.y_unit == kCurrent || e.y_unit == kPower || e.y_unit == kGrad)) {
    customUnit = true;
  } else if (e.y_unit == kVoltage) {
    root = true;
  } else if (e.y_unit == kCurrent) {
    customUnit = true;
    // A current entry with "3N" in its text is shown as stored and with an empty phase column;
    // other currents are rooted and named by phase.
    root = !threePhase;
    phases = !threePhase;
  } else if (e.y_unit == kPower || e.y_unit == kGrad) {
    phases = !threePhase;
  } else {
    return 0;  // energies have no table lines
  }
  char label[kNameSize] = "", unit[kNameSize] = "";
  int feeder = 0;
  MessGrosse_Einheit_Abgang_Ermitteln(e.text, label, unit, &feeder);
  // An entry without a unit of its own keeps the one derived from its text.
  if (customUnit && e.feeder_unit[0]) std::snprintf(unit, sizeof unit, "%s", e.feeder_unit);
  char feederColumn[kNameSize] = "";
  if (lineSum) {
    char list[kNameSize] = "";
    SummenAbgangName(m4_sum_selection, 0, list);
    std::snprintf(feederColumn, sizeof feederColumn, "(%s)", list);
  } else {
    std::snprintf(feederColumn, sizeof feederColumn, "%s", Abgang_Name(feeder));
  }
  // The slot count is limited to the size of the shown array.
  const int subValues = std::min<int>(e.slot_count, kInfoBufferSlots);
  double shown[kInfoBufferSlots] = {};
  float largest = 0.0f;
  for (int i = 0; i < subValues; i++) {
    const float *v = static_cast<const float *>(e.slots[i].data);
    // A slot without data stays at 0 and still gets its line in the second loop.
    if (!v || e.slots[i].count < 1) continue;
    // Taking the magnitude first keeps a negative stored value from giving NaN. A stored 52900 is
    // shown as 230.
    shown[i] = root ? std::sqrt(std::fabs(v[0])) : v[0];
    if (std::fabs(shown[i]) > largest) largest = static_cast<float>(std::fabs(shown[i]));
  }
  float factor = 1.0f;
  char format[32] = "";
  AusgabeFormatErmitteln(largest, &factor, format);
  for (int i = 0; i < subValues; i++) {
    char value[64] = "", line[512];
    Fmt(value, format, shown[i] * factor);
    const std::string phase = phases ? Phase_Name(feeder, i + 1) : "";
    std::snprintf(line, sizeof line, kLineFormat, label, unit, feederColumn, phase.c_str(), value);
    std::strcat(line, "\n");
    append(panel, line);
  }
  int lines = 0, visible = 0;
  GetNumTextBoxLines(panel, kText, &lines);
  GetCtrlAttribute(panel, kText, ATTR_VISIBLE_LINES, &visible);
  // Scrolls the newest lines into view: 30 lines with 20 visible set the first visible line to 10.
  // A text that fits is left alone.
  if (lines > visible) SetCtrlAttribute(panel, kText, ATTR_FIRST_VISIBLE_LINE, lines - visible);
  return 0;
}

// An open window is treated in one of three ways: frozen and followed by a new one, added to, or
// emptied and started again. The new-window switch wins over the append switch.
int M4_Tabelle(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  int remember = 1, top = 0, left = 0, height = 0, width = 0;
  bool frozen = false;
  if (m4_table_open) {
    int newWindow = 0, appendOn = 0;
    GetCtrlVal(m4_table_panel, kNewWindow, &newWindow);
    GetCtrlVal(m4_table_panel, kAppend, &appendOn);
    if (newWindow) {
      freeze(m4_table_panel, &top, &left, &height, &width);
      frozen = true;
      remember = 0;
    } else if (!appendOn) {
      ResetTextBox(m4_table_panel, kText, "");
      forget_rows();
      header(m4_table_panel, 37.001f);
    }
  }
  if (!m4_table_open) {
    // A new window starts its own list of rows, its first one included.
    if (frozen) {
      forget_rows();
      remember = 1;
    }
    // Writes the header itself, so no branch adds a second one.
    open_window(buffer, frozen, top, left, height, width, 37.001f);
  }
  if (m4_table_open) m4maketab(buffer, m4_table_panel, m4_selected_entry[0], remember);
  return 0;
}

// Unlike the button, this keeps the remembered rows when it opens a new window, so the successor
// shows the same quantities as the frozen one.
int m4refreshtabelle(int, InfoBuffer *buffer) {
  int top = 0, left = 0, height = 0, width = 0;
  bool frozen = false;
  if (m4_table_open) {
    int newWindow = 0;
    GetCtrlVal(m4_table_panel, kNewWindow, &newWindow);
    if (newWindow) {
      freeze(m4_table_panel, &top, &left, &height, &width);
      frozen = true;
    }
  }
  if (m4_table_open) {
    ResetTextBox(m4_table_panel, kText, "");
    header(m4_table_panel, 37.006f);
  } else {
    open_window(buffer, frozen, top, left, height, width, 37.006f);
  }
  if (!m4_table_open) return 0;
  for (int r = 0; r < m4_table_row_count; r++) m4maketab(buffer, m4_table_panel, m4_table_rows[r], 0);
  return 0;
}

int install_tabelle_onl(InfoBuffer *buffer, int, int) {
  m4_table_panel = MyLoadPanel(0, "table_.uir", kTablePanel, 0);
  if (m4_table_panel <= 0) return m4_table_panel;
  // Leaves the handle of the new window in a control of the evaluation panel.
  if (buffer && buffer->eval_panel > 0) SetCtrlVal(buffer->eval_panel, kTableHandleCtrl, m4_table_panel);
  SetPanelAttribute(m4_table_panel, ATTR_TITLE, LRST(37.013f));
  SetCtrlAttribute(m4_table_panel, kBottom, ATTR_LABEL_TEXT, LRST(37.014f));
  const int menuBar = LoadMenuBar(m4_table_panel, "table_.uir", kTableMenu);
  if (menuBar > 0) {
    SetMenuBarAttribute(menuBar, 2, ATTR_MENU_NAME, LRST(37.015f));
    SetMenuBarAttribute(menuBar, 3, ATTR_ITEM_NAME, LRST(37.016f));
    SetMenuBarAttribute(menuBar, 4, ATTR_ITEM_NAME, LRST(37.017f));
    SetMenuBarAttribute(menuBar, 11, ATTR_ITEM_NAME, LRST(37.018f));
    SetMenuBarAttribute(menuBar, 12, ATTR_ITEM_NAME, LRST(37.019f));
    // The export items read as those of the other value tables.
    SetMenuBarAttribute(menuBar, 7, ATTR_ITEM_NAME, LRST(11.017f));
    SetMenuBarAttribute(menuBar, 8, ATTR_ITEM_NAME, LRST(11.018f));
    SetMenuBarAttribute(menuBar, 9, ATTR_ITEM_NAME, LRST(11.019f));
    SetMenuBarAttribute(menuBar, 10, ATTR_MENU_NAME, LRST(37.020f));
  }
  ResetTextBox(m4_table_panel, kText, "");
  // Called directly to lay out the controls before open_window displays the panel.
  frmM4Table(m4_table_panel, EVENT_PANEL_SIZE, nullptr, 0, 0);
  return m4_table_panel;
}

int Shut_onl_tabelle(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Frozen windows close through here too; the current table and its remembered rows must survive
  // that.
  if (panel == m4_table_panel) {
    m4_table_open = 0;
    forget_rows();
  }
  MyDiscardPanel(panel);
  return 0;
}

void saveprintm4(int menuBar, int menuItem, void *, int panel) {
  int cursor = 0;
  GetMouseCursor(&cursor);
  if (cursor == kHelpCursor) {
    MainCallBackFunction(panel, menuItem, EVENT_COMMIT, nullptr, menuBar, 0);
    return;
  }
  int length = 0;
  GetCtrlAttribute(panel, kText, ATTR_STRING_TEXT_LENGTH, &length);
  // One extra character leaves room for the terminating null; the string is then cut back to the
  // text actually read.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetCtrlVal(panel, kText, &text[0]);
  text.resize(std::strlen(text.c_str()));
  if (menuItem == kSave) {
    char path[1024] = "";
    if (FileSelectPopup("", "*.txt", "", "File Select ", VAL_SAVE_BUTTON, 0, 0, 1, 1, path) <= 0) return;
    std::string crlf;
    // Line ends are expanded here and the file is opened in binary mode, so the bytes go out as
    // built: "a\n" becomes three bytes.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    FILE *file = std::fopen(path, "wb");
    if (!file) return;
    std::fwrite(crlf.data(), 1, crlf.size(), file);
    std::fclose(file);
  } else if (menuItem == kPrint) {
    // The print dialog prints from its own callback later and deletes the
    // file then, so it is not removed here.
    char path[1024];
    std::snprintf(path, sizeof path, "%s/m4tableXXXXXX.txt", std::filesystem::temp_directory_path().c_str());
    // The 4 is the length of the ".txt" suffix behind the six characters that mkstemps replaces.
    const int fd = mkstemps(path, 4);  // created exclusively: no other file is overwritten
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    // After a short write the print dialog never gets the file, so it has to be removed here.
    if (!written) {
      std::remove(path);
      return;
    }
    print_dialog_start(0, 0, 3, path);
  }
}

void selectcbm4(int menuBar, int menuItem, void *, int panel) {
  int cursor = 0;
  GetMouseCursor(&cursor);
  if (cursor == kHelpCursor) {
    MainCallBackFunction(panel, menuItem, EVENT_COMMIT, nullptr, menuBar, 0);
    return;
  }
  if (menuItem != kSelectAll) return;
  SetActiveCtrl(panel, kText);
  SetCtrlAttribute(panel, kText, ATTR_TEXT_SELECTION_START, 0);
  SetCtrlAttribute(panel, kText, ATTR_TEXT_SELECTION_LENGTH, 32767);
}

// Fits the text box between the top and bottom controls, with 10 above and 10 below the bottom
// one. With height 400, a top control ending at 30 and a bottom control 25 high, the text gets 325
// and the bottom control sits at 365.
int frmM4Table(int panel, int event, void *, int, int) {
  if (event != EVENT_PANEL_SIZE) return 0;
  int width = 0, height = 0, top6 = 0, height6 = 0, height5 = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  SetCtrlAttribute(panel, kTop, ATTR_WIDTH, width);
  GetCtrlAttribute(panel, kTop, ATTR_TOP, &top6);
  GetCtrlAttribute(panel, kTop, ATTR_HEIGHT, &height6);
  GetCtrlAttribute(panel, kBottom, ATTR_HEIGHT, &height5);
  const int textTop = top6 + height6;
  int textHeight = height - textTop - height5 - 20;
  if (textHeight < 1) textHeight = 1;
  SetCtrlAttribute(panel, kText, ATTR_TOP, textTop);
  SetCtrlAttribute(panel, kText, ATTR_LEFT, 0);
  SetCtrlAttribute(panel, kText, ATTR_WIDTH, width);
  SetCtrlAttribute(panel, kText, ATTR_HEIGHT, textHeight);
  SetCtrlAttribute(panel, kBottom, ATTR_TOP, textTop + textHeight + 10);
  SetCtrlAttribute(panel, kBottom, ATTR_LEFT, 10);
  // Changes the height only when the text was held at its minimum of 1: a panel of 60 with the
  // same controls grows to 76. Otherwise the sum gives back the height read above.
  SetPanelAttribute(panel, ATTR_HEIGHT, textTop + textHeight + height5 + 20);
  return 0;
}

void M4Table_Register(void) {
  ShellServices_RegisterMenuCallbacks();  // the export items
  const CviCallbackEntry callbacks[] = {CVI_CTRL_CALLBACK(Shut_onl_tabelle), CVI_PANEL_CALLBACK(frmM4Table),
                                        CVI_MENU_CALLBACK(saveprintm4), CVI_MENU_CALLBACK(selectcbm4),
                                        CVI_CTRL_CALLBACK(M4_Tabelle)};
  // The count comes from the array, so a further handler needs only its entry there.
  cvi_register_callbacks(callbacks, static_cast<int>(sizeof callbacks / sizeof callbacks[0]));
}
