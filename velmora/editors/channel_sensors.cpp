/*
 * Moves channel settings between the setting texts, the words of "sensors.dat" and the controls of
 * the analog page. ChannelSensors_Fill has to run first, because ControlsAktualisieren can select
 * only quantities and sensors that the lists already hold; ControlsWerteEinlesen turns a row back
 * into its text. While the user edits, the callbacks adjust the coupling switch and the scale
 * field. Row dimming depends on g_channelContext, which is only read here, and g_rangeBefore
 * carries a sensor choice from a click to the commit that follows.
 */
#include "channel_sensors.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "definition/def_registry.h"
#include "shell/control_layout.h"
#include "shell/custom_naming.h"

ChannelContext_t g_channelContext = {0, 0, 0};

namespace {
const char *const kQuantityNames[kHwChannels] = {"UL1", "UL2", "UL3", "UMP", "IL1", "IL2", "IL3", "IMP"};
const char kSensorsHeading[] = "Sensoren";
const char kOnlineHeading[] = "Online";
const char kOff[] = "OFF";
const char kSensorsFile[] = "sensors.dat";
// First control of each block of eight on the analog page ("hwdef.uir" panel 1).
enum { kQuantityFirst = 2, kQuantityTextFirst = 10, kSensorFirst = 18, kScaleFirst = 26, kCouplingFirst = 34 };

// One buffer serves all rows, since each left click on a sensor list overwrites it before that
// list commits.
char g_rangeBefore[kSensorWordSize] = "";

// Words hold at most 19 characters, so comparing 20 includes the terminator and "Zweimessgrosse"
// does not match "Zweimessgrosse2W".
bool is_heading(const char *word) {
  for (const char *heading : kSensorHeadings)
    if (std::strncmp(word, heading, kSensorWordSize) == 0) return true;
  return false;
}

int third_current_set() {
  int set = 0;
  // Without a main panel the box counts as clear.
  if (g_channelContext.mainPanel > 0) GetCtrlVal(g_channelContext.mainPanel, g_channelContext.thirdCurrentBox, &set);
  return set;
}

// System 2 with the box set dims channels 3 and 7, with the box clear only channel 3. Channel 0, a
// control outside the rows, matches no case.
bool row_dimmed(int channel) {
  int system = g_channelContext.system;
  bool third = third_current_set() != 0;
  return (system == 2 && (channel == 3 || (channel == 7 && third))) ||
         (system == 4 && (channel == 2 || (channel == 6 && third))) || (system == 0 && channel == 7 && third);
}

// A sensor whose name starts with "IAC" forces the switch to 0 and locks it; any other sensor
// unlocks it and leaves its value alone.
void set_coupling_rule(int page, int coupling, const char *sensor) {
  if (std::strncmp(sensor, "IAC", 3) == 0) {
    SetCtrlVal(page, coupling, 0);
    SetCtrlAttribute(page, coupling, ATTR_DIMMED, 1);
  } else {
    SetCtrlAttribute(page, coupling, ATTR_DIMMED, 0);
  }
}

int device_type() {
  int type = 1;
  get_int("DeviceType", 1, &type);
  return type;
}
}  // namespace

// The first five entries are indexed by the measuring system in ChannelSensors_Fill, so their
// order matters. The literals are split before the "e" because it would otherwise be read as
// another hex digit of \xdf.
const char *const kSensorHeadings[7] = {"Messgr\xf6\xdf" "e", "Zweimessgrosse", "Messgr\xf6\xdf" "e2W", "Zweimessgrosse2W",
                                        "2WattMeterMethode", "Sensoren", "Online"};

ChannelRow_t ChannelRow(int channel) {
  // The blocks are parallel, so channel 3 gives the controls 4, 12, 20, 28 and 36.
  int k = channel - 1;
  return {kQuantityFirst + k, kQuantityTextFirst + k, kSensorFirst + k, kScaleFirst + k, kCouplingFirst + k};
}

int ChannelOfControl(int control) {
  for (int channel = 1; channel <= kHwChannels; channel++) {
    ChannelRow_t r = ChannelRow(channel);
    if (control == r.quantity || control == r.quantityText || control == r.sensor || control == r.scale ||
        control == r.coupling)
      return channel;
  }
  return 0;
}

int convertsystem(const char *name) {
  for (int k = 0; k < kHwChannels; k++)
    if (std::strcmp(name, kQuantityNames[k]) == 0) return k + 1;
  return -1;
}

int convertback(int number, char *name) {
  // The longest result takes four bytes with its terminator, which the caller's buffer must hold.
  std::strcpy(name, number >= 1 && number <= kHwChannels ? kQuantityNames[number - 1] : " ");
  return 1;
}

