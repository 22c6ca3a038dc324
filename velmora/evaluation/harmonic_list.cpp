/*
 * Fills the lists from which a harmonic is picked and drives the popup that offers them. Each
 * entry's integer value encodes its order and group, and HarmonicList_Decode takes it apart. A
 * click on the order text runs openbox, which places the popup, marks the current entry and passes
 * the callback record on. ListBoxHarmonic then writes the choice back into the text and forwards a
 * commit to the evaluation. Work on the popup needs a positive g_ListBoxHandle, and
 * HarmonicList_Register makes the callbacks and fill functions known.
 */
#include "harmonic_list.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation_forward.h"
#include "evaluation_sets.h"
#include "file_type_choice.h"
#include "info_buffer.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

namespace {
// Answers for the popup while that is not loaded, is empty or has no selection; a pick in the
// popup does not change it.
int g_selected = 1;  // the fundamental
enum { kPopupList = 2, kOrderText = 15, kLabelSize = 300 };
// Must stay at least three blanks long, because FindLabelInListBox_NRHARM_AndSetLine cuts the text
// at the first three.
const char kOrderGap[] = "                                       ";  // 39 blanks between label and value

bool popup_loaded() { return g_ListBoxHandle > 0; }

void append(int panel, int control, const char *label, int value) {
  int count = 0;
  GetNumListItems(panel, control, &count);
  InsertListItem(panel, control, count, label, value);
}

std::string order_label(const char *format, int order, float message) {
  char text[kLabelSize];
  std::snprintf(text, sizeof text, format, order, LRST(message));
  return text;
}

// The any result tells an empty list from one whose first value is 0.
int first_value(int panel, int control, bool *any) {
  int count = 0, value = 0;
  GetNumListItems(panel, control, &count);
  *any = count > 0;
  if (count > 0) GetValueFromIndex(panel, control, 0, &value);
  return value;
}
}  // namespace

// A value of 5 gives order 5, flag 0 and result 3; 107 gives order 7, flag 1 and result 7; 1 gives
// -1 for both and result 1. The result alone is ambiguous, as 0, 2 and 100 all return 0, so
// callers need the flag to tell the groups apart.
int HarmonicList_Decode(int v, int *harmonic, int *flag) {
  int order = v, kind = 0, result = v - 2;
  if (v >= 100) {
    order = v - 100;
    kind = 1;
    result = v - 100;
  } else if (v < 2) {
    order = -1;
    kind = -1;
    result = v;
  }
  if (harmonic) *harmonic = order;
  if (flag) *flag = kind;
  return result;
}

int GetNoOfHarmonicFromListBox(int *harmonic, int *flag) {
  int value = g_selected;
  int index = -1, count = 0;
  if (popup_loaded() && GetNumListItems(g_ListBoxHandle, kPopupList, &count) >= 0 && count > 0 &&
      GetCtrlIndex(g_ListBoxHandle, kPopupList, &index) >= 0 && index >= 0)
    GetValueFromIndex(g_ListBoxHandle, kPopupList, index, &value);
  return HarmonicList_Decode(value, harmonic, flag);
}

// The value is stored first, so it is kept even when the popup is not loaded or has no such entry.
void HarmonicList_SetSelectedValue(int value) {
  g_selected = value;
  int index = -1, count = 0;
  if (popup_loaded() && GetNumListItems(g_ListBoxHandle, kPopupList, &count) >= 0 && count > 0 &&
      GetIndexFromValue(g_ListBoxHandle, kPopupList, &index, value) >= 0 && index >= 0)
    SetCtrlIndex(g_ListBoxHandle, kPopupList, index);
}

// Kind 0 lists the values 0 to 50. Kind 1 lists 1 and then 100 to 150, the offset
// HarmonicList_Decode takes off again. Any other kind gets the single entry 1.
int FillHarmonicListWithDate(int panel, int control, int kind) {
  ClearListCtrl(panel, control);
  if (kind == 0) append(panel, control, LRST(4.118f), 0);
  append(panel, control, LRST(4.119f), 1);
  if (kind == 0) {
    for (int h = 2; h <= 50; h++)
      append(panel, control, order_label(h < 10 ? "h0%d %s" : "h%d %s", h, h < 10 ? 4.120f : 4.121f).c_str(), h);
  } else if (kind == 1) {
    for (int i = 0; i <= 50; i++)
      append(panel, control, order_label(i < 10 ? "ih0%d %s" : "ih%d %s", i, i < 10 ? 4.186f : 4.187f).c_str(),
             i + 100);
  }
  // Comes before the selection: if this list is the popup's own, the extra entries go in front,
  // and index 0 is then the one with value -4.
  ListBoxHarmonic_Zusatz(0, 0);
  SetCtrlIndex(panel, control, 0);
  return 0;
}

