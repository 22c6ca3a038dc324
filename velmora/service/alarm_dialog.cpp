/*
 * Shows and edits a recorder's ALARM.TXT in a popup panel. On opening, the file's text is parsed
 * into AlarmSettings and spread over the controls; OK gathers the controls into AlarmSettings
 * again, writes the text back and asks about a restart. In between the panel itself holds the
 * state, so Delete and the check box callbacks change controls and not the file. The file is read
 * and written for connected device 1 alone. Editing a single output string opens a second window,
 * which shares its text with this dialog through the Property_ functions.
 */
#include "alarm_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alarm_edit.h"
#include "alarm_file.h"
#include "cvi_clock.h"
#include "cvi_userint.h"
#include "link/remote_files.h"
#include "recorder_restart.h"
#include "service_texts.h"
#include "shell/main_window.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "stations/station_list.h"

namespace {

// Offsets in pixels from the child panel area's top and left to those of the dialog.
const int kBelowChildArea = 50, kRightOfChildArea = 10;
const int kGroupGap = 5;  // pixels between the group pair and its text

// Built anew at each call, so reading and writing follow the station address of that moment.
std::string alarm_file(void) { return ServiceStationAddress() + "\\ALARM.TXT"; }

// False means the file could not be opened, and the dialog then keeps its defaults. A read error
// gives an empty text and true; bytes beyond kAlarmFileMax are not read.
bool read_file(std::string *text) {
  int file = gfopen(alarm_file().c_str(), "rb");
  if (!file) return false;
  std::vector<char> buffer(kAlarmFileMax + 1, '\0');
  int got = gfread(buffer.data(), 1, kAlarmFileMax, file, 0);
  gfclose(file);
  text->assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
  return true;
}

// Written whole or reported; a failed write offers no restart.
void write_file(const std::string &text) {
  int file = gfopen(alarm_file().c_str(), "wb");
  bool whole = file != 0;
  // An empty text skips the write: opening with "wb" has already emptied the file, so it counts as
  // whole if the close succeeds.
  if (file && !text.empty())
    whole = gfwrite(text.data(), 1, static_cast<int>(text.size()), file, 0) == static_cast<int>(text.size());
  // Closes the file after a short write too, and counts a failed close as a failed write.
  if (file && gfclose(file) != 0) whole = false;
  if (!whole) {
    ServiceMessage(49.082f, 49.133f, true);
    return;
  }
  ask_for_reboot_corvan(ServiceStationAddress().c_str());
}

void dim(int panel, int control, bool dimmed) { SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed ? 1 : 0); }

// Makes the two boxes act as a pair with one of them on; a group other than 2 selects 3.
void choose_group(int panel, int group) {
  SetCtrlVal(panel, kAlarmGroup2, group == 2 ? 1 : 0);
  SetCtrlVal(panel, kAlarmGroup3, group == 2 ? 0 : 1);
}

void dim_group(int panel, bool dimmed) {
  dim(panel, kAlarmGroup2, dimmed);
  dim(panel, kAlarmGroup3, dimmed);
}

// Switches the options on but not off, so it needs a panel in its starting state: option boxes
// clear, message and group pair dimmed, group 2 chosen. AlarmOptionConfiguration() sets up the
// dimming and the group before it calls this.
void show(int panel, const AlarmSettings &s) {
  for (int i = 0; i < kAlarmOutputs; i++) {
    // The controls of output i are found by adding i to the first one, so their numbers in the
    // panel file must be consecutive.
    SetOutputString(panel, i, s.outputs[i].c_str());
    SetCtrlVal(panel, kAlarmInvert + i, s.invert[i] ? 1 : 0);
    SetCtrlVal(panel, kAlarmAutoReset + i, s.autoReset[i]);
  }
  if (s.messageOn) {
    SetCtrlVal(panel, kAlarmMessageBox, 1);
    SetCtrlVal(panel, kAlarmMessage, s.message.c_str());
    dim(panel, kAlarmMessage, false);
  }
  if (s.noLptReset) SetCtrlVal(panel, kAlarmNoLptResetBox, 1);
  if (s.mapToDioCard) {
    SetCtrlVal(panel, kAlarmDioCardBox, 1);
    dim_group(panel, false);
    choose_group(panel, s.inputGroup);
  }
}

// Reads the message and the group even when their boxes are off, so AlarmFile_Text() gets both
// along with the switches messageOn and mapToDioCard.
AlarmSettings collected(int panel) {
  AlarmSettings s;
  char text[kAlarmOutputStringMax + 1];
  int on = 0;
  for (int i = 0; i < kAlarmOutputs; i++) {
    GetOutputString(panel, i, text);
    s.outputs[i] = text;
    GetCtrlVal(panel, kAlarmInvert + i, &on);
    s.invert[i] = on != 0;
    GetCtrlVal(panel, kAlarmAutoReset + i, &s.autoReset[i]);
  }
  GetCtrlVal(panel, kAlarmMessageBox, &on);
  s.messageOn = on != 0;
  s.message = ServiceControlText(panel, kAlarmMessage);
  GetCtrlVal(panel, kAlarmNoLptResetBox, &on);
  s.noLptReset = on != 0;
  GetCtrlVal(panel, kAlarmDioCardBox, &on);
  s.mapToDioCard = on != 0;
  GetCtrlVal(panel, kAlarmGroup2, &on);
  s.inputGroup = on ? 2 : 3;
  return s;
}