int getctrlValue(int panel, int control, char *text) {
  int count = 0, index = -1, value = 0;
  GetNumListItems(panel, control, &count);
  GetCtrlIndex(panel, control, &index);
  text[0] = '\0';
  // An empty list or no selection returns 0, with the text already emptied.
  if (count <= 0 || index < 0) return 0;
  GetLabelFromIndex(panel, control, index, text);
  GetCtrlVal(panel, control, &value);
  return value;
}

void ChannelSensors_ShowFactor(int page, int control, double factor) {
  NumericControl_SetValueAndFormat(page, control, factor, 1e6, 1, 6, 5, VAL_FLOATING_PT_FORMAT, VAL_SCIENTIFIC_FORMAT);
}

int ControlsAktualisieren(int page, int quantity, int quantityText, int sensor, int scale, int coupling,
                          const char *setting) {
  int channel = ChannelOfControl(quantity);
  int dim = row_dimmed(channel) ? 1 : 0;
  for (int control : {sensor, scale, coupling}) SetCtrlAttribute(page, control, ATTR_DIMMED, dim);
  char words[3][kSettingTextSize] = {"", "", ""};
  // Splits the setting into quantity name, sensor and factor. The width 99 leaves room for the
  // terminator, and missing words stay empty.
  std::sscanf(setting, "%99s %99s %99s", words[0], words[1], words[2]);
  set_coupling_rule(page, coupling, words[1]);
  int number = convertsystem(words[0]);
  int index = -1;
  // A quantity that the list does not offer keeps the current selection, as does an unknown sensor
  // below.
  if (number > 0 && GetIndexFromValue(page, quantity, &index, number) == 0 && index >= 0)
    SetCtrlIndex(page, quantity, index);
  char label[kSettingTextSize] = "";
  // Read back after the selection, so the text field shows the label really chosen.
  getctrlValue(page, quantity, label);
  SetCtrlVal(page, quantityText, label);
  index = -1;
  if (GetIndexFromValue(page, sensor, &index, words[1]) == 0 && index >= 0) SetCtrlIndex(page, sensor, index);
  // A missing factor word shows 1, the neutral factor.
  char *end = nullptr;
  double factor = std::strtod(words[2], &end);
  if (end == words[2]) factor = 1.0;
  ChannelSensors_ShowFactor(page, scale, factor);
  return 0;
}

int ControlsWerteEinlesen(int page, int quantity, int sensor, int scale, char *text) {
  char label[kSettingTextSize] = "", name[8] = "", type[kSettingTextSize] = "";
  int count = 0;
  GetNumListItems(page, quantity, &count);
  // An empty quantity list passes 0, which convertback turns into a blank name.
  convertback(count > 0 ? getctrlValue(page, quantity, label) : 0, name);
  GetNumListItems(page, sensor, &count);
  if (count > 0) GetCtrlVal(page, sensor, type);
  double factor = 0;
  GetCtrlVal(page, scale, &factor);
  // The factor is written with six decimals, so 2.5 becomes "2.500000" and finer digits are
  // rounded away.
  std::snprintf(text, kSettingTextSize, "%s %s %f", name, type, factor);
  return 0;
}

int ChannelSensors_ReadWords(const char *path, char words[kSensorFileWords][kSensorWordSize]) {
  FILE *file = std::fopen(path, "rb");
  if (!file) return -1;
  int count = 0, c = 0;
  std::string word;
  // Bytes, not characters: the headings are compared in the file's own encoding.
  while (count < kSensorFileWords) {
    c = std::fgetc(file);
    // A NUL separates too: a word holding one would end early and read as empty.
    bool space = c == EOF || c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    if (!space) {
      // Characters past the 19th are dropped while the word goes on, so an overlong word is cut,
      // not split in two.
      if (word.size() < kSensorWordSize - 1) word += static_cast<char>(c);
      continue;
    }
    if (!word.empty()) {
      std::snprintf(words[count++], kSensorWordSize, "%s", word.c_str());
      word.clear();
    }
    // Tested after the word is stored, so a last word without a trailing separator still counts.
    if (c == EOF) break;
  }
  std::fclose(file);
  return count;
}

// The section entries point into words, which must outlive them. For "Sensoren", "A", "B",
// "Online" the heading "Sensoren" yields two entries; a heading that is not found yields none,
// because start then equals count.
int ChannelSensors_Section(char words[kSensorFileWords][kSensorWordSize], int count, const char *heading,
                           const char *section[kSensorFileWords]) {
  int start = 0;
  while (start < count && std::strncmp(words[start], heading, kSensorWordSize) != 0) start++;
  int n = 0;
  for (int k = start + 1; k < count && !is_heading(words[k]); k++) section[n++] = words[k];
  return n;
}

