/*
 * Runs a modal popup that edits one type and one factor per channel. Opening reads both arrays
 * from the definition into Typ and Faktor, builds the list from them and shows the first channel's
 * details; the callbacks then work on these arrays and rewrite the list lines, and closing writes
 * the arrays back. A list line's position, its item value and the array index are the same number
 * from 0, while the channel number on screen and in getchannel is one higher. hwpanel_m4 must be
 * set before the list is filled.
 */
#include "feeder_hardware.h"

#include <cstdio>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "shell/messages.h"

namespace {
const char kPanelFile[] = "hwdefm4.uir";
// Channels 1 to 3 are the voltages: always type 0.
const int kVoltageChannels = 3;
const float kDefaultFactor = 1.0f;
const float kSecondTypeFactor = 11111.0f;
const int kLineSize = 200;

int Typ[kM4Channels];
float Faktor[kM4Channels];
int hwpanel_m4 = 0;

std::string text(int section, int entry) { return LRS(section, entry); }
// getchannel and getnamem4 return null out of range, which std::string must not be built from;
// such a name becomes an empty column.
std::string name_or_empty(const char *name) { return name ? name : ""; }

std::string list_line(int channel, int type, float factor) {
  char line[kLineSize];
  std::snprintf(line, sizeof line, " %-12s %-12s %g", name_or_empty(getchannel(channel)).c_str(),
                name_or_empty(getnamem4(type)).c_str(), static_cast<double>(factor));
  return line;
}

// The factor comes from Faktor, so callers update that array first. The item value is set to the
// index again, because checkkanal uses it as the array index.
void rewrite_line(int panel, int index, int type) {
  ReplaceListItem(panel, kHwM4List, index, list_line(index + 1, type, Faktor[index]).c_str(), index);
}

// A negative index, as an empty list gives, becomes 0 so that callers can index the arrays with
// it.
int selected(int panel) {
  int index = 0;
  GetCtrlIndex(panel, kHwM4List, &index);
  return index < 0 ? 0 : index;
}

// Channel 40 keeps the selection; the others move on to the next line.
void select_next(int panel, int index) {
  // From index 38 this moves to 39, which is channel 40; from 39 it stays there.
  SetCtrlIndex(panel, kHwM4List, index + 1 < kM4Channels ? index + 1 : index);
  // Setting the index in code raises no event, so the detail fields are refreshed by a direct
  // call.
  checkkanal(panel, kHwM4List, EVENT_VAL_CHANGED, nullptr, 0, 0);
}

int box(int panel, int control) {
  int on = 0;
  GetCtrlVal(panel, control, &on);
  return on;
}

// Only the first type box counts: without it a channel gets type 2 and the second factor, even if
// neither box is set. Voltage channels ignore the box.
void set_default(int index, int firstBoxSet) {
  if (index < kVoltageChannels) {
    Typ[index] = 0;
    Faktor[index] = kDefaultFactor;
  } else {
    Typ[index] = firstBoxSet ? 1 : 2;
    Faktor[index] = firstBoxSet ? kDefaultFactor : kSecondTypeFactor;
  }
}
}  // namespace

// Channel 1 takes entry 17 and channel 40 entry 56.
char *getchannel(int channel) {
  if (channel < 1 || channel > kM4Channels) return nullptr;
  return LRS(36, 16 + channel);
}

// Types 0 to 2 take entries 14 to 16, just before the channel names.
char *getnamem4(int type) {
  if (type < 0 || type > 2) return nullptr;
  return LRS(36, 14 + type);
}

int FeederHardware_Handle(void) { return hwpanel_m4; }
void FeederHardware_ForgetPanel(void) { hwpanel_m4 = 0; }

int actual_tabelm4(const int types[kM4Channels], const float factors[kM4Channels]) {
  int panel = hwpanel_m4;
  char heading[kLineSize];
  std::snprintf(heading, sizeof heading, " %-12s %-12s %-12s", text(36, 11).c_str(), text(36, 12).c_str(),
                text(36, 13).c_str());
  SetCtrlAttribute(panel, kHwM4List, ATTR_LABEL_TEXT, heading);
  // Emptied first, so a repeated call does not append a second set of lines.
  ClearListCtrl(panel, kHwM4List);
  for (int index = 0; index < kM4Channels; index++)
    InsertListItem(panel, kHwM4List, -1, list_line(index + 1, types[index], factors[index]).c_str(), index);
  SetCtrlIndex(panel, kHwM4List, 0);
  DisplayPanel(panel);
  return 0;
}

