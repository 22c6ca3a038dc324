/*
 * Reads the calibration of the connected recorder, shows one kind of value at a time in a table
 * and writes single edits back. kalibriere_all checks the right, picks the setup and creates
 * g_cal, which build_panel fills from the recorder's replies before it shows the panel. The
 * callbacks then work on g_cal and do nothing once it is gone, where they need it. An edit goes
 * from update_hwdef_cal through g_pending to yes_cal, which sends it and changes the record and
 * the table after the reply. Both closing callbacks delete g_cal before they discard the panel.
 */
#include "calibration.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calibration_replies.h"
#include "cvi_userint.h"
#include "link/mailbox_channel.h"
#include "service/recorder_restart.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/velmora_main.h"
#include "shell/vlm695.h"
#include "stations/station_list.h"

const char kCalPanelFile[] = "kal_mon.uir";

namespace {

// The values index kColumn in actual_tabel, whose slot 0 is a filler. A new display needs its
// heading there too.
enum Display { kShowGain = 1, kShowFactor2 = 2, kShowProbe = 3, kShowSensor = 4 };
enum { kHeaderValue = 9000, kFirstChannelLine = 2, kNumberWidth = 240, kTextWidth = 500 };

// The state of the one open calibration. Channels are indexed from 0 here and in the table's item
// values, while the displayed numbers and the text write commands count from 1.
struct Calibration {
  const CalSetup *setup = nullptr;
  char address[260] = "";
  int kind = 0;
  int display = kShowGain;
  int panel = 0;
  std::vector<CalChannel> channels;
};
// Owned here: created in kalibriere_all and deleted in end_calibration, which also sets it to null
// for the callbacks' checks.
Calibration *g_cal = nullptr;

// An applied entry waiting for the confirmation: the record takes the new
// channel only once the recorder accepted the write.
struct Pending {
  int line = 0, channel = 0;
  CalChannel value{};
  std::string text, command;
};
Pending g_pending;

const char *text(float number) { return LRST(number); }

// LRST hands out one buffer: the title is copied before the text is read.
void message(float title, float body) {
  std::string heading = text(title);
  MessagePopup(heading.c_str(), text(body));
}

std::string station_address(int *kind) {
  int link = 0;
  char address[260] = "";
  get_device(0, kind, address, &link);
  return address;
}

void end_calibration(void) {
  delete g_cal;
  g_cal = nullptr;
}

// The choices a setup offers, and where they stand in the top row.
struct Choice {
  int control, left;
};
// The two choices a setup does not list stay hidden, and choose clears only the listed ones.
std::vector<Choice> offered(const CalSetup &setup) {
  switch (setup.name) {
    case 'A': return {{kCalChoiceGain, 10}, {kCalChoiceProbe, 80}};
    case 'B': return {{kCalChoiceGain, 10}, {kCalChoiceFactor2, 80}};
    default: return {{kCalChoiceProbe, 10}, {kCalChoiceSensor, 80}};
  }
}

// The panel is 240 wide for numbers and 500 for texts, which makes the table 220 or 480. The
// number and the text field are shown in turn, never together.
void layout(int panel, bool numbers) {
  int width = numbers ? kNumberWidth : kTextWidth;
  SetPanelAttribute(panel, ATTR_WIDTH, width);
  SetCtrlAttribute(panel, kCalTable, ATTR_WIDTH, width - 20);
  SetCtrlAttribute(panel, kCalValueLabel, ATTR_VISIBLE, numbers);
  SetCtrlAttribute(panel, kCalValue, ATTR_VISIBLE, numbers);
  SetCtrlAttribute(panel, kCalTextLabel, ATTR_VISIBLE, !numbers);
  SetCtrlAttribute(panel, kCalText, ATTR_VISIBLE, !numbers);
}

// Any display other than the second factor yields the gain here, and text_of falls back to the
// probe text in the same way. Callers therefore ask number_table first which of the two applies.
float value_of(const CalChannel &c, int display) { return display == kShowFactor2 ? c.factor2 : c.gain; }
const char *text_of(const CalChannel &c, int display) { return display == kShowSensor ? c.sensor : c.probe; }
bool number_table(int display) { return display == kShowGain || display == kShowFactor2; }

void show_channel(int panel, int channel) {
  const CalChannel &c = g_cal->channels[static_cast<size_t>(channel)];
  // The entry field gets a text without its padding, while the table line shows it as it is
  // stored.
  if (number_table(g_cal->display)) SetCtrlVal(panel, kCalValue, static_cast<double>(value_of(c, g_cal->display)));
  else SetCtrlVal(panel, kCalText, Cal_Trimmed(text_of(c, g_cal->display)).c_str());
}

void actual_tabel(int panel) {
  static const float kColumn[] = {0, 35.023f, 35.024f, 35.021f, 35.022f};
  ClearListCtrl(panel, kCalTable);
  char line[400];
  // Copied first, because the second text() inside the snprintf below would overwrite it.
  std::string channelHeading = text(35.020f);
  std::snprintf(line, sizeof line, " %-3s %s", channelHeading.c_str(), text(kColumn[g_cal->display]));
  InsertListItem(panel, kCalTable, -1, line, kHeaderValue);
  InsertListItem(panel, kCalTable, -1, "", kHeaderValue + 1);
  for (int i = 0; i < g_cal->setup->channels; i++) {
    const CalChannel &c = g_cal->channels[static_cast<size_t>(i)];
    if (number_table(g_cal->display))
      std::snprintf(line, sizeof line, " %2d  %e", i + 1, static_cast<double>(value_of(c, g_cal->display)));
    else
      std::snprintf(line, sizeof line, " %2d  %s", i + 1, text_of(c, g_cal->display));
    // The item value is the channel index, which is how a selected line leads back to its channel.
    InsertListItem(panel, kCalTable, -1, line, i);
  }
  // Selecting a line from code raises no event, so the entry field has to be filled by hand.
  SetCtrlIndex(panel, kCalTable, kFirstChannelLine);
  show_channel(panel, 0);
}

// Reads everything before it loads the panel, so a refused or incomplete reply leaves only a
// message. On false the caller deletes g_cal.
bool build_panel(void) {
  const CalSetup &setup = *g_cal->setup;
  g_cal->channels.assign(static_cast<size_t>(setup.channels), CalChannel{});
  if (setup.sensorTexts) {
    // Eight blocks of 130 characters outgrow the channel's 1024-byte reply
    // limit; "@" lifts it (the recorder receives the command as it stands).
    std::string command = std::string("@") + setup.extraCommand;
    const char *reply = vlmtalk(g_cal->address, command.c_str());
    // A leading N is a refusal. The parser also reports a reply that is too short, and both end in
    // the same message.
    if (reply[0] == 'N' || !Cal_ReadSensorTexts(reply, setup.channels, g_cal->channels.data())) {
      message(35.003f, 35.004f);
      return false;
    }
  }
  const char *reply = vlmtalk(g_cal->address, setup.readCommand);
  if (reply[0] == 'N' || !Cal_ReadValues(reply, setup, g_cal->channels.data())) {
    message(35.005f, 35.006f);
    return false;
  }
  int panel = MyLoadPanel(0, kCalPanelFile, kCalPanel, 0);
  if (panel < 0) return false;
  g_cal->panel = panel;
  SetPanelAttribute(panel, ATTR_TITLE, text(35.007f));
  SetCtrlAttribute(panel, kCalFinish, ATTR_LABEL_TEXT, text(35.008f));
  SetCtrlAttribute(panel, kCalClose, ATTR_LABEL_TEXT, text(35.009f));
  // Setup B has its own captions for the gain and factor choices.
  bool b = setup.name == 'B';
  SetCtrlAttribute(panel, kCalChoiceGain, ATTR_OFF_TEXT, text(b ? 35.016f : 35.010f));
  SetCtrlAttribute(panel, kCalChoiceGain, ATTR_ON_TEXT, text(b ? 35.017f : 35.011f));
  SetCtrlAttribute(panel, kCalChoiceFactor2, ATTR_OFF_TEXT, text(b ? 35.018f : 35.012f));
  SetCtrlAttribute(panel, kCalChoiceFactor2, ATTR_ON_TEXT, text(b ? 35.019f : 35.013f));
  SetCtrlAttribute(panel, kCalChoiceProbe, ATTR_OFF_TEXT, text(35.014f));
  SetCtrlAttribute(panel, kCalChoiceProbe, ATTR_ON_TEXT, text(35.015f));
  // All four choices are hidden and cleared first, whatever the panel file holds. The loop after
  // it brings back those of the setup.
  for (int c : {kCalChoiceSensor, kCalChoiceProbe, kCalChoiceFactor2, kCalChoiceGain}) {
    SetCtrlAttribute(panel, c, ATTR_VISIBLE, 0);
    SetCtrlVal(panel, c, 0);
  }
  for (const Choice &c : offered(setup)) {
    SetCtrlAttribute(panel, c.control, ATTR_VISIBLE, 1);
    SetCtrlAttribute(panel, c.control, ATTR_TOP, 10);
    SetCtrlAttribute(panel, c.control, ATTR_LEFT, c.left);
  }
  // Setup C reads no gains (table mode 0), so it begins with the probe texts.
  g_cal->display = setup.name == 'C' ? kShowProbe : kShowGain;
  SetCtrlVal(panel, g_cal->display == kShowProbe ? kCalChoiceProbe : kCalChoiceGain, 1);
  layout(panel, number_table(g_cal->display));
  actual_tabel(panel);
  SetPanelAttribute(panel, ATTR_TOP, 100);
  SetPanelAttribute(panel, ATTR_LEFT, 100);
  MyDisplayPanel(panel, 0, 0, -1);
  return true;
}

// The choice callbacks: one table at a time; a choice cannot be turned off.
int choose(int panel, int control, int event, int display, int layoutKind) {
  if (event != EVENT_COMMIT || !g_cal) return 0;
  int on = 0;
  GetCtrlVal(panel, control, &on);
  // The click has already switched the choice off. Turning it on again keeps one choice active,
  // and the table need not be rebuilt.
  if (!on) {
    SetCtrlVal(panel, control, 1);
    return 0;
  }
  for (const Choice &c : offered(*g_cal->setup))
    if (c.control != control) SetCtrlVal(panel, c.control, 0);
  g_cal->display = display;
  // 1 asks for the number layout, 0 for the text layout, and a negative value keeps the present
  // one. digprom passes -1, since its setup C shows texts from the start.
  if (layoutKind >= 0) layout(panel, layoutKind == 1);
  actual_tabel(panel);
  return 0;
}

}  // namespace

