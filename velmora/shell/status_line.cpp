// Fields are laid out left to right by the width of their text; field 2 (the
// file) takes what is left, its text cut at its start where it is wider.
// A blanks-only text is shown as it is.
#include "status_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "control_layout.h"
#include "custom_naming.h"
#include "custom_strings.h"
#include "custom_textbox.h"
#include "cvi_userint.h"
#include "main_window.h"
#include "messages.h"
#include "shell_standins.h"
#include "stations/station_list.h"
#include "vlm695.h"

static int g_fields[kStatusFields] = {0};
static std::string g_fileText;  // the file field's whole text

void StatusLine_ResetForTests(void) {
  for (int &field : g_fields) field = 0;
  g_fileText.clear();
}

int StatusZeile_FieldControl(int field) { return field >= 0 && field < kStatusFields ? g_fields[field] : 0; }

static void set_field(int field, const char *text, int valueStyle) {
  int panel = GetStatusLinePanel(), control = g_fields[field];
  SetCtrlVal(panel, control, text);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, valueStyle ? static_cast<int>(kStatusValueColour) : static_cast<int>(VAL_BLACK));
  SetCtrlAttribute(panel, control, ATTR_TEXT_BOLD, valueStyle ? 1 : 0);
}

// The file field shows its whole text when the width left holds it, else its
// end (the file's name and its last folders) after "...": a text wider than
// its field would run over the fields beside it.
static void fit_file_field(int panel, int width) {
  const int control = g_fields[2];
  std::string shown = g_fileText;
  const size_t lead = shown.find_first_not_of(' ');
  const std::string blanks = lead == std::string::npos ? shown : shown.substr(0, lead);
  for (size_t cut = 1; TextWidth(panel, control, shown.c_str()) + 2 > width; cut++) {
    if (blanks.size() + cut >= g_fileText.size()) {
      shown = "";  // not even its last character would fit
      break;
    }
    shown = blanks + "..." + g_fileText.substr(blanks.size() + cut);
  }
  SetCtrlVal(panel, control, shown.c_str());
}

static void layout(void) {
  int panel = GetStatusLinePanel();
  int S = 0, H = 0, W = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &S);
  GetParentPanelAttribute(ATTR_HEIGHT, &H);
  GetParentPanelAttribute(ATTR_WIDTH, &W);
  SetPanelPos(panel, H - S - 1, 1);
  SetPanelSize(panel, S, W - 3);
  int inner = W - 3 - 2 * 3;
  int surroundWidth = 0, lampWidth = 0;
  GetCtrlAttribute(panel, kStatusLampSurround, ATTR_WIDTH, &surroundWidth);
  GetCtrlAttribute(panel, kStatusLamp, ATTR_WIDTH, &lampWidth);
  SetCtrlAttribute(panel, kStatusLampSurround, ATTR_LEFT, 3 + inner - surroundWidth);
  SetCtrlAttribute(panel, kStatusLamp, ATTR_LEFT, 3 + inner - surroundWidth + (surroundWidth - lampWidth) / 2);
  int widths[kStatusFields] = {0}, total = 0;
  for (int field = 0; field < kStatusFields; field++) {
    char text[1024] = "";
    GetCtrlVal(panel, g_fields[field], text);
    int width = TextWidth(panel, g_fields[field], text);
    if (width < 1) {
      SetCtrlAttribute(panel, g_fields[field], ATTR_VISIBLE, 0);
      continue;
    }
    widths[field] = width + 2;
    SetCtrlAttribute(panel, g_fields[field], ATTR_WIDTH, widths[field]);
    SetCtrlAttribute(panel, g_fields[field], ATTR_VISIBLE, 1);
    if (field != 2) total += widths[field];
  }
  widths[2] = inner - total - surroundWidth;
  fit_file_field(panel, widths[2]);
  SetCtrlAttribute(panel, g_fields[2], ATTR_WIDTH, widths[2]);
  SetCtrlAttribute(panel, g_fields[2], ATTR_VISIBLE, 1);
  int x = 3;
  for (int field = 0; field < kStatusFields; field++) {
    if (widths[field] <= 0 && field != 2) continue;
    SetCtrlAttribute(panel, g_fields[field], ATTR_LEFT, x);
    x += widths[field];
  }
}