void label(int panel, int control, float number) {
  SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, ServiceText(number).c_str());
}

void set_texts(int panel) {
  SetPanelAttribute(panel, ATTR_TITLE, ServiceText(49.082f).c_str());
  std::string output = ServiceText(49.087f);
  for (int i = 0; i < kAlarmOutputs; i++) {
    char name[256];
    // Outputs are numbered from 0, so the first label ends in "-0".
    std::snprintf(name, sizeof name, "%s-%d", output.c_str(), i);
    SetCtrlAttribute(panel, kAlarmOutputString + i, ATTR_LABEL_TEXT, name);
    label(panel, kAlarmAutoReset + i, 49.088f);
  }
  label(panel, kAlarmMessageBox, 49.090f);
  label(panel, kAlarmDioCardBox, 49.120f);
  label(panel, kAlarmNoLptResetBox, 49.091f);
  label(panel, kAlarmOk, 49.093f);
  label(panel, kAlarmDelete, 49.124f);
  label(panel, kAlarmCancel, 49.092f);
  // Controls 43 to 48 take their text as a value and not as a label. 47 is also the one
  // place_group_pair() measures from.
  const struct { int control; float message; } texts[] = {{43, 49.089f}, {44, 49.083f}, {45, 49.085f},
                                                          {46, 49.086f}, {47, 49.121f}, {48, 49.084f}};
  for (const auto &t : texts) SetCtrlVal(panel, t.control, ServiceText(t.message).c_str());
  label(panel, kAlarmGroup2, 49.122f);
  label(panel, kAlarmGroup3, 49.123f);
}

// The group pair side by side to the right of its text; a box's neighbour
// begins after the box's label, which stands to its right.
void place_group_pair(int panel) {
  int left = 0, width = 0, top = 0;
  GetCtrlAttribute(panel, 47, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, 47, ATTR_WIDTH, &width);
  GetCtrlAttribute(panel, 47, ATTR_TOP, &top);
  // With control 47 at left 100 and 95 wide, the first box starts at 200.
  int x = left + width + kGroupGap;
  SetCtrlAttribute(panel, kAlarmGroup2, ATTR_LEFT, x);
  SetCtrlAttribute(panel, kAlarmGroup2, ATTR_TOP, top);
  int labelLeft = 0, labelWidth = 0;
  GetCtrlAttribute(panel, kAlarmGroup2, ATTR_WIDTH, &width);
  GetCtrlAttribute(panel, kAlarmGroup2, ATTR_LABEL_LEFT, &labelLeft);
  GetCtrlAttribute(panel, kAlarmGroup2, ATTR_LABEL_WIDTH, &labelWidth);
  // The second box clears whichever reaches further, the first box or its label. For a box at 200
  // that is 20 wide, with a label at 225 that is 60 wide, it starts at max(220, 285) + 5 = 290.
  SetCtrlAttribute(panel, kAlarmGroup3, ATTR_LEFT, std::max(x + width, labelLeft + labelWidth) + kGroupGap);
  SetCtrlAttribute(panel, kAlarmGroup3, ATTR_TOP, top);
}

// Takes the popup down before its panel is discarded; the panel handle is invalid afterwards.
void remove_dialog(int panel) {
  RemovePopup(0);
  DiscardPanel(panel);
}

}  // namespace

// Null counts as an empty string, and the text is trimmed on its way in.
void SetOutputString(int panel, int output, const char *text) {
  SetCtrlVal(panel, kAlarmOutputString + output, ServiceTrimmed(text ? text : "").c_str());
}

// The caller's buffer must hold kAlarmOutputStringMax + 1 characters; a longer string is cut there
// and still terminated.
void GetOutputString(int panel, int output, char *text) {
  std::string value = ServiceTrimmed(ServiceControlText(panel, kAlarmOutputString + output));
  std::snprintf(text, kAlarmOutputStringMax + 1, "%s", value.c_str());
}

// kAlarmEditButton + 3 gives output 3. The first button gives 0, and so does a control outside the
// row of edit buttons.
int GetNumberOfSelectedOutput(int control) {
  int output = control - kAlarmEditButton;
  return output >= 1 && output < kAlarmOutputs ? output : 0;
}

// The texts come first, because place_group_pair() measures the width of one of them and of a
// label.
void AlarmOptionConfiguration_Caption(int panel) {
  set_texts(panel);
  place_group_pair(panel);
}

