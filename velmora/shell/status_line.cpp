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
static std::string g_texts[kStatusFields];  // each field's whole text; the layout may show less of it

void StatusLine_ResetForTests(void) {
  for (int &field : g_fields) field = 0;
  for (std::string &text : g_texts) text.clear();
}

int StatusZeile_FieldControl(int field) { return field >= 0 && field < kStatusFields ? g_fields[field] : 0; }

static void set_field(int field, const char *text, int valueStyle) {
  int panel = GetStatusLinePanel(), control = g_fields[field];
  g_texts[field] = text;
  SetCtrlVal(panel, control, text);
  SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, valueStyle ? static_cast<int>(kStatusValueColour) : static_cast<int>(VAL_BLACK));
  SetCtrlAttribute(panel, control, ATTR_TEXT_BOLD, valueStyle ? 1 : 0);
}

// The most of a field's text that its width holds, "..." where it was cut:
// the file keeps its end (its name and last folders), any other field its
// start, which says what it is. Empty where not even one character fits.
static std::string fitted(int panel, int control, const std::string &whole, int width, bool keepEnd) {
  const size_t lead = whole.find_first_not_of(' ');
  if (lead == std::string::npos) return whole;
  const size_t tail = whole.find_last_not_of(' ') + 1;
  const std::string before = whole.substr(0, lead), core = whole.substr(lead, tail - lead), after = whole.substr(tail);
  std::string shown = whole;
  for (size_t cut = 1; TextWidth(panel, control, shown.c_str()) + 2 > width; cut++) {
    if (cut >= core.size()) return "";
    shown = keepEnd ? before + "..." + core.substr(cut) + after : before + core.substr(0, core.size() - cut) + "..." + after;
  }
  return shown;
}

static int field_width(int panel, int field, const std::string &text) {
  const int width = TextWidth(panel, g_fields[field], text.c_str());
  return width < 1 ? 0 : width + 2;
}

// Fields follow one another by their texts' widths and the file takes what
// is left before the lamp. Where the texts together are wider than the line
// (a long recorder name in a narrow window), the widest of them gives way
// first, so that no field runs into the next or under the lamp; a field
// left without width is hidden, never given a negative size.
static void layout(void) {
  int panel = GetStatusLinePanel();
  int S = 0, H = 0, W = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &S);
  GetParentPanelAttribute(ATTR_HEIGHT, &H);
  GetParentPanelAttribute(ATTR_WIDTH, &W);
  SetPanelPos(panel, H - S - 1, 1);
  SetPanelSize(panel, S, W - 3 > 0 ? W - 3 : 0);
  int inner = W - 3 - 2 * 3;
  int surroundWidth = 0, lampWidth = 0;
  GetCtrlAttribute(panel, kStatusLampSurround, ATTR_WIDTH, &surroundWidth);
  GetCtrlAttribute(panel, kStatusLamp, ATTR_WIDTH, &lampWidth);
  SetCtrlAttribute(panel, kStatusLampSurround, ATTR_LEFT, 3 + inner - surroundWidth);
  SetCtrlAttribute(panel, kStatusLamp, ATTR_LEFT, 3 + inner - surroundWidth + (surroundWidth - lampWidth) / 2);
  const int room = inner - surroundWidth;
  int widths[kStatusFields] = {0}, total = 0;
  std::string shown[kStatusFields];
  for (int field = 0; field < kStatusFields; field++) {
    shown[field] = g_texts[field];
    widths[field] = field_width(panel, field, shown[field]);
    if (field != 2) total += widths[field];
  }
  while (total > room) {
    int widest = -1;
    for (int field = 0; field < kStatusFields; field++)
      if (field != 2 && widths[field] > 0 && (widest < 0 || widths[field] > widths[widest])) widest = field;
    if (widest < 0) break;
    shown[widest] = fitted(panel, g_fields[widest], g_texts[widest], widths[widest] - (total - room), false);
    int width = shown[widest].empty() ? 0 : field_width(panel, widest, shown[widest]);
    if (width >= widths[widest]) width = 0, shown[widest].clear();  // blanks only: nothing to cut
    total -= widths[widest] - width;
    widths[widest] = width;
  }
  widths[2] = room - total;
  if (widths[2] > 0) shown[2] = fitted(panel, g_fields[2], g_texts[2], widths[2], true);
  for (int field = 0; field < kStatusFields; field++) {
    const int control = g_fields[field];
    SetCtrlVal(panel, control, shown[field].c_str());
    SetCtrlAttribute(panel, control, ATTR_VISIBLE, widths[field] > 0 ? 1 : 0);
    if (widths[field] > 0) SetCtrlAttribute(panel, control, ATTR_WIDTH, widths[field]);
  }
  int x = 3;
  for (int field = 0; field < kStatusFields; field++) {
    if (widths[field] <= 0) continue;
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