// Mode 1 strips the negative entries from the head of the popup list; any other mode puts them
// there unless the list already starts with one.
int ListBoxHarmonic_Zusatz(int mode, int) {
  if (!popup_loaded()) return 0;
  bool any = false;
  int value = first_value(g_ListBoxHandle, kPopupList, &any);
  if (mode == 1) {
    while (any && value < 0) {
      DeleteListItem(g_ListBoxHandle, kPopupList, 0, 1);
      value = first_value(g_ListBoxHandle, kPopupList, &any);
    }
    return 0;
  }
  if (any && value < 0) return 0;  // already there
  static const float kTexts[] = {4.117f, 4.116f, 4.115f, 4.114f};
  // Each insert goes to index 0, so the entries end up as -4, -3, -2, -1 ahead of the rest.
  for (int i = 0; i < 4; i++) InsertListItem(g_ListBoxHandle, kPopupList, 0, LRST(kTexts[i]), -1 - i);
  return 0;
}

int FillRelAbsListWithDate(int panel, int control, int value) {
  ClearListCtrl(panel, control);
  append(panel, control, LRST(4.111f), 0);
  append(panel, control, LRST(4.112f), 1);
  append(panel, control, LRST(4.113f), 2);
  // A value outside 0 to 2 is not found, and no entry is selected here.
  int index = 0;
  if (GetIndexFromValue(panel, control, &index, value) >= 0 && index >= 0) SetCtrlIndex(panel, control, index);
  return 0;
}

// The order text is a list control kept at one entry, so an existing entry is replaced and not
// added to.
int SetSelectedHarmonicText(int panel, const char *text) {
  int count = 0;
  GetNumListItems(panel, kOrderText, &count);
  if (count > 0)
    ReplaceListItem(panel, kOrderText, 0, text ? text : "", 0);
  else
    InsertListItem(panel, kOrderText, 0, text ? text : "", 0);
  SetCtrlIndex(panel, kOrderText, 0);
  return 0;
}

int GetSelectedHarmonicText(int panel, char *buffer) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  int count = 0;
  GetNumListItems(panel, kOrderText, &count);
  if (count > 0) GetLabelFromIndex(panel, kOrderText, 0, buffer);
  return 0;
}

// The text carries the label, the gap and the value, so only the part before the gap is compared
// with the start of each label. An empty text matches the first entry, and with no match the
// selection stays.
int FindLabelInListBox_NRHARM_AndSetLine(int, const char *text) {
  if (!popup_loaded() || !text) return 0;
  std::string key(text);
  const size_t gap = key.find("   ");
  if (gap != std::string::npos) key.resize(gap);
  int count = 0;
  GetNumListItems(g_ListBoxHandle, kPopupList, &count);
  for (int i = 0; i < count; i++) {
    char label[kLabelSize] = "";
    GetLabelFromIndex(g_ListBoxHandle, kPopupList, i, label);
    if (std::strncmp(label, key.c_str(), key.size()) == 0) {
      SetCtrlIndex(g_ListBoxHandle, kPopupList, i);
      break;
    }
  }
  return 0;
}

int openbox(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  if (!popup_loaded()) return -1;
  int mainHeight = 0, ctrlTop = 0, ctrlLeft = 0, ctrlHeight = 0, ctrlWidth = 0;
  int setTop = 0, setLeft = 0, listHeight = 0;
  GetPanelAttribute(g_MainPanelHandle, ATTR_HEIGHT, &mainHeight);
  GetCtrlAttribute(panel, control, ATTR_TOP, &ctrlTop);
  GetCtrlAttribute(panel, control, ATTR_LEFT, &ctrlLeft);
  GetCtrlAttribute(panel, control, ATTR_HEIGHT, &ctrlHeight);
  GetCtrlAttribute(panel, control, ATTR_WIDTH, &ctrlWidth);
  GetPanelAttribute(panel, ATTR_TOP, &setTop);
  GetPanelAttribute(panel, ATTR_LEFT, &setLeft);
  GetCtrlAttribute(g_ListBoxHandle, kPopupList, ATTR_HEIGHT, &listHeight);
  // The control's position counts from its panel, so the panel's own position is added. With a
  // panel at 300, a control at 40 and height 20, the list starts at 360; if it is 200 high in a
  // main panel of 500, it moves to 300 + 40 - 200 - 1 = 139.
  int top = setTop + ctrlTop + ctrlHeight;
  // A list that would pass the main panel's bottom opens above the text.
  if (top + listHeight >= mainHeight) top = setTop + ctrlTop - listHeight - 1;
  SetPanelPos(g_ListBoxHandle, top, setLeft + ctrlLeft);
  SetPanelAttribute(g_ListBoxHandle, ATTR_WIDTH, ctrlWidth);
  SetCtrlAttribute(g_ListBoxHandle, kPopupList, ATTR_WIDTH, ctrlWidth);
  char text[kLabelSize];
  GetSelectedHarmonicText(panel, text);
  FindLabelInListBox_NRHARM_AndSetLine(panel, text);
  DisplayPanel(g_ListBoxHandle);
  SetActivePanel(g_ListBoxHandle);
  void *record = nullptr;
  // The popup serves whichever panel opened it, so its list takes over that control's record;
  // ListBoxHarmonic receives it as callbackData.
  GetCtrlAttribute(panel, control, ATTR_CALLBACK_DATA, &record);
  SetCtrlAttribute(g_ListBoxHandle, kPopupList, ATTR_CALLBACK_DATA, record);
  return -1;
}

