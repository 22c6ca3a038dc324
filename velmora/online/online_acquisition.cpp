// The oscilloscope and transient acquisitions. A configuration flag becomes 1
// only after the recorder accepted the configuration, so that a refused one
// is tried again by the next request instead of being skipped.
#include "online_acquisition.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_table.h"
#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/info_buffer.h"
#include "evaluation/trigger_captions.h"
#include "online_panel.h"
#include "online_replies.h"
#include "online_settings.h"
#include "shell/custom_strings.h"
#include "shell/messages.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "stations/station_list.h"
#include "trigger/transient_prep.h"
#include "trigger/trigger_prep.h"

// Becomes 1 in OnlineOscSettings and returns to 0 when the sample count changes or the display
// closes. While it is 1, a plain request skips the configuration and goes straight to the trigger.
int g_RtOscConfig = 0;
int g_RtTnConfig = 0;
// One word per digital group, either kOnlineDigitalGroupOn or 0. init_oszi_rt fills it from the
// digital-input page, and trigger_prep receives it later, so it has to match what the recorder was
// last told.
uint32_t m_DIConfig[kOnlineDigitalGroups] = {0, 0, 0};

namespace {

enum { kOscSet = 14, kTnSet = 15, kSecondGeneration = 4, kDeviceSize = 260, kRingTextSize = 256 };

// Check controls of the evaluation-set panels that show the channels 1 ...
const int kOscChecks[kOnlineOscChannels] = {11, 10, 9, 8, 3, 4, 6, 7};
// The index is the channel number less one and the value is the control: channel 1 is control 10,
// channel 4 is control 7.
const int kTnChecks[kOnlineTnChannels] = {10, 9, 8, 7};

// The ring value of a channel that is switched off. It is compared here but not sent; the recorder
// gets an empty word instead.
const char *const kOff = "off";

std::string device_address(void) {
  char address[kDeviceSize] = "";
  get_device(0, nullptr, address, nullptr);
  return address;
}

// Gives null when there is no panel or nothing is chained to it under this name, so callers have
// to test the result.
InfoBuffer *chained(int panel, const char *name) {
  void *data = nullptr;
  if (panel <= 0 || GetChainedPanelCallbackData(panel, name, &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

// The selected item of a channel ring: its sensor word and its caption.
struct RingChoice {
  std::string value, label;
};
RingChoice ring_choice(int page, int ring) {
  RingChoice choice;
  int index = -1;
  // Without a selected item both strings stay empty.
  if (GetCtrlIndex(page, ring, &index) < 0 || index < 0) return choice;
  // Item values are sensor words of at most 20 characters (sensors.dat) or
  // the recorder's cut type words, well inside the buffer.
  char value[kRingTextSize] = "";
  GetValueFromIndex(page, ring, index, value);
  choice.value = value;
  int length = 0;
  if (GetLabelLengthFromIndex(page, ring, index, &length) >= 0 && length >= 0) {
    // The extra character is room for the terminator; assigning through c_str() then keeps it out
    // of the stored caption.
    std::string label(static_cast<size_t>(length) + 1, '\0');
    GetLabelFromIndex(page, ring, index, label.data());
    choice.label = label.c_str();
  }
  return choice;
}

void set_state_texts(int panel, int control, const char *on, const char *off) {
  SetCtrlAttribute(panel, control, ATTR_ON_TEXT, on);
  SetCtrlAttribute(panel, control, ATTR_OFF_TEXT, off);
}

int int_value(int page, int control) {
  int value = 0;
  GetCtrlVal(page, control, &value);
  return value;
}

// Channel 2 with the word abc gives the line CHSensortype2 followed by the line "abc"; a channel
// that is off sends a pair of quotes with nothing between them.
void append_channel(std::string &text, int channel, const std::string &word) {
  char key[32];
  std::snprintf(key, sizeof key, "CHSensortype%1d", channel);
  text += std::string(key) + "\r\n\"" + word + "\"\r\n";
}

void append_number(std::string &text, const char *key, int value) {
  text += std::string(key) + "\r\n" + std::to_string(value) + "\r\n";
}

// get_int reports success with 0; on any other result the fallback is used, so a definition
// without the key still gives a usable number.
int definition_int(const char *key, int fallback) {
  int value = 0;
  return get_int(key, 1, &value) == 0 ? value : fallback;
}

float definition_float(const char *key, float fallback) {
  float value = 0;
  return get_float(key, 1, &value) == 0 ? value : fallback;
}

std::string message(float id) { return LRST(id); }

// The caption of a channel type under the measuring system just read; a
// type without a caption shows itself.
std::string online_caption(const char *word) {
  const int id = beschriftungen_online(word, messystemflag);
  return id == kUnknownCaptionId ? std::string(word) : message(static_cast<float>(id));
}

// Both state texts of a channel's check control: the caption while it
// shows a channel, empty while dimmed.
void show_caption(int setPanel, int control, const std::string &caption) {
  // Dimming was set from the channel rings before the command went out, so a channel that is off
  // stays blank even if the recorder names a type for it.
  int dimmed = 0;
  GetCtrlAttribute(setPanel, control, ATTR_DIMMED, &dimmed);
  const char *text = dimmed ? "" : caption.c_str();
  set_state_texts(setPanel, control, text, text);
}

// The recorder's channel types become the captions of the set panel's
// check controls and item 1 of each channel ring.
void take_oscilloscope_types(const std::string &reply, int page, int setPanel) {
  OnlineChannelTypes types = OnlineReply_ChannelTypes(reply.c_str(), kOnlineOscChannels);
  // The recorder may name fewer types than there are channels; the remaining controls and rings
  // then keep what they show.
  for (int i = 0; i < types.count; i++) {
    const char *word = types.words[i];
    std::string caption = online_caption(word);
    show_caption(setPanel, kOscChecks[i], caption);
    char named[kMessageResultSize];
    // map_online_channel_names works on this copy, so the ring can show a different name while the
    // check control keeps the plain caption.
    CopyText(named, sizeof named, caption.c_str());
    map_online_channel_names(named, word);
    ReplaceListItem(page, kOnlineFirstRing + i, 0, named, word);
  }
}

// Works as take_oscilloscope_types does, except that the ring takes the caption without the name
// mapping.
void take_transient_types(const std::string &reply, int page, int setPanel) {
  OnlineChannelTypes types = OnlineReply_ChannelTypes(reply.c_str(), kOnlineTnChannels);
  for (int k = 0; k < types.count; k++) {
    const char *word = types.words[k];
    std::string caption = online_caption(word);
    show_caption(setPanel, kTnChecks[k], caption);
    ReplaceListItem(page, kOnlineFirstRing + k, 0, caption.c_str(), word);
  }
}

// The digital-input names go into rows 4 ... of the digital-input page;
// no names means the recorder took no digital groups.
void take_digital_names(const std::string &reply, int digitalPage) {
  std::vector<std::string> names;
  if (!OnlineReply_DigitalNames(reply.c_str(), &names)) {
    for (uint32_t &word : m_DIConfig) word = 0;
    return;
  }
  if (digitalPage <= 0) return;
  int rows = 0;
  GetNumTableRows(digitalPage, kOnlineDigitalTable, &rows);
  for (size_t n = 0; n < names.size(); n++) {
    int row = kOnlineDigitalFirstNameRow + static_cast<int>(n);
    // Names that do not fit into the table are dropped: with 10 rows and the first name in row 4,
    // seven names are shown.
    if (row > rows) break;
    SetTableCellVal(digitalPage, kOnlineDigitalTable, MakePoint(2, row), names[n].c_str());
  }
}

// Lets prepare fill the buffer chained to the set's panel as "data", then copies it to "dimm_data"
// where the panel has one, so that both start out alike. Without "data" nothing is prepared.
void prepare_into_set(int set, int (*prepare)(InfoBuffer *, int), int kind) {
  int setPanel = get_eval_set_handle(set);
  InfoBuffer *data = chained(setPanel, "data");
  if (!data) return;
  prepare(data, kind);
  if (InfoBuffer *dimm = chained(setPanel, "dimm_data")) CopyContents_of_Datastruct(dimm, data);
}

// Carries the settings page to the two functions below, whose common signature has room only for
// the buffer and the kind. It has to be set before each call of prepare_into_set.
int g_preparePage = 0;
int prepare_oscilloscope(InfoBuffer *data, int kind) {
  return trigger_prep(data, kind, 0.0, 0.0, 0, g_preparePage, m_DIConfig);
}
int prepare_transients(InfoBuffer *data, int kind) { return transient_prep(data, kind, 0.0, 0.0, 0, g_preparePage); }

int configure_oscilloscope(int page) {
  const std::string device = device_address();
  const int setPanel = get_eval_set_handle(kOscSet);
  const char *sent = init_oszi_rt(page, setPanel, m_Panel_DIG_ONLINE, device.c_str(), m_DIConfig);
  // Null means that every channel is off; no command was sent in that case.
  if (!sent) {
    MessagePopup(message(60.048f).c_str(), message(60.049f).c_str());
    return -1;
  }
  // The mailbox's buffer is overwritten by the next command: keep the reply.
  const std::string reply = sent;
  // An answer that begins with N is a refusal. The text of a second-generation recorder is shown
  // as it stands, while other recorders get a fixed message.
  if (reply[0] == 'N') {
    if (get_verbindflag(kSecondGeneration))
      MessagePopup(message(60.064f).c_str(), reply.c_str());
    else
      MessagePopup(message(60.050f).c_str(), message(60.051f).c_str());
    return -1;
  }
  ONLINE_UNC_TIME_OFFS[0] = get_online_UNC(reply.c_str());
  m_OnlineNominalFrequency = definition_float("nominalFreq", 50.0f);
  // Has to come before take_oscilloscope_types, because online_caption picks the captions by
  // messystemflag.
  messystemflag = definition_int("Messystem", 0);
  take_oscilloscope_types(reply, page, setPanel);
  take_digital_names(reply, m_Panel_DIG_ONLINE);
  return 0;
}

// Two channels may not measure the same input; at least one must be on.
int check_transient_channels(const RingChoice (&choices)[kOnlineTnChannels]) {
  // Looks at each pair once and leaves out channels that are off, so several of those do not
  // clash. The same word on channels 1 and 4 is found at a = 0, b = 3.
  for (int a = 0; a < kOnlineTnChannels; a++)
    for (int b = a + 1; b < kOnlineTnChannels; b++)
      if (choices[a].value != kOff && choices[a].value == choices[b].value) {
        MessagePopup(message(60.041f).c_str(), message(60.042f).c_str());
        return -1;
      }
  for (const RingChoice &choice : choices)
    if (choice.value != kOff) return 0;
  MessagePopup(message(60.043f).c_str(), message(60.044f).c_str());
  return -1;
}

// A refused "tndataon": a first-generation recorder says in its status
// whether the transient board is busy; without that line it is not.
int transient_refusal(const std::string &device, const std::string &reply) {
  // The result tells the caller whether the user already knows: -1 follows a popup, -2 means that
  // no message was shown. A second-generation reply is shown only if it does not mention
  // "transient".
  if (!get_verbindflag(kSecondGeneration)) {
    const std::string status = services::vlmtalk(device.c_str(), "@GETSTATUS");
    if (OnlineReply_StatusDigit(status.c_str(), 3) > 0) {
      MessagePopup(message(60.047f).c_str(), message(60.045f).c_str());
      return -1;
    }
    return -2;
  }
  if (reply.find("transient") == std::string::npos) {
    MessagePopup(message(60.032f).c_str(), reply.c_str());
    return -1;
  }
  return -2;
}

int configure_transients(int page) {
  const std::string device = device_address();
  const int setPanel = get_eval_set_handle(kTnSet);
  RingChoice choices[kOnlineTnChannels];
  for (int k = 0; k < kOnlineTnChannels; k++) choices[k] = ring_choice(page, kOnlineFirstRing + k);
  // Checked before a control is changed or a command is sent, so a bad selection leaves the panel
  // and the recorder as they were.
  if (check_transient_channels(choices) < 0) return -1;
  std::string text = "tndataon\r\n";
  for (int k = 0; k < kOnlineTnChannels; k++) {
    RingChoice &choice = choices[k];
    const bool off = choice.value == kOff;
    // Emptied only after the test for off, so that the panel gets no caption and the command an
    // empty word.
    if (off) choice.value.clear(), choice.label.clear();
    SetCtrlAttribute(setPanel, kTnChecks[k], ATTR_DIMMED, off ? 1 : 0);
    SetCtrlAttribute(setPanel, kTnChecks[k], ATTR_ON_TEXT, choice.label.c_str());
    append_channel(text, k + 1, choice.value);
  }
  int points = int_value(page, kOnlineTnPointsCtrl);
  // A point count below 1 is replaced by the default, whereas the decimation factor goes out as
  // entered.
  append_number(text, "pointstodisc", points < 1 ? kOnlinePointsDefault : points);
  append_number(text, "decimfactor", int_value(page, kOnlineTnDecimationCtrl));
  const std::string reply = services::vlmtalk(device.c_str(), text.c_str());
  if (reply[0] == 'N') return transient_refusal(device, reply);
  messystemflag = definition_int("Messystem", 0);
  take_transient_types(reply, page, setPanel);
  ONLINE_UNC_TIME_OFFS[0] = get_online_UNC(reply.c_str());
  return 0;
}

}  // namespace

// Builds the "rtdataon" command from the channel rings and the digital-input page. On the way it
// updates the check controls of the set panel, even if nothing is sent in the end. The result is
// null when all channels are off; otherwise it points into the mailbox's buffer, so the caller has
// to copy it before the next command.
char *init_oszi_rt(int settingsPage, int evalSetPanel, int digitalPage, const char *device, uint32_t *digitalConfig) {
  for (int k = 0; k < kOnlineDigitalGroups; k++) digitalConfig[k] = 0;
  std::string text = "rtdataon\r\n";
  int off = 0;
  for (int channel = 1; channel <= kOnlineOscChannels; channel++) {
    const int check = kOscChecks[channel - 1];
    SetCtrlAttribute(evalSetPanel, check, ATTR_DIMMED, 0);
    // The ring is addressed as channel + 1 here and from kOnlineFirstRing elsewhere; both have to
    // name the same control.
    RingChoice choice = ring_choice(settingsPage, channel + 1);
    if (choice.value == kOff) {
      off++;
      choice.value.clear();
      choice.label.clear();
      SetCtrlAttribute(evalSetPanel, check, ATTR_DIMMED, 1);
    }
    set_state_texts(evalSetPanel, check, choice.label.c_str(), choice.label.c_str());
    append_channel(text, channel, choice.value);
  }
  if (off == kOnlineOscChannels) return nullptr;
  int points = int_value(settingsPage, kOnlineOscPointsCtrl);
  append_number(text, "pointstodisc", points < 1 ? kOnlinePointsDefault : points);
  // Without a digital-input page all groups keep the 0 set at the start. With groups 1 and 3
  // ticked, the first and third words are kOnlineDigitalGroupOn and the second is 0.
  for (int group = 1; group <= kOnlineDigitalGroups && digitalPage > 0; group++) {
    int checked = 0;
    GetTableCellVal(digitalPage, kOnlineDigitalTable, MakePoint(3, group), &checked);
    digitalConfig[group - 1] = checked ? kOnlineDigitalGroupOn : 0;
  }
  // The format has three fixed places, so a change of kOnlineDigitalGroups has to be followed
  // here. Three numbers of ten digits need 47 bytes with the terminator.
  char groups[64];
  std::snprintf(groups, sizeof groups, "DIconfig\r\n%u\r\n%u\r\n%u\r\n", static_cast<unsigned>(digitalConfig[0]),
                static_cast<unsigned>(digitalConfig[1]), static_cast<unsigned>(digitalConfig[2]));
  text += groups;
  return services::vlmtalk(device, text.c_str());
}

// With configureOnly set, the configuration is sent again even if one was accepted before, and no
// trigger follows. Otherwise the first request configures and triggers, and later ones only
// trigger. A refused trigger still gives 0, because trignow has already shown its message.
int OnlineOscSettings(int settingsPage, int configureOnly) {
  if (!g_RtOscConfig || configureOnly) {
    if (configure_oscilloscope(settingsPage) < 0) return -1;
    g_RtOscConfig = 1;
  }
  if (configureOnly) return 0;
  int trigger = 0;
  // If the panel handle is 0 the switch counts as off, and "TRIGNOW 0" is sent.
  if (int panel = get_RtFileTypePanelHandle()) GetCtrlVal(panel, kOnlineTriggerSwitch, &trigger);
  if (trignow(trigger ? "TRIGNOW 1" : "TRIGNOW 0") == 1) {
    g_preparePage = settingsPage;
    prepare_into_set(kOscSet, prepare_oscilloscope, kTrgOnlineKind);
  }
  return 0;
}

int OnlineTnSettings(int settingsPage, int configureOnly) {
  if (!g_RtTnConfig || configureOnly) {
    // Keeps the difference between -1 and -2 from transient_refusal, which a plain -1 would lose.
    int result = configure_transients(settingsPage);
    if (result < 0) return result;
    g_RtTnConfig = 1;
  }
  if (!configureOnly && trignow("tntrignow") == 1) {
    g_preparePage = settingsPage;
    prepare_into_set(kTnSet, prepare_transients, 13);
  }
  return 0;
}

// Gives 1 unless the answer begins with N; then it shows a popup and gives -1. The callers prepare
// the evaluation set only on 1.
int trignow(const char *command) {
  const std::string reply = services::vlmtalk(device_address().c_str(), command);
  if (reply[0] != 'N') return 1;
  std::string text = reply;
  if (reply.find("Transient card busy") != std::string::npos) {
    char busy[kMessageResultSize];
    // Convert_String works on the buffer it is given, so the message is copied into a local one
    // first.
    CopyText(busy, sizeof busy, LRST(60.094f));
    Convert_String(busy, 0);
    text = busy;
  }
  MessagePopup(message(60.095f).c_str(), text.c_str());
  return -1;
}

void rtdataoff(void) {
  const std::string reply = services::vlmtalk(device_address().c_str(), "rtdataoff\r\n");
  // Only an unreachable mailbox is worth a word; the recorder's own answer
  // changes nothing for the closing display.
  if (reply.rfind("NOK DEVICE NOT AVAILABLE", 0) == 0) MessagePopup(message(60.076f).c_str(), message(60.077f).c_str());
}

// The point count is part of the configuration command, so clearing the flag makes the next
// request send the command again with the new count.
void OnlineAcquisition_SampleCountChanged(int transient) {
  if (transient)
    g_RtTnConfig = 0;
  else
    g_RtOscConfig = 0;
  turnoff_timer(get_RtFileTypePanelHandle());
}

void OnlineAcquisition_Close(void) {
  // Has to run before the flag is cleared, since "rtdataoff" is sent only after an accepted
  // oscilloscope configuration, and not to a second-generation recorder.
  if (g_RtOscConfig && !get_verbindflag(kSecondGeneration)) rtdataoff();
  g_RtOscConfig = 0;
  g_RtTnConfig = 0;
}