int ChannelSensors_Fill(int page, int system) {
  char dir[MAX_PATHNAME_LEN] = "", path[MAX_PATHNAME_LEN + 20];
  GetProjectDir(dir);
  std::snprintf(path, sizeof path, "%s/%s", dir, kSensorsFile);
  static char words[kSensorFileWords][kSensorWordSize];
  // Reading comes before any list is cleared, so a failed open leaves the page as it was.
  int count = ChannelSensors_ReadWords(path, words);
  if (count < 0) return -1;
  const char *quantities[kSensorFileWords], *sensors[kSensorFileWords];
  // A system outside 0 to 4 has no heading and gets empty quantity lists.
  int nq = system >= 0 && system <= 4 ? ChannelSensors_Section(words, count, kSensorHeadings[system], quantities) : 0;
  int ns = ChannelSensors_Section(words, count, kSensorsHeading, sensors);
  (void)kOnlineHeading;
  int type = device_type();
  for (int channel = 1; channel <= kHwChannels; channel++) {
    ChannelRow_t r = ChannelRow(channel);
    ClearListCtrl(page, r.quantity);
    ClearListCtrl(page, r.sensor);
    for (int k = 0; k < nq; k++) {
      char label[kSensorWordSize];
      std::snprintf(label, sizeof label, "%s", quantities[k]);
      // The value is the entry's position in its section, while ControlsAktualisieren searches for
      // the number from convertsystem, so the order of names in the file decides which entry is
      // found.
      InsertListItem(page, r.quantity, -1, KanalBezeichnung(label), k + 1);
    }
    for (int k = 0; k < ns; k++) {
      // A switched-off channel exists only on the second generation, never for channel 1.
      if (std::strcmp(sensors[k], kOff) == 0 && (type != 4 || channel == 1)) continue;
      // The sensor's text is also its value, which lets a setting select it by name.
      InsertListItem(page, r.sensor, -1, sensors[k], sensors[k]);
    }
  }
  // Bit 0 belongs to channel 1, so a mask of 5 switches on channels 1 and 3. If get_int stores
  // nothing, all switches go off.
  int mask = 0;
  get_int("DCcoupling", 1, &mask);
  for (int channel = 1; channel <= kHwChannels; channel++)
    SetCtrlVal(page, ChannelRow(channel).coupling, (mask >> (channel - 1)) & 1);
  return 0;
}

int ChannelSensors_CouplingMask(int page) {
  int mask = 0;
  // Running downwards puts channel 1 in the lowest bit: with channels 1 and 3 on, the mask grows
  // 1, 2, 5 over channels 3, 2, 1, matching the bits that ChannelSensors_Fill reads.
  for (int channel = kHwChannels; channel >= 1; channel--) {
    int on = 0;
    GetCtrlVal(page, ChannelRow(channel).coupling, &on);
    mask = (mask << 1) + (on ? 1 : 0);
  }
  return mask;
}

int HwSetting_Range(int panel, int control, int event, void *, int, int) {
  if (event == EVENT_LEFT_CLICK) {
    char value[kSettingTextSize] = "";
    GetCtrlVal(panel, control, value);
    std::snprintf(g_rangeBefore, sizeof g_rangeBefore, "%s", value);
    return 0;
  }
  if (event != EVENT_COMMIT) return 0;
  int channel = ChannelOfControl(control);
  char value[kSettingTextSize] = "";
  GetCtrlVal(panel, control, value);
  // Channel 1 may not be switched off, so the choice remembered at the click is selected again if
  // the list still has it.
  if (channel == 1 && std::strstr(value, kOff)) {
    int index = -1;
    if (GetIndexFromValue(panel, control, &index, g_rangeBefore) == 0 && index >= 0) SetCtrlIndex(panel, control, index);
  }
  if (channel > 0) set_coupling_rule(panel, ChannelRow(channel).coupling, value);
  return 0;
}

int set_new_scale(int panel, int control, int event, void *, int eventData1, int) {
  // Enter is replaced by a Tab keystroke, which moves the focus on to the next control.
  if (event == EVENT_KEYPRESS && eventData1 == VAL_ENTER_VKEY) {
    FakeKeystroke(VAL_TAB_VKEY);
    return -1;
  }
  if (event != EVENT_COMMIT) return 0;
  double factor = 0;
  GetCtrlVal(panel, control, &factor);
  // Zero is replaced by the neutral factor, and the field is rewritten on each commit so its
  // format follows the new value.
  if (factor == 0) factor = 1;
  ChannelSensors_ShowFactor(panel, control, factor);
  return 0;
}

// Nothing happens on a switch change; ChannelSensors_CouplingMask reads the switches when the mask
// is wanted.
int HwSetting_ACDC(int, int, int, void *, int, int) { return 0; }

void ChannelSensors_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(HwSetting_Range), CVI_CTRL_CALLBACK(set_new_scale),
                                           CVI_CTRL_CALLBACK(HwSetting_ACDC)};
  // The count must match the number of table entries.
  cvi_register_callbacks(table, 3);
}