int Hardware_Panel_ProcM4(void) {
  int panel = LoadPanel(0, kPanelFile, kHwM4Panel);
  if (panel < 0) return panel;
  // Stored before the list is filled, as actual_tabelm4 takes the panel from here.
  hwpanel_m4 = panel;
  SetPanelAttribute(panel, ATTR_TITLE, text(36, 1).c_str());
  const struct {
    int control, entry;
  } labels[] = {{kHwM4Channel, 2},  {kHwM4Type1, 3},      {kHwM4Type2, 4},       {kHwM4Factor, 5},
                {kHwM4OK, 6},       {kHwM4Cancel, 7},     {kHwM4Default, 8},     {kHwM4AllDefault, 9},
                {kHwM4SetFactor, 10}};
  for (const auto &l : labels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, text(36, l.entry).c_str());
  SetCtrlAttribute(panel, kHwM4Channel, ATTR_MIN_VALUE, 1);
  SetCtrlAttribute(panel, kHwM4Channel, ATTR_MAX_VALUE, kM4Channels);
  SetCtrlAttribute(panel, kHwM4Channel, ATTR_CHECK_RANGE, VAL_COERCE_RANGE);
  SetCtrlAttribute(panel, kHwM4Channel, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kHwM4Factor, ATTR_DIMMED, 1);
  // The window's close box acts like the Cancel button.
  SetPanelAttribute(panel, ATTR_CLOSE_CTRL, kHwM4Cancel);
  get_int("Typ", kM4Channels, Typ);
  get_float("Faktor", kM4Channels, Faktor);
  actual_tabelm4(Typ, Faktor);
  // The popup starts on channel 1 with its details.
  checkkanal(panel, kHwM4List, EVENT_VAL_CHANGED, nullptr, 0, 0);
  InstallPopup(panel);
  return 0;
}

int Hardware_Panel_Close_ProcM4(void) {
  put_int("Typ", kM4Channels, Typ);
  put_float("Faktor", kM4Channels, Faktor);
  return 0;
}

int checkkanal(int panel, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  int index = 0;
  // For a list box this is the selected item's value, here the array index.
  GetCtrlVal(panel, kHwM4List, &index);
  if (index < 0 || index >= kM4Channels) return 0;
  for (int control : {kHwM4Channel, kHwM4Type1, kHwM4Type2, kHwM4Factor}) SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
  SetCtrlVal(panel, kHwM4Channel, index + 1);
  // Clearing both boxes first leaves none set for a type other than 1 or 2.
  SetCtrlVal(panel, kHwM4Type1, 0);
  SetCtrlVal(panel, kHwM4Type2, 0);
  // The voltage channels are always type 0: neither box is set for them.
  if (index >= kVoltageChannels) {
    if (Typ[index] == 1) SetCtrlVal(panel, kHwM4Type1, 1);
    if (Typ[index] == 2) SetCtrlVal(panel, kHwM4Type2, 1);
  }
  SetCtrlVal(panel, kHwM4Factor, static_cast<double>(Faktor[index]));
  return 0;
}

int sel_kanal(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int channel = 1;
  GetCtrlVal(panel, kHwM4Channel, &channel);
  // Example: 55 becomes 40 and selects index 39.
  if (channel < 1) channel = 1;
  if (channel > kM4Channels) channel = kM4Channels;
  SetCtrlIndex(panel, kHwM4List, channel - 1);
  checkkanal(panel, kHwM4List, EVENT_VAL_CHANGED, nullptr, 0, 0);
  return 0;
}

int update_hwdef(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  if (control == kHwM4Type1 || control == kHwM4Type2) {
    int other = control == kHwM4Type1 ? kHwM4Type2 : kHwM4Type1;
    // A pair of radio buttons: the clicked box is always the set one.
    SetCtrlVal(panel, control, 1);
    SetCtrlVal(panel, other, 0);
    return 0;
  }
  int index = selected(panel);
  double factor = 0;
  GetCtrlVal(panel, kHwM4Factor, &factor);
  Faktor[index] = static_cast<float>(factor);
  int shownType = box(panel, kHwM4Type1) ? 1 : box(panel, kHwM4Type2) ? 2 : 0;
  rewrite_line(panel, index, shownType);
  SetCtrlIndex(panel, kHwM4List, index);
  return 0;
}

int HwPanSetDefaultValueM4(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int index = selected(panel);
  // The box is read before select_next, whose refresh overwrites the boxes with the next channel's
  // type.
  set_default(index, box(panel, kHwM4Type1));
  rewrite_line(panel, index, Typ[index]);
  select_next(panel, index);
  return 0;
}

int HwPanSetAllDefaultValueM4(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int index = selected(panel);
  // Read once, so a single box setting decides the type of every channel above the voltages.
  int firstBoxSet = box(panel, kHwM4Type1);
  for (int k = 0; k < kM4Channels; k++) {
    set_default(k, firstBoxSet);
    rewrite_line(panel, k, Typ[k]);
  }
  SetCtrlIndex(panel, kHwM4List, index);
  return 0;
}

int HwPanSetFactorM4(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int index = selected(panel);
  double factor = 0;
  GetCtrlVal(panel, kHwM4Factor, &factor);
  // The type stays as it is; moving on afterwards lets factors be entered channel by channel.
  Faktor[index] = static_cast<float>(factor);
  rewrite_line(panel, index, Typ[index]);
  select_next(panel, index);
  return 0;
}

void FeederHardware_ResetForTests(void) {
  for (int k = 0; k < kM4Channels; k++) {
    Typ[k] = 0;
    Faktor[k] = 0.0f;
  }
  hwpanel_m4 = 0;
}

void FeederHardware_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(checkkanal),         CVI_CTRL_CALLBACK(sel_kanal),
      CVI_CTRL_CALLBACK(update_hwdef),       CVI_CTRL_CALLBACK(HwPanSetDefaultValueM4),
      CVI_CTRL_CALLBACK(HwPanSetAllDefaultValueM4), CVI_CTRL_CALLBACK(HwPanSetFactorM4)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