// Returns the panel handle, or the negative result of a failed load. It does not wait for the
// user: after InstallPopup() the callbacks below carry the dialog on.
int AlarmOptionConfiguration(void) {
  int panel = LoadPanel(0, "service.uir", kAlarmPanel);
  if (panel < 0) return panel;
  int top = 0, left = 0;
  GetChildPanelAttribute(ATTR_TOP, &top);
  GetChildPanelAttribute(ATTR_LEFT, &left);
  SetPanelAttribute(panel, ATTR_TOP, top + kBelowChildArea);
  SetPanelAttribute(panel, ATTR_LEFT, left + kRightOfChildArea);
  // The starting state that show() builds on; it also stays when no file is read.
  dim(panel, kAlarmMessage, true);
  dim_group(panel, true);
  choose_group(panel, 2);
  AlarmOptionConfiguration_Caption(panel);
  if (Get_ConnectedDevice() == 1) {
    std::string text;
    AlarmSettings settings;
    if (read_file(&text)) {
      AlarmFile_Read(text, &settings);
      show(panel, settings);
    }
  } else if (Get_ConnectedDevice() == 4) {
    MessagePopup_FunctionNotYetAvailable();
  }
  InstallPopup(panel);
  return panel;
}

// The settings are collected before the panel goes, since its controls are their one store. With a
// device other than 1 nothing is written, and the dialog closes even after a failed write, which
// write_file() has reported.
int AlarmOptionConfiguration_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string text = AlarmFile_Text(collected(panel));
  if (Get_ConnectedDevice() == 1) write_file(text);
  remove_dialog(panel);
  return 0;
}

int AlarmOptionConfiguration_Abbruch(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) remove_dialog(panel);
  return 0;
}

// Puts the panel back into the state of a dialog without a file. ALARM.TXT stays as it is until
// OK.
int AlarmOptionConfiguration_Delete(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  for (int i = 0; i < kAlarmOutputs; i++) {
    SetOutputString(panel, i, "");
    SetCtrlVal(panel, kAlarmInvert + i, 0);
    SetCtrlVal(panel, kAlarmAutoReset + i, 0);
  }
  SetCtrlVal(panel, kAlarmMessageBox, 0);
  SetCtrlVal(panel, kAlarmDioCardBox, 0);
  SetCtrlVal(panel, kAlarmNoLptResetBox, 0);
  SetCtrlVal(panel, kAlarmMessage, "");
  dim(panel, kAlarmMessage, true);
  dim_group(panel, true);
  choose_group(panel, 2);
  return 0;
}

// Sets both boxes at a click, so that a click on the chosen box leaves it on and the pair does not
// end up empty.
int AlarmOptionConfiguration_InpGroup(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (control == kAlarmGroup2) choose_group(panel, 2);
  if (control == kAlarmGroup3) choose_group(panel, 3);
  return 0;
}

int AlarmOptionConfiguration_MapToDigIOCard(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, kAlarmDioCardBox, &on);
  // Dims the pair without changing it, so the chosen group is still there when the box is switched
  // on again.
  dim_group(panel, !on);
  return 0;
}

int AlarmOptionConfiguration_EnabelModemString(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int on = 0;
  GetCtrlVal(panel, kAlarmMessageBox, &on);
  // The message text stays in the dimmed control and comes back with the box.
  dim(panel, kAlarmMessage, !on);
  return 0;
}

// Clamps on value changes and key presses alike, so an out of range number is replaced while the
// user is still in the control.
int AlarmOptionConfiguration_AutoReset(int panel, int control, int event, void *, int eventData1, int) {
  if (event != EVENT_VAL_CHANGED && event != EVENT_KEYPRESS) return 0;
  int value = 0;
  GetCtrlVal(panel, control, &value);
  int clamped = AlarmFile_ClampAutoReset(value);
  if (clamped != value) SetCtrlVal(panel, control, clamped);
  // Enter is passed on as Tab, which moves the focus to the next control.
  if (event == EVENT_KEYPRESS && eventData1 == VAL_ENTER_VKEY) FakeKeystroke(VAL_TAB_VKEY);
  return 0;
}

// Runs its own event loop and returns after the edit window has closed, so code after the loop can
// rely on the final string.
int AlarmOptionConfiguration_Edit(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int output = GetNumberOfSelectedOutput(control);
  char text[kAlarmOutputStringMax + 1];
  GetOutputString(panel, output, text);
  // The shared string must be set before the edit window opens, or that window would start from
  // the string of an earlier edit.
  Property_SetOutputString(text);
  if (AlarmOptionEdit(output) < 0) return 0;
  // The edits show in this panel at once; Cancel puts the old string back.
  std::string shown = text;
  // Compares with the last string taken over and not with the control, whose text
  // SetOutputString() trims. The control is written just when the string has changed.
  auto mirror = [&]() {
    if (shown != Property_GetOutputString()) {
      shown = Property_GetOutputString();
      SetOutputString(panel, output, shown.c_str());
    }
  };
  while (AlarmOptionEdit_IsOpen()) {
    ProcessSystemEvents();
    mirror();
    // Asks again after the events, as they may have closed the window, and rests 10 ms so that
    // waiting does not load the processor.
    if (AlarmOptionEdit_IsOpen()) Delay(0.01);
  }
  // Covers an edit window that closed before the loop's first turn.
  mirror();
  return 0;
}
