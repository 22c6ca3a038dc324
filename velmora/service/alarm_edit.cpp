/*
 * Runs the popup that builds one output's event terms, each an event code with a channel mask, in
 * a global edit buffer. The caller fills the buffer before opening; adding and deleting rewrite
 * the output field and the buffer together, so OK only has to close, while Cancel first puts the
 * saved copy back. A click on a term works the other way: at the next timer tick the term is
 * parsed and loaded into the event and channel controls. A hidden list serves as the event
 * control's drop-down, and a shared flag keeps it open during arrow-key moves.
 */
#include "alarm_edit.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_userint.h"
#include "link/alarm_output_string.h"
#include "service_texts.h"
#include "shell/control_layout.h"

namespace {

std::string g_editBuffer;   // the output string being edited
std::string g_savedBuffer;  // its value when the popup opened, for Cancel
int g_editPanel = 0;
bool g_arrowKey = false;  // the user moves through the open event list

// Linked box 0 is mask bit 26 and box 5 is bit 31, the top bit of a 32-bit mask, so masks must
// stay unsigned.
const unsigned kLinkedShift = 26;

struct EventEntry {
  float message;
  int code;
};
const EventEntry kEvents[] = {
    {49.064f, 85},  {49.065f, 69},  {49.066f, 75},  {49.067f, 76},  {49.068f, 98},
    {49.069f, 100}, {49.070f, 110}, {49.071f, 120}, {49.072f, 130}, {49.073f, 140},
    {49.074f, 101}, {49.075f, 102}, {49.076f, 103}, {49.077f, 105}, {49.078f, 107},
};
const float kInputEventMessage = 49.079f;  // followed by the input number, codes 2 .. 50
const int kFirstInput = 2, kLastInput = 50;
const EventEntry kEventsAfterInputs[] = {{49.080f, 51}, {49.081f, 52}};

bool linked_event(int code) { return code == 101 || code == 102 || code == 103 || code == 120 || code == 140; }

// The order matters when the popup opens, since AlarmOptionEdit preselects index 0, here code 85.
// Inputs 2 to 50 use the input number itself as their code.
void fill_event_list(int panel) {
  ClearListCtrl(panel, kAlarmEditEventList);
  for (const EventEntry &e : kEvents)
    InsertListItem(panel, kAlarmEditEventList, -1, ServiceTrimmed(ServiceText(e.message)).c_str(), e.code);
  std::string input = ServiceText(kInputEventMessage);
  for (int n = kFirstInput; n <= kLastInput; n++) {
    char number[8];
    // Single digits get a leading zero, so input 7 reads 07.
    std::snprintf(number, sizeof number, n < 10 ? "0%d" : "%d", n);
    InsertListItem(panel, kAlarmEditEventList, -1, ServiceTrimmed(input + number).c_str(), n);
  }
  for (const EventEntry &e : kEventsAfterInputs)
    InsertListItem(panel, kAlarmEditEventList, -1, ServiceTrimmed(ServiceText(e.message)).c_str(), e.code);
}

std::string list_label(int panel, int control, int index) {
  int length = 0;
  if (GetLabelLengthFromIndex(panel, control, index, &length) < 0) return "";
  // The reported length leaves out the closing NUL, hence the extra byte.
  std::vector<char> label(static_cast<size_t>(length) + 1, '\0');
  GetLabelFromIndex(panel, control, index, label.data());
  return label.data();
}

// Control 36 shows one entry: the chosen event.
void show_event(int panel, int index) {
  int code = 0;
  // An index without an entry leaves the event shown before in place.
  if (GetValueFromIndex(panel, kAlarmEditEventList, index, &code) < 0) return;
  ClearListCtrl(panel, kAlarmEditEvent);
  InsertListItem(panel, kAlarmEditEvent, -1, list_label(panel, kAlarmEditEventList, index).c_str(), code);
  SetCtrlIndex(panel, kAlarmEditEvent, 0);
}

int chosen_event(int panel) {
  int code = 0;
  GetCtrlVal(panel, kAlarmEditEvent, &code);
  return code;
}

// Channel boxes give bits 0 to 11 and linked boxes bits 26 to 31; bits 12 to 25 are never set.
// Channel box 0 with linked box 0 gives 0x00000001 | 0x04000000 = 0x04000001.
unsigned chosen_mask(int panel) {
  unsigned mask = 0;
  for (int bit = 0; bit < kAlarmEditChannels; bit++) {
    int on = 0;
    GetCtrlVal(panel, kAlarmEditChannel + bit, &on);
    if (on) mask |= 1u << bit;
  }
  for (int k = 0; k < kAlarmEditLinkedCount; k++) {
    int on = 0;
    GetCtrlVal(panel, kAlarmEditLinked + k, &on);
    if (on) mask |= 1u << (kLinkedShift + k);
  }
  return mask;
}

std::string field_text(int panel) { return ServiceControlText(panel, kAlarmEditOutput); }

// Add and Delete both write through here, so the field and the edit buffer cannot drift apart.
void show_output(int panel, const std::string &text) {
  SetCtrlVal(panel, kAlarmEditOutput, text.c_str());
  g_editBuffer = text;
}

// The highlighted entry of the open list becomes the chosen event.
void take_event_from_list(int panel) {
  int index = -1;
  GetCtrlIndex(panel, kAlarmEditEventList, &index);
  if (index >= 0) show_event(panel, index);
  SetCtrlAttribute(panel, kAlarmEditEventList, ATTR_VISIBLE, 0);
  Enable_CheckBox_Verkettet(panel, chosen_event(panel));
}

bool list_shown(int panel) {
  int visible = 0;
  GetCtrlAttribute(panel, kAlarmEditEventList, ATTR_VISIBLE, &visible);
  return visible != 0;
}

// The timer is stopped before its panel is discarded. RemovePopup(0) takes down only the top
// popup, so the alarm dialog beneath stays up, and clearing g_editPanel makes
// AlarmOptionEdit_IsOpen return false.
void close_edit(int panel) {
  SetCtrlAttribute(panel, kAlarmEditTimer, ATTR_ENABLED, 0);
  RemovePopup(0);
  DiscardPanel(panel);
  if (panel == g_editPanel) g_editPanel = 0;
}

void label(int panel, int control, float number) {
  SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, ServiceText(number).c_str());
}
void text(int panel, int control, float number) { SetCtrlVal(panel, control, ServiceText(number).c_str()); }

}  // namespace