int ListBoxHarmonic(int panel, int control, int event, void *callbackData, int, int eventData2) {
  if (event == EVENT_VAL_CHANGED) {
    InfoBuffer *record = static_cast<InfoBuffer *>(callbackData);
    int index = 0, value = 0;
    char label[kLabelSize] = "", text[kLabelSize + 64];
    GetCtrlIndex(panel, control, &index);
    GetLabelFromIndex(panel, control, index, label);
    GetValueFromIndex(panel, control, index, &value);
    std::snprintf(text, sizeof text, "%s%s%d", label, kOrderGap, value);
    if (record && record->eval_panel > 0) {
      // The text is replaced before the commit is forwarded, so the handler already finds the new
      // choice.
      SetSelectedHarmonicText(record->eval_panel, text);
      // The harmonics front end rebuilds its names and dimming.
      EvalForward_Ctrl(get_evaluation_set_actual(), "find_d", record->eval_panel, 0, EVENT_COMMIT, record);
    }
  } else if (event == EVENT_LEFT_CLICK) {
    int width = 0, scrollBar = 0;
    GetCtrlAttribute(panel, control, ATTR_WIDTH, &width);
    GetCtrlAttribute(panel, control, ATTR_SCROLL_BAR_SIZE, &scrollBar);
    // Clicks on the scroll bar at the right edge leave the popup open, so the user can scroll
    // before picking.
    if (eventData2 < width - scrollBar) HidePanel(panel);
  }
  return 0;
}

int lstpanel(int panel, int event, void *, int, int) {
  if (event == EVENT_LOST_FOCUS) HidePanel(panel);
  return 0;
}

namespace {
int fill_harmonics(int panel, int control, int kind) { return FillHarmonicListWithDate(panel, control, kind); }
int fill_rel_abs(int panel, int control, int value) { return FillRelAbsListWithDate(panel, control, value); }
int set_text(int panel, const char *text) { return SetSelectedHarmonicText(panel, text); }
}  // namespace

void HarmonicList_Register(void) {
  // Both tables are static, so they remain valid after this function returns. The counts 3 and 6
  // are written by hand and must follow the tables.
  static const CviCallbackEntry callbacks[] = {CVI_CTRL_CALLBACK(openbox), CVI_CTRL_CALLBACK(ListBoxHarmonic),
                                               CVI_PANEL_CALLBACK(lstpanel)};
  cvi_register_callbacks(callbacks, 3);
  // The same three functions are entered under 2 and under 11; a change to one group usually needs
  // the other changed too.
  static const EvalForwardRow rows[] = {
      {2, "FillHarmonicListWithDate", nullptr, nullptr, nullptr, fill_harmonics, nullptr, nullptr},
      {11, "FillHarmonicListWithDate", nullptr, nullptr, nullptr, fill_harmonics, nullptr, nullptr},
      {2, "FillRelAbsListWithDate", nullptr, nullptr, nullptr, fill_rel_abs, nullptr, nullptr},
      {11, "FillRelAbsListWithDate", nullptr, nullptr, nullptr, fill_rel_abs, nullptr, nullptr},
      {2, "SetSelectedHarmonicText", nullptr, nullptr, nullptr, nullptr, set_text, nullptr},
      {11, "SetSelectedHarmonicText", nullptr, nullptr, nullptr, nullptr, set_text, nullptr},
  };
  EvalForward_Register(rows, 6);
}