int Calibration_Panel(void) { return g_cal ? g_cal->panel : 0; }

int BerechtigungPruefen(int right) {
  int kind = 0;
  std::string address = station_address(&kind);
  if (Cal_RightGranted(vlmtalk(address.c_str(), "GETPWDRIGHTS"), right)) return 1;
  message(35.001f, 35.002f);
  return 0;
}

// Two kinds meet here. The one behind callbackData picks the setup, while the station's own kind
// is stored in g_cal and later decides on the debugging check and the restart question.
void kalibriere_all(int, int, void *callbackData, int) {
  if (BerechtigungPruefen(3) != 1) return;
  int kind = callbackData ? *static_cast<int *>(callbackData) : 0;
  const CalSetup *setup = Cal_SetupFor(kind, CORVAN1K2K());
  if (!setup) return;
  end_calibration();
  g_cal = new Calibration;
  g_cal->setup = setup;
  std::snprintf(g_cal->address, sizeof g_cal->address, "%s", station_address(&g_cal->kind).c_str());
  SetWaitCursor(1);
  bool shown = build_panel();
  SetWaitCursor(0);
  // No panel exists after a failure, so the record must go too, or Calibration_Panel would answer
  // for a calibration that never opened.
  if (!shown) end_calibration();
}

int checkkanal_cal(int panel, int, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED || !g_cal) return 0;
  int index = 0, channel = 0;
  GetCtrlIndex(panel, kCalTable, &index);
  GetValueFromIndex(panel, kCalTable, index, &channel);
  // A click on a heading line (9000 or 9001) moves the selection to the first channel, which keeps
  // the index for show_channel within the records.
  if (channel >= kHeaderValue || channel < 0) {
    SetCtrlIndex(panel, kCalTable, kFirstChannelLine);
    channel = 0;
  }
  show_channel(panel, channel);
  return 0;
}