const char *Property_GetOutputString(void) { return g_editBuffer.c_str(); }
void Property_SetOutputString(const char *text) { g_editBuffer = text ? text : ""; }

bool AlarmOptionEdit_IsOpen(void) { return g_editPanel > 0; }

void AlarmOptionEdit_Caption(int panel, int output) {
  SetCtrlAttribute(panel, kAlarmEditEventList, ATTR_VISIBLE, 0);
  std::string title = ServiceText(49.094f);
  size_t mark = title.find("#number#");
  // The placeholder is 8 characters long; a title without it is shown unchanged.
  if (mark != std::string::npos) title.replace(mark, 8, std::to_string(output));
  SetPanelAttribute(panel, ATTR_TITLE, title.c_str());
  // Message numbers run in step with the controls: channel bit 3 takes 49.102 + 0.003 = 49.105.
  for (int bit = 0; bit < kAlarmEditChannels; bit++) label(panel, kAlarmEditChannel + bit, 49.102f + 0.001f * bit);
  for (int k = 0; k < kAlarmEditLinkedCount; k++) label(panel, kAlarmEditLinked + k, 49.114f + 0.001f * k);
  label(panel, 21, 49.098f);
  label(panel, 22, 49.097f);
  label(panel, 26, 49.101f);
  label(panel, 27, 49.100f);
  const struct { int control; float message; } texts[] = {{28, 49.099f}, {29, 49.128f}, {30, 49.127f},
                                                          {31, 49.126f}, {32, 49.125f}, {33, 49.095f},
                                                          {34, 49.096f}};
  for (const auto &t : texts) text(panel, t.control, t.message);
  // The list drops down right below the chosen event.
  int top = 0, left = 0, height = 0;
  GetCtrlAttribute(panel, kAlarmEditEvent, ATTR_TOP, &top);
  GetCtrlAttribute(panel, kAlarmEditEvent, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, kAlarmEditEvent, ATTR_HEIGHT, &height);
  SetCtrlAttribute(panel, kAlarmEditEventList, ATTR_TOP, top + height);
  SetCtrlAttribute(panel, kAlarmEditEventList, ATTR_LEFT, left);
}

// The output number only serves the title; the terms come from the edit buffer, which must be set
// beforehand. The event list has to be filled before its first entry can be shown as the chosen
// event. A failed load returns early and leaves the buffers and g_editPanel untouched.
int AlarmOptionEdit(int output) {
  int panel = LoadPopupPanelAndCenterItToMainPanel("service.uir", kAlarmEditPanel, 0, 1);
  if (panel < 0) return panel;
  g_editPanel = panel;
  g_arrowKey = false;
  AlarmOptionEdit_Caption(panel, output);
  fill_event_list(panel);
  SetCtrlIndex(panel, kAlarmEditEventList, 0);
  show_event(panel, 0);
  // Cancel goes back to this copy, so it is taken before Add or Delete can change the buffer.
  g_savedBuffer = g_editBuffer;
  SetCtrlVal(panel, kAlarmEditOutput, g_editBuffer.c_str());
  Enable_CheckBox_Verkettet(panel, chosen_event(panel));
  InstallPopup(panel);
  return panel;
}

