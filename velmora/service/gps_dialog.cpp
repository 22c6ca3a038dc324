/*
 * Shows the GPS receiver settings in a popup and stores them when the user commits with OK.
 * Opening labels the controls, fills both lists, reads the present settings from a file or by
 * mailbox command depending on the program type, and presets the controls before the popup is
 * installed. The controls are the only state kept between opening and closing: OK collects them
 * into a fresh settings record and stores it by the same route it was read. The field callbacks
 * clamp the two numbers and let Enter move on as Tab does.
 */
#include "gps_dialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "link/gps_settings.h"
#include "link/mailbox_channel.h"
#include "link/remote_files.h"
#include "recorder_restart.h"
#include "service_texts.h"
#include "shell/control_layout.h"
#include "shell/program_type.h"
#include "stations/station_list.h"

namespace {

const int kGpsFileMax = 50000;  // bytes of "GPS.TXT" read

std::string gps_file(void) { return ServiceStationAddress() + "\\GPS.TXT"; }

// A list from one message text: its ";"-separated entries, trimmed, each
// with its index as value.
void fill_list(int panel, int control, float number) {
  ClearListCtrl(panel, control);
  std::string text = ServiceText(number);
  int index = 0;
  size_t start = 0;
  // The last entry sets end to the text's size, so start becomes size + 1 and the loop stops; the
  // "<=" lets the search run once more after a closing ";".
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = ServiceTrimmed(text.substr(start, end - start));
    // Empty entries take no index, so an item's value equals its position: "A; B;;C" gives A = 0,
    // B = 1, C = 2.
    if (!entry.empty()) {
      InsertListItem(panel, control, -1, entry.c_str(), index);
      index++;
    }
    start = end + 1;
  }
}

std::string label_at(int panel, int control, int index) {
  int length = 0;
  // An empty list or one without a selection gives a negative index; it yields an empty label here
  // instead of a failing library call.
  if (index < 0 || GetLabelLengthFromIndex(panel, control, index, &length) < 0) return "";
  std::vector<char> label(static_cast<size_t>(length) + 1, '\0');
  GetLabelFromIndex(panel, control, index, label.data());
  return label.data();
}

// The settings of "GPS.TXT"; false when they are unknown (a key missing).
// A file that cannot be opened leaves the defaults, which count as known.
bool read_file(GpsSettings_t *settings) {
  int file = gfopen(gps_file().c_str(), "rb");
  if (!file) return true;
  std::vector<char> text(kGpsFileMax + 1, '\0');
  int got = gfread(text.data(), 1, kGpsFileMax, file, 0);
  gfclose(file);
  // Ends the text at the bytes really read; a failed read (got <= 0) becomes an empty text, which
  // the parser then judges.
  text[got > 0 ? static_cast<size_t>(got) : 0] = '\0';
  return GpsSettings_ReadFileText(text.data(), settings) == 0;
}

bool read_recorder(GpsSettings_t *settings) {
  return GpsSettings_ReadReply(vlmtalk(ServiceStationAddress().c_str(), "GETGPS"), settings) == 0;
}

// Selects the first receiver whose label contains the stored keyword, since the settings hold a
// keyword and the list shows longer labels. The lists must already be filled.
void preset(int panel, const GpsSettings_t &settings) {
  int count = 0;
  GetNumListItems(panel, kGpsReceiver, &count);
  for (int i = 0; i < count; i++) {
    if (label_at(panel, kGpsReceiver, i).find(settings.receiver) != std::string::npos) {
      SetCtrlIndex(panel, kGpsReceiver, i);
      break;
    }
  }
  int slope = -1;
  // A slope that is no item's value leaves the list's selection alone.
  if (GetIndexFromValue(panel, kGpsPulseSlope, &slope, settings.pulseSlope) >= 0 && slope >= 0)
    SetCtrlIndex(panel, kGpsPulseSlope, slope);
  SetCtrlVal(panel, kGpsPulseTime, settings.pulseTime);
  SetCtrlVal(panel, kGpsTzOffset, settings.tzOffset);
}

// The reverse of preset: turns the controls back into a settings record. It starts from the
// defaults, then takes the receiver's keyword out of the selected label and the slope from the
// item value that fill_list assigned. It must run while the panel still exists.
GpsSettings_t chosen(int panel) {
  GpsSettings_t settings;
  GpsSettings_Defaults(&settings);
  int index = -1;
  GetCtrlIndex(panel, kGpsReceiver, &index);
  GpsSettings_ReceiverKeyword(label_at(panel, kGpsReceiver, index).c_str(), settings.receiver,
                              sizeof settings.receiver);
  GetCtrlVal(panel, kGpsPulseSlope, &settings.pulseSlope);
  GetCtrlVal(panel, kGpsPulseTime, &settings.pulseTime);
  GetCtrlVal(panel, kGpsTzOffset, &settings.tzOffset);
  return settings;
}