int faktor1(int panel, int control, int event, void *, int, int) { return choose(panel, control, event, kShowGain, 1); }
int faktor2(int panel, int control, int event, void *, int, int) { return choose(panel, control, event, kShowFactor2, 1); }
int prom(int panel, int control, int event, void *, int, int) { return choose(panel, control, event, kShowProbe, 0); }
int digprom(int panel, int control, int event, void *, int, int) { return choose(panel, control, event, kShowSensor, -1); }

// Prepares a write but sends nothing: the entry becomes a new value, a table line and a command in
// g_pending, then the confirmation opens.
int update_hwdef_cal(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT || !g_cal) return 0;
  if (g_cal->kind == 4 && !IsDebugingModeCorvan2Enabled()) {
    MessagePopup_FunctionNotYetAvailable();
    return 0;
  }
  int index = 0, channel = 0;
  GetCtrlIndex(panel, kCalTable, &index);
  GetValueFromIndex(panel, kCalTable, index, &channel);
  // Heading lines fail this test, so nothing can be applied to them.
  if (channel < 0 || channel >= g_cal->setup->channels) return 0;
  Pending p;
  p.line = index;
  p.channel = channel;
  // Starting from the present record means that only the edited member changes. The others go back
  // unchanged when yes_cal stores the value.
  p.value = g_cal->channels[static_cast<size_t>(channel)];
  char line[400];
  if (number_table(g_cal->display)) {
    double v = 0;
    GetCtrlVal(panel, kCalValue, &v);
    (g_cal->display == kShowGain ? p.value.gain : p.value.factor2) = static_cast<float>(v);
    // The cast to float makes the line show the value as the record keeps it, not the longer one
    // that was typed.
    std::snprintf(line, sizeof line, "  %d   %e", channel + 1, static_cast<double>(static_cast<float>(v)));
    // The write carries every channel: the others as the recorder has them.
    std::vector<CalChannel> written = g_cal->channels;
    // The edit goes into a copy, so g_cal keeps the old value if the user or the recorder says no.
    written[static_cast<size_t>(channel)] = p.value;
    p.command = Cal_GainWrite(*g_cal->setup, written.data());
  } else {
    char entry[kCalTextLength + 1] = "";
    GetCtrlVal(panel, kCalText, entry);
    bool sensor = g_cal->display == kShowSensor;
    std::snprintf(sensor ? p.value.sensor : p.value.probe, kCalTextLength + 1, "%s", entry);
    std::snprintf(line, sizeof line, "  %d %.129s", channel + 1, entry);
    p.command = sensor ? Cal_SensorWrite(channel + 1, entry) : Cal_ProbeWrite(channel + 1, entry);
  }
  p.text = line;
  // Has to be filled before the popup opens, as yes_cal takes the command and the new line from
  // here.
  g_pending = p;
  int confirm = LoadPanel(0, kCalPanelFile, kCalConfirmPanel);
  if (confirm < 0) return 0;
  SetPanelAttribute(confirm, ATTR_TITLE, text(35.025f));
  SetCtrlVal(confirm, kCalConfirmText1, text(35.026f));
  SetCtrlVal(confirm, kCalConfirmText2, text(35.027f));
  SetCtrlVal(confirm, kCalConfirmText3, text(35.028f));
  SetCtrlAttribute(confirm, kCalConfirmYes, ATTR_LABEL_TEXT, text(35.029f));
  SetCtrlAttribute(confirm, kCalConfirmNo, ATTR_LABEL_TEXT, text(35.030f));
  InstallPopup(confirm);
  return 0;
}