// The scan runs on after a hit, so with duplicate codes the last entry stays selected. If no entry
// has the code, the list and the chosen event keep their state.
int EventListeAktualisieren(int panel, int eventCode) {
  int count = 0, found = -1;
  GetNumListItems(panel, kAlarmEditEventList, &count);
  for (int i = 0; i < count; i++) {
    int code = 0;
    GetValueFromIndex(panel, kAlarmEditEventList, i, &code);
    if (code != eventCode) continue;
    SetCtrlIndex(panel, kAlarmEditEventList, i);
    show_event(panel, i);
    found = i;
  }
  return found >= 0 ? 0 : -1;
}

// The reverse of chosen_mask; bits 12 to 25 have no box and are ignored.
void ChannelListeAktualisieren(int panel, unsigned mask) {
  for (int bit = 0; bit < kAlarmEditChannels; bit++) SetCtrlVal(panel, kAlarmEditChannel + bit, (mask >> bit) & 1u ? 1 : 0);
  for (int k = 0; k < kAlarmEditLinkedCount; k++)
    SetCtrlVal(panel, kAlarmEditLinked + k, (mask >> (kLinkedShift + k)) & 1u ? 1 : 0);
}

void Enable_CheckBox_Verkettet(int panel, int eventCode) {
  bool linked = linked_event(eventCode);
  for (int k = 0; k < kAlarmEditLinkedCount; k++) {
    SetCtrlAttribute(panel, kAlarmEditLinked + k, ATTR_DIMMED, linked ? 0 : 1);
    // chosen_mask reads the boxes whether dimmed or not, so a box left ticked would put linked
    // bits into a term of an event that takes none.
    if (!linked) SetCtrlVal(panel, kAlarmEditLinked + k, 0);
  }
}

// Terms are separated by blanks, and the one around the cursor runs from behind the last blank at
// or before it to the next blank. In "0x55:0x00000001 0x65:0x04000001" a cursor at 20 finds the
// blank at 15, so start is 16, end is 31 and the second term is selected. A cursor on the blank
// itself also picks the term behind it.
void OutputString_MarkierungErmitteln(int panel, std::string *before, std::string *term, std::string *after) {
  std::string field = field_text(panel);
  int cursor = 0;
  GetCtrlAttribute(panel, kAlarmEditOutput, ATTR_TEXT_SELECTION_START, &cursor);
  size_t at = cursor < 0 ? 0 : static_cast<size_t>(cursor);
  if (at > field.size()) at = field.size();
  size_t start = 0;
  size_t blank = at < field.size() ? field.rfind(' ', at) : field.rfind(' ');
  if (blank != std::string::npos) start = blank + 1;
  if (start > field.size()) start = field.size();
  size_t end = field.find(' ', start);
  if (end == std::string::npos) end = field.size();
  SetCtrlAttribute(panel, kAlarmEditOutput, ATTR_TEXT_SELECTION_START, static_cast<int>(start));
  SetCtrlAttribute(panel, kAlarmEditOutput, ATTR_TEXT_SELECTION_LENGTH, static_cast<int>(end - start));
  *before = ServiceTrimmed(field.substr(0, start));
  *term = ServiceTrimmed(field.substr(start, end - start));
  *after = ServiceTrimmed(field.substr(end));
}

int AlarmOptionEdit_OK(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) close_edit(panel);
  return 0;
}

// Only the buffer is restored, as the field disappears with the panel.
int AlarmOptionEdit_Cancel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_editBuffer = g_savedBuffer;
  close_edit(panel);
  return 0;
}

int AlarmOptionEdit_Add(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  unsigned mask = chosen_mask(panel);
  // A term without any channel or linked bit is not added.
  if (mask == 0) return 0;
  char term[kAlarmOutputStringMax + 1];
  // The term is built in file form and converted in place: event 101 with mask 0x04000001 is
  // "101C67108865", which becomes "0x65:0x04000001". The text grows from 12 to 15 characters, so
  // the buffer has to be larger than the first form needs.
  std::snprintf(term, sizeof term, "%uC%u", static_cast<unsigned>(chosen_event(panel)), mask);
  ConvertOutputString(term, 1);
  std::string present = field_text(panel);
  // A term that would not fit is left off.
  if (static_cast<long>(present.size()) >= kAlarmEditFieldMax - static_cast<long>(std::strlen(term)) - 1) return 0;
  // The check above counts the joining blank and keeps the result below 200: with a 15-character
  // term, 183 characters present give 199 and pass, while 184 are refused.
  show_output(panel, present + " " + term);
  return 0;
}