// Writes "GPS.TXT" whole; a file that cannot be opened or taken whole is
// reported, and then no restart is offered.
void write_file(const GpsSettings_t &settings) {
  char text[256];
  int length = GpsSettings_FileText(&settings, text, sizeof text);
  // A text that could not be built (negative length) must not reach gfopen, because "wb" would
  // already have emptied the existing file.
  int file = length < 0 ? 0 : gfopen(gps_file().c_str(), "wb");
  bool whole = file && gfwrite(text, 1, length, file, 0) == length;
  // The close counts too: a file whose close fails is treated as not wholly written.
  if (file && gfclose(file) != 0) whole = false;
  if (!whole) {
    ServiceMessage(49.057f, 49.132f, true);
    return;
  }
  ask_for_reboot_corvan(ServiceStationAddress().c_str());
}

void send_recorder(const GpsSettings_t &settings) {
  char command[128];
  if (GpsSettings_SetCommand(&settings, command, sizeof command) < 0) return;
  const char *reply = vlmtalk(ServiceStationAddress().c_str(), command);
  // A refusal starts with 'N'; whatever follows its first three characters is shown as the reason.
  if (reply[0] == 'N') ServiceMessageText(49.023f, std::strlen(reply) > 3 ? reply + 3 : "");
}

void label(int panel, int control, float number) {
  SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, ServiceText(number).c_str());
}

// For EVENT_KEYPRESS the callback's eventData1 holds the key code, which is what the field
// callbacks pass as key.
void enter_to_tab(int event, int key) {
  if (event == EVENT_KEYPRESS && key == VAL_ENTER_VKEY) FakeKeystroke(VAL_TAB_VKEY);
}

}  // namespace

int GpsOptionConfiguration(void) {
  int panel = LoadPopupPanelAndCenterItToMainPanel("service.uir", kGpsPanel, 0, 1);
  if (panel < 0) return panel;
  if (Get_ConnectedDevice() == 4) {
    // The second-generation recorder keeps its own time zone.
    int top = 0;
    GetCtrlAttribute(panel, kGpsTzOffset, ATTR_TOP, &top);
    SetCtrlAttribute(panel, kGpsTzOffset, ATTR_VISIBLE, 0);
    // The panel now ends where the hidden field began. The field still exists, so preset and
    // chosen go on using it.
    SetPanelAttribute(panel, ATTR_HEIGHT, top);
  }
  SetPanelAttribute(panel, ATTR_TITLE, ServiceText(49.057f).c_str());
  label(panel, kGpsReceiver, 49.058f);
  label(panel, kGpsPulseSlope, 49.059f);
  label(panel, kGpsPulseTime, 49.060f);
  label(panel, kGpsTzOffset, 49.061f);
  label(panel, kGpsOk, 49.055f);
  label(panel, kGpsCancel, 49.056f);
  // The receivers offered depend on the connected device. Filling comes before preset, which can
  // only select items that are already there.
  fill_list(panel, kGpsReceiver, Get_ConnectedDevice() == 4 ? 49.130f : 49.129f);
  fill_list(panel, kGpsPulseSlope, 49.063f);

  GpsSettings_t settings;
  GpsSettings_Defaults(&settings);
  bool known = true;
  if (Get_ProgrammType() == 1)
    known = read_file(&settings);
  else if (Get_ProgrammType() == 4)
    known = read_recorder(&settings);
  // With unknown settings the dialog still opens, but nothing is preset from a half-filled record.
  if (known) preset(panel, settings);
  InstallPopup(panel);
  return panel;
}

int GpsOptionConfiguration_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Everything is read out of the controls before the panel is discarded further down.
  GpsSettings_t settings = chosen(panel);
  if (Get_ProgrammType() == 1)
    write_file(settings);
  else if (Get_ProgrammType() == 4)
    send_recorder(settings);
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}

int GpsOptionConfiguration_Abbruch(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}

int GpsOptionConfiguration_GpsReceiver(int, int, int event, void *, int eventData1, int) {
  enter_to_tab(event, eventData1);
  return 0;
}

int GpsOptionConfiguration_PulseSlope(int, int, int event, void *, int eventData1, int) {
  enter_to_tab(event, eventData1);
  return 0;
}

int GpsOptionConfiguration_PulseTime(int panel, int control, int event, void *, int eventData1, int) {
  if (event != EVENT_VAL_CHANGED && event != EVENT_KEYPRESS) return 0;
  double seconds = 0;
  GetCtrlVal(panel, control, &seconds);
  double clamped = GpsSettings_ClampPulseTime(seconds);
  // Written back only when the limit changed it, so a valid entry is left untouched while the user
  // types.
  if (clamped != seconds) SetCtrlVal(panel, control, clamped);
  enter_to_tab(event, eventData1);
  return 0;
}

int GpsOptionConfiguration_TzOffset(int panel, int control, int event, void *, int eventData1, int) {
  if (event != EVENT_VAL_CHANGED && event != EVENT_KEYPRESS) return 0;
  int seconds = 0;
  GetCtrlVal(panel, control, &seconds);
  // The same pattern as for the pulse time, in whole seconds. Clamping precedes enter_to_tab, so
  // the focus leaves a field that is already within its range.
  int clamped = GpsSettings_ClampTzOffset(seconds);
  if (clamped != seconds) SetCtrlVal(panel, control, clamped);
  enter_to_tab(event, eventData1);
  return 0;
}

int GpsOptionConfiguration_PanelCallBack(int, int, void *, int, int) { return 0; }