int StatusZeile(int field, const char *text, int valueStyle) {
  if (field < 0 || field >= kStatusFields || g_fields[field] == 0) return 0;
  std::string copy(text ? text : "");
  char trimmed[1024];
  std::snprintf(trimmed, sizeof trimmed, "%s", copy.c_str());
  Trim(trimmed);
  std::string shown = trimmed[0] ? "  " + copy + "  " : copy;
  if (field == 2) g_fileText = shown;
  set_field(field, shown.c_str(), valueStyle);
  layout();
  return 0;
}

int StatusZeile_Formatieren(int create) {
  int panel = GetStatusLinePanel();
  if (create == 1) {
    g_fields[0] = kStatusFirstField;
    set_field(0, "", 1);
    int top = 0;
    GetCtrlAttribute(panel, kStatusFirstField, ATTR_TOP, &top);
    for (int field = 1; field < kStatusFields; field++) {
      g_fields[field] = DuplicateCtrl(panel, kStatusFirstField, panel, "", top, 0);
      set_field(field, "", 1);
    }
    StatusZeile_InsertOnLineStatus(-1, "", "", "", "");
  }
  if (g_fields[0] != 0) layout();
  return 0;
}

int StatusZeile_InsertFileName(const char *path) {
  char shown[kNameSize + 64];
  std::snprintf(shown, sizeof shown, "%s", path ? path : "");
  Trim(shown);
  if (shown[0]) {
    PfadAusdrueckeVerkuerzen(shown, 3);
    StatusZeile(0, "  ", 1);
    StatusZeile(2, shown, 1);
    StatusZeile(1, LRST(3.125f), 0);
  } else {
    StatusZeile(0, "", 0);
    StatusZeile(1, "", 0);
    StatusZeile(2, "", 1);
  }
  return 0;
}

static void set_lamp(int colour) {
  int panel = GetStatusLinePanel();
  SetCtrlAttribute(panel, kStatusLamp, ATTR_ON_COLOR, colour);
  SetCtrlAttribute(panel, kStatusLamp, ATTR_OFF_COLOR, colour);
}

int StatusZeile_InsertOnLineStatus(int state, const char *name, const char *second, const char *third,
                                   const char *fourth) {
  if (state <= 0) {
    for (int field = 5; field <= 11; field++) StatusZeile(field, "", 0);
    StatusZeile(12, LRST(3.122f), 0);
    set_lamp(kLampOffline);
    return 0;
  }
  auto trimmed = [](const char *text) {
    char copy[kNameSize];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    Trim(copy);
    return std::string(copy);
  };
  std::string station = trimmed(name);
  if (station.empty()) {
    // Tested in this order; the last match is kept.
    char kindText[kNameSize] = "";
    for (int kind : {1, 4, 3, 2}) {
      if (!get_verbindflag(kind)) continue;
      static const float texts[] = {0, 3.127f, 3.128f, 3.129f, 3.130f};
      std::snprintf(kindText, sizeof kindText, "%s", LRST(texts[kind]));
      if (kind == 4) InserModelName(kindText);
    }
    StatusZeile(6, kindText, 1);
  } else {
    StatusZeile(6, station.c_str(), 1);
  }
  StatusZeile(5, LRST(station.empty() ? 3.123f : 3.121f), 0);
  struct Online {
    int field, labelField;
    float label;
    const char *text;
  } online[] = {{8, 7, 3.126f, fourth}, {10, 9, 3.119f, second}, {12, 11, 3.120f, third}};
  for (const Online &o : online) {
    std::string text = trimmed(o.text);
    StatusZeile(o.field, text.c_str(), 1);
    StatusZeile(o.labelField, text.empty() ? "" : LRST(o.label), 0);
  }
  set_lamp(kLampConnected);
  return 0;
}

int StatusZeile_LedOnlineStatus(int state) {
  if (state == 0) {
    for (int field = 5; field <= 11; field++) StatusZeile(field, "", 0);
    StatusZeile(12, LRST(3.124f), 0);
  }
  set_lamp(state == 0 ? kLampConnecting : state == 1 ? kLampConnected : kLampOffline);
  ProcessDrawEvents();
  return 0;
}