int AlarmOptionEdit_Delete(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string before, term, after;
  OutputString_MarkierungErmitteln(panel, &before, &term, &after);
  // Both halves come back trimmed, so the blank between them has to be put in again.
  show_output(panel, term.empty() ? std::string() : before + " " + after);
  return 0;
}

// Returning 1 swallows the click, which keeps the event control's own handling from running.
// Giving the list the focus lets the arrow keys work at once and makes a later move elsewhere
// raise its lost-focus event.
int AlarmOptionEdit_PopUpEventList(int panel, int, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  if (list_shown(panel)) {
    SetCtrlAttribute(panel, kAlarmEditEventList, ATTR_VISIBLE, 0);
  } else {
    SetCtrlAttribute(panel, kAlarmEditEventList, ATTR_VISIBLE, 1);
    SetActiveCtrl(panel, kAlarmEditEventList);
  }
  return 1;
}

// An arrow key reaches the list as a keypress before the change it causes. The flag set there
// makes the following event leave the list open, and that event clears it again, so the next click
// or Enter takes the entry.
int AlarmOptionEdit_EventList(int panel, int, int event, void *, int eventData1, int) {
  if (event == EVENT_KEYPRESS) {
    if (eventData1 == VAL_UP_ARROW_VKEY || eventData1 == VAL_DOWN_ARROW_VKEY) g_arrowKey = true;
    return 0;
  }
  if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED && event != EVENT_LOST_FOCUS) return 0;
  // A list closed before keeps its choice when the focus moves on.
  bool closedBefore = event == EVENT_LOST_FOCUS && !list_shown(panel);
  if (!g_arrowKey && !closedBefore) take_event_from_list(panel);
  g_arrowKey = false;
  return 0;
}

// As the panel's own callback, this closes the open list when the user clicks beside it or leaves
// the panel; in both cases the highlighted entry is taken.
int AlarmEdit(int panel, int event, void *, int eventData1, int eventData2) {
  if (event == EVENT_LOST_FOCUS) {
    if (list_shown(panel)) take_event_from_list(panel);
    return 0;
  }
  if (event != EVENT_LEFT_CLICK || !list_shown(panel)) return 0;
  int top = 0, left = 0, height = 0, width = 0;
  GetCtrlAttribute(panel, kAlarmEditEventList, ATTR_TOP, &top);
  GetCtrlAttribute(panel, kAlarmEditEventList, ATTR_LEFT, &left);
  GetCtrlAttribute(panel, kAlarmEditEventList, ATTR_HEIGHT, &height);
  GetCtrlAttribute(panel, kAlarmEditEventList, ATTR_WIDTH, &width);
  int y = eventData1, x = eventData2;
  // The far edges are exclusive: a list with top 50 and height 100 covers y from 50 to 149.
  bool inside = y >= top && y < top + height && x >= left && x < left + width;
  if (!inside) take_event_from_list(panel);
  return 0;
}

int AlarmOptionEdit_Output(int panel, int, int event, void *, int, int) {
  if (event == EVENT_LEFT_DOUBLE_CLICK) return 1;
  // The click event arrives before the control has moved its text cursor, so reading the term is
  // left to the timer tick.
  if (event == EVENT_LEFT_CLICK) SetCtrlAttribute(panel, kAlarmEditTimer, ATTR_ENABLED, 1);
  return 0;
}

int AlarmOptionEdit_RefreshPanel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_TIMER_TICK) return 0;
  // Switched off at once, so each click causes a single refresh.
  SetCtrlAttribute(panel, kAlarmEditTimer, ATTR_ENABLED, 0);
  std::string before, term, after;
  OutputString_MarkierungErmitteln(panel, &before, &term, &after);
  char fileForm[kAlarmOutputStringMax + 1];
  std::snprintf(fileForm, sizeof fileForm, "%s", term.c_str());
  ConvertOutputString(fileForm, 0);
  unsigned code = 0, mask = 0;
  // Both numbers must be present; a partial match such as "101" alone is reset too. Code 0 is not
  // in the list, so the chosen event stays while the boxes are cleared.
  if (std::sscanf(fileForm, "%uC%u", &code, &mask) != 2) code = mask = 0;
  EventListeAktualisieren(panel, static_cast<int>(code));
  // The boxes are set before the linked ones are checked against the event, because that last call
  // clears linked bits the event does not take.
  ChannelListeAktualisieren(panel, mask);
  Enable_CheckBox_Verkettet(panel, static_cast<int>(code));
  return 0;
}