// Sends the pending command. A reply starting with N or P gives its own message and leaves record
// and table alone. The confirmation closes in each of these cases.
int yes_cal(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (g_cal) {
    SetWaitCursor(1);
    const char *reply = vlmtalk(g_cal->address, g_pending.command.c_str());
    SetWaitCursor(0);
    if (reply[0] == 'N') {
      message(35.057f, 35.058f);
    } else if (reply[0] == 'P') {
      message(35.059f, 35.060f);
    } else {
      g_cal->channels[static_cast<size_t>(g_pending.channel)] = g_pending.value;
      // The channel is passed again as the item value, or the replaced line would lose its link to
      // the record.
      ReplaceListItem(g_cal->panel, kCalTable, g_pending.line, g_pending.text.c_str(), g_pending.channel);
      SetCtrlIndex(g_cal->panel, kCalTable, g_pending.line);
    }
  }
  // RemovePopup(0) takes down only the topmost popup. The panel is discarded because each apply
  // loads a new one.
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}

// Leaves g_pending as it is, since the next apply overwrites it.
int no_cal(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  RemovePopup(0);
  DiscardPanel(panel);
  return 0;
}

int setgain(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Both the answer and the address are taken before end_calibration deletes the record they come
  // from. Kind 4 gets no restart question.
  bool restart = g_cal && g_cal->kind != 4;
  std::string address = g_cal ? g_cal->address : "";
  end_calibration();
  if (restart) ask_for_reboot_corvan(address.c_str());
  MyDiscardPanel(panel);
  return 0;
}

int closecal(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  end_calibration();
  MyDiscardPanel(panel);
  return 0;
}

// Fits the panel to its contents after a resize. The height follows the finish button: with its
// top at 300 and a height of 25 it becomes 335.
int KalMonitor(int panel, int event, void *, int, int) {
  if (event != EVENT_PANEL_SIZE) return 0;
  int top = 0, height = 0, width = 0;
  GetCtrlAttribute(panel, kCalFinish, ATTR_TOP, &top);
  GetCtrlAttribute(panel, kCalFinish, ATTR_HEIGHT, &height);
  SetPanelAttribute(panel, ATTR_HEIGHT, top + height + 10);
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  // Below this width the number layout would no longer fit.
  if (width < kNumberWidth) {
    width = kNumberWidth;
    SetPanelAttribute(panel, ATTR_WIDTH, width);
  }
  SetCtrlAttribute(panel, kCalTable, ATTR_WIDTH, width - 20);
  SetCtrlAttribute(panel, kCalText, ATTR_WIDTH, width - 40);
  int labelWidth = 0;
  GetCtrlAttribute(panel, kCalTextLabel, ATTR_WIDTH, &labelWidth);
  // Keeps the label's right edge 30 from the panel's: a width of 500 and a label of 100 give left
  // 370.
  SetCtrlAttribute(panel, kCalTextLabel, ATTR_LEFT, width - 30 - labelWidth);
  return 0;
}
