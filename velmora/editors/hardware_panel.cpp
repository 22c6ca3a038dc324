/*
 * Lets the user pick the measuring system, the sensors of the channels and two computing options,
 * and keeps the choices in the settings. Hardware_Panel_Proc(0) loads a main panel with an analog
 * and a digital page and fills them; a new choice in the system list runs it again with 1, so the
 * rows fit the new system. HwSetting_OK has Hardware_Panel_Close_Proc read the controls and store
 * them, while HwSetting_Cancel just discards the panel. The panel handles are file-wide, so there
 * is one dialog at a time. The system must be settled before the sensor choices are filled, and
 * the stored texts read before the rows are applied.
 */
#include "hardware_panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "channel_sensors.h"
#include "cvi_bitmap.h"
#include "cvi_callbacks.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "digital_inputs.h"
#include "evaluation/scale_relation.h"
#include "instrument_type.h"
#include "shell/custom_strings.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "shell/shell_standins.h"

namespace {
const char kPanelFile[] = "hwdef.uir";
const int kWhite = 0xFFFFFF;
const int kSystems = 5;
// Order of the systems in the drop-down list, with 3 shown ahead of 2. Position and system number
// therefore differ, and code must go by the item value: system 3 sits at index 2.
const int kListOrder[kSystems] = {0, 1, 3, 2, 4};

int g_main = 0, g_analog = 0, g_digital = 0;
// Working copies of the dialog's choices. A system picked in the list is held here and reaches the
// settings with OK.
int m_MesSystemSelected = 0, verkettet = 0, g_thirdCurrent = 0, g_deviceType = 1;
// Set by an arrow key in the system list, so that the event following the key does not close the
// list.
int g_listSkip = 0;
bool g_sensorsRead = false;  // false: the rows show the stored texts, OK keeps them
// Setting text of each channel, at index channel - 1: channel 1 is entry 0 and belongs to the key
// "CHSensortype1".
char CHSensortype[kHwChannels][kSettingTextSize];
int g_checkBmp = 0, g_xBmp = 0;

// A failed read gives 0, so a missing key cannot be told from a stored 0.
int int_key(const char *key) {
  int value = 0;
  if (get_int(key, 1, &value) != 0) value = 0;
  return value;
}

void set_label(int panel, int control, float message) { SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, LRST(message)); }

int attr(int panel, int control, int attribute) {
  int v = 0;
  GetCtrlAttribute(panel, control, attribute, &v);
  return v;
}

// Forces the value and paints both states in the panel's background colour, so the box looks
// inactive. The control itself is not dimmed; the clicks are held off by HwSetting_Verkettet and
// HwSetting_Comp3rd.
void lock_box(int control, int value) {
  int background = 0;
  GetPanelAttribute(g_main, ATTR_BACKCOLOR, &background);
  SetCtrlVal(g_main, control, value);
  SetCtrlAttribute(g_main, control, ATTR_ON_COLOR, background);
  SetCtrlAttribute(g_main, control, ATTR_OFF_COLOR, background);
}

void free_box(int control) {
  SetCtrlAttribute(g_main, control, ATTR_ON_COLOR, kWhite);
  SetCtrlAttribute(g_main, control, ATTR_OFF_COLOR, kWhite);
}

// Systems in which the box is held at 1; in 0 and 1 the user decides.
bool line_to_line_locked(int system) { return system == 2 || system == 3 || system == 4; }
// Systems in which the box is held at 0.
bool third_current_locked(int system) { return system == 1 || system == 3; }

// Takes a channel counted from 1 and needs CHSensortype filled by read_settings first.
void apply_row(int channel) {
  ChannelRow_t r = ChannelRow(channel);
  if (g_sensorsRead) {
    ControlsAktualisieren(g_analog, r.quantity, r.quantityText, r.sensor, r.scale, r.coupling, CHSensortype[channel - 1]);
    return;
  }
  // Without the choices the row shows what is stored and cannot be edited.
  SetCtrlVal(g_analog, r.quantityText, CHSensortype[channel - 1]);
  for (int control : {r.quantity, r.sensor, r.scale, r.coupling}) SetCtrlAttribute(g_analog, control, ATTR_DIMMED, 1);
  char word[kSettingTextSize] = "", type[kSettingTextSize] = "";
  double factor = 1;
  // The factor is the third word of the text: "A B 10" gives 10, while "A B" gives 1. The width of
  // 99 needs buffers of at least 100 bytes, so kSettingTextSize must not go below that.
  if (std::sscanf(CHSensortype[channel - 1], "%99s %99s %lf", word, type, &factor) < 3) factor = 1;
  ChannelSensors_ShowFactor(g_analog, r.scale, factor);
}

void read_factors(double factors[kHwChannels]) {
  for (int channel = 1; channel <= kHwChannels; channel++) {
    // Stands as a neutral factor if the control delivers no value.
    factors[channel - 1] = 1;
    GetCtrlVal(g_analog, ChannelRow(channel).scale, &factors[channel - 1]);
  }
}

// Makes the list look like the opened part of kHwSystem: same left edge and width, starting right
// below it. With top 40 and height 20 the list begins at 60. It stays hidden until
// HwSetting_MessSystem_Select shows it.
void fill_system_list() {
  int top = 0, left = 0, height = 0, width = 0;
  GetCtrlBoundingRect(g_main, kHwSystem, &top, &left, &height, &width);
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_TOP, top);
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_LEFT, left);
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_WIDTH, width);
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_HEIGHT, height);
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_ZPLANE_POSITION, 0);
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_VISIBLE, 0);
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_TOP, top + height);
  ClearListCtrl(g_main, kHwSystemList);
  for (int system : kListOrder) {
    if (system == 2 && g_deviceType == kInstrumentSecondGeneration) continue;
    // The system number is stored as the item's value, so lookups stay right when system 2 is left
    // out. The number also picks the text: system 3 takes message 33.007.
    InsertListItem(g_main, kHwSystemList, -1, LRST(33.004f + 0.001f * system), system);
  }
  int count = 0;
  GetNumListItems(g_main, kHwSystemList, &count);
  // The list is as tall as its entries: five lines, or four when system 2 was skipped.
  SetCtrlAttribute(g_main, kHwSystemList, ATTR_VISIBLE_LINES, count);
}

// kHwSystem holds a single item, the current system, and the real choice happens in kHwSystemList.
// That list must be filled before, because the label is fetched from it; a system not found there
// leaves the label empty.
void show_system() {
  int index = -1;
  GetIndexFromValue(g_main, kHwSystemList, &index, m_MesSystemSelected);
  if (index >= 0) SetCtrlIndex(g_main, kHwSystemList, index);
  char label[200] = "";
  if (index >= 0) GetLabelFromIndex(g_main, kHwSystemList, index, label);
  ClearListCtrl(g_main, kHwSystem);
  InsertListItem(g_main, kHwSystem, -1, label, m_MesSystemSelected);
  SetCtrlIndex(g_main, kHwSystem, 0);
  // Set here so that both callers have the context in place before they call ChannelSensors_Fill
  // and apply the rows.
  g_channelContext = {g_main, kHwThirdCurrent, m_MesSystemSelected};
}

void set_texts() {
  SetPanelAttribute(g_main, ATTR_TITLE, LRST(33.011f));
  // The eleven texts lie on consecutive control numbers and message numbers: k = 10 puts message
  // 33.022 into control 52.
  for (int k = 0; k < 11; k++)
    SetCtrlVal(g_analog, kHwAnalogTextFirst + k, LRST(33.012f + 0.001f * k));
  set_label(g_main, kHwOK, 33.023f);
  set_label(g_main, kHwCancel, 33.024f);
  for (int channel = 1; channel <= kHwChannels; channel++) {
    int coupling = ChannelRow(channel).coupling;
    SetCtrlAttribute(g_analog, coupling, ATTR_ON_TEXT, LRST(33.029f));
    SetCtrlAttribute(g_analog, coupling, ATTR_OFF_TEXT, LRST(33.028f));
  }
  char label[500];
  // Copied first because Replace changes the text in place. The message carries its line break as
  // a backslash and an n, which become a real break for the label.
  std::snprintf(label, sizeof label, "%s", LRST(33.025f));
  Replace(label, "\\n", "\r\n");
  SetCtrlAttribute(g_main, kHwLineToLine, ATTR_LABEL_TEXT, label);
}

// Shows the stored values, then lets a locked system override them on screen. The variables still
// hold the stored values at that point; the forced ones are picked up from the controls when OK is
// handled.
void read_boxes() {
  verkettet = int_key("FLICKER_HARM_VERKETTET");
  SetCtrlVal(g_main, kHwLineToLine, verkettet);
  if (line_to_line_locked(m_MesSystemSelected))
    lock_box(kHwLineToLine, 1);
  else
    free_box(kHwLineToLine);
  g_thirdCurrent = int_key("Compute3rdCurrent");
  SetCtrlVal(g_main, kHwThirdCurrent, g_thirdCurrent);
  if (third_current_locked(m_MesSystemSelected))
    lock_box(kHwThirdCurrent, 0);
  else
    free_box(kHwThirdCurrent);
  bool first = m_MesSystemSelected == 0 || m_MesSystemSelected == 2;
  set_label(g_main, kHwThirdCurrent, first ? 33.026f : 33.027f);
}

// Runs on a rebuild as well, so row edits not yet stored give way to the stored texts when the
// system changes. A key that cannot be read leaves an empty text.
void read_settings() {
  for (int channel = 1; channel <= kHwChannels; channel++) {
    char key[20], *text = CHSensortype[channel - 1];
    std::snprintf(key, sizeof key, "CHSensortype%d", channel);
    if (get_string(key, 1, text, kSettingTextSize) != 0) text[0] = '\0';
    Replace(text, "---", "AUTO");
  }
}

// Hands out the three handles only after all panels are loaded, so a failure leaves the earlier
// handles as they were and returns the negative load result.
int load_pages() {
  int main = MyLoadPanel(0, kPanelFile, kHwMainPanel, 0);
  if (main < 0) return main;
  int analog = LoadPanel(main, kPanelFile, kHwAnalogPanel);
  // When the analog page failed, its error code is carried along and the digital page is not
  // tried.
  int digital = analog < 0 ? analog : LoadPanel(main, kPanelFile, kHwDigitalPanel);
  if (analog < 0 || digital < 0) {
    MyDiscardPanel(main);
    return analog < 0 ? analog : digital;
  }
  g_main = main;
  g_analog = analog;
  g_digital = digital;
  return 0;
}

void caption_digital_table() {
  SetTableColumnAttribute(g_digital, kHwDigitalTable, kDigitalIconColumn, ATTR_LABEL_TEXT, LRST(33.001f));
  SetTableColumnAttribute(g_digital, kHwDigitalTable, kDigitalNameColumn, ATTR_LABEL_TEXT, LRST(33.002f));
}

void load_icon(const char *file, int *bitmap) {
  // Frees the bitmap of an earlier opening, which would otherwise stay allocated each time the
  // dialog opens.
  if (*bitmap > 0) DiscardBitmap(*bitmap);
  *bitmap = 0;
  GetBitmapFromFile(file, bitmap);
}
}  // namespace

void HardwarePanel_CaptionTabs(int main) {
  SetCtrlAttribute(main, kHwAnalogButton, ATTR_ON_TEXT, LRST(33.030f));
  SetCtrlAttribute(main, kHwAnalogButton, ATTR_OFF_TEXT, LRST(33.031f));
  SetCtrlAttribute(main, kHwDigitalButton, ATTR_ON_TEXT, LRST(33.032f));
  SetCtrlAttribute(main, kHwDigitalButton, ATTR_OFF_TEXT, LRST(33.033f));
}

void HardwarePanel_CaptionDialog(int main, int analog, int digital) {
  // The helpers work on the file-wide handles, so they are pointed at the given panels first.
  // Neither the stored system nor the device type is read here: the values held at the time of the
  // call are used.
  g_main = main;
  g_analog = analog;
  g_digital = digital;
  HardwarePanel_CaptionTabs(main);
  DigitalInputs_Fill(digital, kHwDigitalTable, 0, 0);
  caption_digital_table();
  set_label(main, kHwSystem, 33.003f);
  fill_system_list();
  show_system();
  g_sensorsRead = ChannelSensors_Fill(analog, m_MesSystemSelected) == 0;
  set_texts();
  read_boxes();
  read_settings();
  for (int channel = 1; channel <= kHwChannels; channel++) apply_row(channel);
  // Each call also places and sizes its page, so both are switched once; the last call decides
  // that the analog page ends in front.
  HwSetting_SwitchTabPanels(main, kHwDigitalButton);
  HwSetting_SwitchTabPanels(main, kHwAnalogButton);
}

int HardwarePanel_Handle(void) { return g_main; }
int HardwarePanel_AnalogPage(void) { return g_analog; }
int HardwarePanel_DigitalPage(void) { return g_digital; }

int Hardware_Panel_Proc(int rebuild) {
  g_deviceType = Property_GetCorvanTypeForSettings();
  if (!rebuild) {
    if (int open = PanelCollection_ExistPanel("HWSETTING")) {
      SetActivePanel(open);
      return -1;
    }
    load_icon("check.ico", &g_checkBmp);
    load_icon("x.ico", &g_xBmp);
    if (int failed = load_pages()) return failed;
    HardwarePanel_CaptionTabs(g_main);
    for (int channel = 1; channel <= kHwChannels; channel++) {
      ChannelRow_t r = ChannelRow(channel);
      int top = 0, left = 0, height = 0, width = 0;
      // The text control is laid exactly over the quantity control and brought to the front, so
      // either can stand in the same place of the row.
      GetCtrlBoundingRect(g_analog, r.quantity, &top, &left, &height, &width);
      SetCtrlAttribute(g_analog, r.quantityText, ATTR_TOP, top);
      SetCtrlAttribute(g_analog, r.quantityText, ATTR_LEFT, left);
      SetCtrlAttribute(g_analog, r.quantityText, ATTR_WIDTH, width);
      SetCtrlAttribute(g_analog, r.quantityText, ATTR_HEIGHT, height);
      SetCtrlAttribute(g_analog, r.quantityText, ATTR_ZPLANE_POSITION, 0);
    }
    DigitalInputs_Fill(g_digital, kHwDigitalTable, g_checkBmp, g_xBmp);
    caption_digital_table();
    set_label(g_main, kHwSystem, 33.003f);
    fill_system_list();
    m_MesSystemSelected = int_key("Messystem");
    // A stored value outside 0 to 4 falls back to system 0.
    if (m_MesSystemSelected < 0 || m_MesSystemSelected > 4) m_MesSystemSelected = 0;
    // System 2 is not in the list of this device type, so a stored 2 is turned into 4, which the
    // list does contain.
    if (g_deviceType == kInstrumentSecondGeneration && m_MesSystemSelected == 2) m_MesSystemSelected = 4;
  }
  show_system();
  g_sensorsRead = ChannelSensors_Fill(g_analog, m_MesSystemSelected) == 0;
  if (!g_sensorsRead) {
    char title[kMessageResultSize];
    std::snprintf(title, sizeof title, "%s", LRST(33.010f));  // both texts share the lookup's buffer
    MessagePopup(title, LRST(33.009f));
  }
  set_texts();
  if (!rebuild) {
    for (int channel = 1; channel <= kHwChannels; channel++)
      SetCtrlAttribute(g_analog, ChannelRow(channel).quantity, ATTR_DIMMED, 0);
    SetCtrlAttribute(g_main, kHwSystem, ATTR_DIMMED, 0);
    SetCtrlAttribute(g_main, kHwOK, ATTR_DIMMED, 0);
    // Closing the window by its title bar commits Cancel, so nothing is stored that way.
    SetPanelAttribute(g_main, ATTR_CLOSE_CTRL, kHwCancel);
  }
  read_boxes();
  read_settings();
  for (int channel = 1; channel <= kHwChannels; channel++) apply_row(channel);
  if (!rebuild) {
    HwSetting_SwitchTabPanels(g_main, kHwDigitalButton);
    HwSetting_SwitchTabPanels(g_main, kHwAnalogButton);
  }
  SetCtrlAttribute(g_main, kHwDigitalButton, ATTR_DIMMED, g_deviceType == kInstrumentSecondGeneration ? 1 : 0);
  if (!rebuild) MyDisplayPanel(g_main, 0, 0, 0);
  double factors[kHwChannels];
  // Read after the rows were applied, so these are the factors now shown.
  read_factors(factors);
  // While scale_flag is 0 the relation is set with 0 and the flag raised; from then on, rebuilds
  // included, 1 is passed.
  if (scale_flag == 0) {
    scale_flag = 1;
    set_new_scale_relation(factors, 0);
  } else {
    set_new_scale_relation(factors, 1);
  }
  return 0;
}

// Reads its values from the controls, so the panels must still be loaded when it is called.
int Hardware_Panel_Close_Proc(void) {
  double factors[kHwChannels];
  read_factors(factors);
  set_new_scale_relation(factors, 1);
  GetCtrlVal(g_main, kHwLineToLine, &verkettet);
  // Compared with the setting because the variable has just been overwritten from the box. The
  // voltage is converted only on a real change; otherwise each OK would scale it again.
  int stored = int_key("FLICKER_HARM_VERKETTET");
  if (stored != verkettet) {
    float voltage = 0;
    if (get_float("nominalVoltage", 1, &voltage) != 0) voltage = 0;
    double root3 = std::sqrt(3.0);
    // Switching on turns 230 into about 398.4; switching off turns 400 into about 230.9.
    voltage = static_cast<float>(verkettet ? voltage * root3 : voltage / root3);
    put_float("nominalVoltage", 1, &voltage);
  }
  put_int("FLICKER_HARM_VERKETTET", 1, &verkettet);
  GetCtrlVal(g_main, kHwThirdCurrent, &g_thirdCurrent);
  put_int("Compute3rdCurrent", 1, &g_thirdCurrent);
  DigitalInputs_Store(g_digital);
  messystemflag = m_MesSystemSelected;
  put_int("Messystem", 1, &m_MesSystemSelected);
  // Without "sensors.dat" the rows hold no choices: the stored setup stays.
  if (!g_sensorsRead) return 0;
  for (int channel = 1; channel <= kHwChannels; channel++) {
    ChannelRow_t r = ChannelRow(channel);
    char key[20];
    ControlsWerteEinlesen(g_analog, r.quantity, r.sensor, r.scale, CHSensortype[channel - 1]);
    std::snprintf(key, sizeof key, "CHSensortype%d", channel);
    put_string(key, 1, CHSensortype[channel - 1]);
  }
  int mask = ChannelSensors_CouplingMask(g_analog);
  put_int("DCcoupling", 1, &mask);
  return 0;
}

int HardWareSetting(int panel, int event, void *, int eventData1, int eventData2) {
  if (event == EVENT_DISCARD) {
    // Clearing the handle makes HardwarePanel_Handle return 0 once the dialog is gone.
    if (panel == g_main) g_main = 0;
    return 0;
  }
  if (panel != g_main) return 0;
  if (event == EVENT_LEFT_CLICK) {
    int top = 0, left = 0, height = 0, width = 0;
    GetCtrlBoundingRect(panel, kHwSystemList, &top, &left, &height, &width);
    // eventData1 is the vertical and eventData2 the horizontal mouse position. A click beside the
    // list is treated like a commit: the list closes and its highlighted system is taken over.
    bool inside = eventData1 >= top && eventData1 <= top + height && eventData2 >= left && eventData2 <= left + width;
    if (!inside) HwSetting_MessSystem_List(panel, kHwSystemList, EVENT_COMMIT, nullptr, 0, 0);
  } else if (event == EVENT_LOST_FOCUS) {
    // Passed on as a commit, since the list callback would take a plain lost focus as closing
    // without a choice.
    HwSetting_MessSystem_List(panel, kHwSystemList, EVENT_COMMIT, nullptr, 0, 0);
  }
  return 0;
}

int HwSetting_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The dialog is taken off the screen before the storing starts, but discarded only afterwards,
  // because the storing still reads its controls.
  HidePanel(panel);
  ProcessDrawEvents();
  Hardware_Panel_Close_Proc();
  MyDiscardPanel(panel);
  return 0;
}

int HwSetting_Cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

// Works as the arrow of a drop-down: a click opens the hidden list and gives it the focus, the
// next one closes it.
int HwSetting_MessSystem_Select(int panel, int, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  if (attr(panel, kHwSystemList, ATTR_VISIBLE)) {
    SetCtrlAttribute(panel, kHwSystemList, ATTR_VISIBLE, 0);
  } else {
    SetCtrlAttribute(panel, kHwSystemList, ATTR_VISIBLE, 1);
    SetActiveCtrl(panel, kHwSystemList);
  }
  return -1;
}

int HwSetting_MessSystem_List(int panel, int control, int event, void *, int eventData1, int) {
  if (event == EVENT_KEYPRESS) {
    if (eventData1 == VAL_UP_ARROW_VKEY || eventData1 == VAL_DOWN_ARROW_VKEY) g_listSkip = 1;
    return 0;
  }
  if (event != EVENT_COMMIT && event != EVENT_VAL_CHANGED && event != EVENT_LOST_FOCUS) return 0;
  // Moving through the list with the arrow keys also raises events. The one after the key is
  // passed over, so the list stays open; the flag is cleared below and the next event counts
  // again.
  if (!g_listSkip) {
    SetCtrlAttribute(panel, control, ATTR_VISIBLE, 0);
    if (event != EVENT_LOST_FOCUS) {
      int system = m_MesSystemSelected;
      GetCtrlVal(panel, control, &system);
      // The rebuild rereads the stored rows, so it runs only when the system really differs.
      if (system != m_MesSystemSelected) {
        m_MesSystemSelected = system;
        Hardware_Panel_Proc(1);
      }
    }
  }
  g_listSkip = 0;
  return 0;
}

int HwSetting_Verkettet(int, int, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  // Returning 1 swallows the click, so a locked box keeps its forced value.
  return line_to_line_locked(m_MesSystemSelected) ? 1 : 0;
}

int HwSetting_Comp3rd(int, int, int event, void *, int, int) {
  if (event == EVENT_LEFT_CLICK || event == EVENT_LEFT_DOUBLE_CLICK)
    return third_current_locked(m_MesSystemSelected) ? 1 : 0;
  if (event != EVENT_VAL_CHANGED) return 0;
  // The box affects row 6 in system 4 and row 7 in systems 0 and 2. The rows are applied from
  // CHSensortype, the texts last read, and not from what the controls show now.
  if (m_MesSystemSelected == 4) apply_row(6);
  if (m_MesSystemSelected == 0 || m_MesSystemSelected == 2) apply_row(7);
  return 0;
}

// A tab button at 0 is the one in front, at 1 the one behind, so both are raised before the chosen
// one is lowered.
int HwSetting_SwitchTabPanels(int panel, int pageButton) {
  int page = pageButton == kHwDigitalButton ? g_digital : g_analog;
  HidePanel(g_analog);
  HidePanel(g_digital);
  SetCtrlVal(panel, kHwAnalogButton, 1);
  SetCtrlVal(panel, kHwDigitalButton, 1);
  SetCtrlVal(panel, pageButton, 0);
  int top = 0, left = 0, height = 0, width = 0;
  GetCtrlBoundingRect(panel, kHwAnalogButton, &top, &left, &height, &width);
  SetPanelAttribute(page, ATTR_TOP, top + height);
  SetPanelAttribute(page, ATTR_LEFT, left);
  // The page spans four button widths and the frame stands out by 2 on every side: a button width
  // of 100 gives a page of 400 and a frame of 404.
  SetPanelAttribute(page, ATTR_WIDTH, 4 * width);
  int pageHeight = 0;
  GetPanelAttribute(page, ATTR_HEIGHT, &pageHeight);
  SetCtrlAttribute(panel, kHwFrame, ATTR_TOP, top + height - 2);
  SetCtrlAttribute(panel, kHwFrame, ATTR_LEFT, left - 2);
  SetCtrlAttribute(panel, kHwFrame, ATTR_HEIGHT, pageHeight + 4);
  SetCtrlAttribute(panel, kHwFrame, ATTR_WIDTH, 4 * width + 4);
  int bTop = 0, bLeft = 0, bHeight = 0, bWidth = 0;
  GetCtrlBoundingRect(panel, pageButton, &bTop, &bLeft, &bHeight, &bWidth);
  // The strip lies over the frame's upper edge below the chosen button and is 4 narrower than it,
  // so tab and page look joined.
  SetCtrlAttribute(panel, kHwStrip, ATTR_TOP, bTop + height - 2);
  SetCtrlAttribute(panel, kHwStrip, ATTR_LEFT, bLeft + 2);
  SetCtrlAttribute(panel, kHwStrip, ATTR_HEIGHT, bHeight);
  SetCtrlAttribute(panel, kHwStrip, ATTR_WIDTH, bWidth - 4);
  SetCtrlAttribute(panel, kHwStrip, ATTR_ZPLANE_POSITION, 0);
  DisplayPanel(page);
  int visible = 0;
  GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
  // While the dialog is being opened the main panel is not yet displayed, and activating a page is
  // left out.
  if (visible) SetActivePanel(page);
  return 0;
}

int HwSetting_Analog(int panel, int control, int event, void *, int, int) {
  // The clicked control's own number serves as the page choice, so both tab callbacks pass it
  // straight on.
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  HwSetting_SwitchTabPanels(panel, control);
  return -1;
}

int HwSetting_Digital(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  HwSetting_SwitchTabPanels(panel, control);
  return -1;
}

int HwSetting_Rahmen(int panel, int, int, void *, int, int) {
  SetActiveCtrl(panel, kHwOK);
  return -1;
}

// Forgets the handles without discarding panels, and leaves the device type and the two bitmaps as
// they are.
void HardwarePanel_ResetForTests(void) {
  g_main = g_analog = g_digital = 0;
  m_MesSystemSelected = verkettet = g_thirdCurrent = g_listSkip = 0;
  g_sensorsRead = false;
  std::memset(CHSensortype, 0, sizeof CHSensortype);
}

void HardwarePanel_RegisterCallbacks(void) {
  // A callback added to this dialog needs an entry here. The channel rows and digital inputs
  // register their own below, so one call covers the whole dialog.
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(HardWareSetting),          CVI_CTRL_CALLBACK(HwSetting_OK),
      CVI_CTRL_CALLBACK(HwSetting_Cancel),          CVI_CTRL_CALLBACK(HwSetting_MessSystem_Select),
      CVI_CTRL_CALLBACK(HwSetting_MessSystem_List), CVI_CTRL_CALLBACK(HwSetting_Verkettet),
      CVI_CTRL_CALLBACK(HwSetting_Comp3rd),         CVI_CTRL_CALLBACK(HwSetting_Analog),
      CVI_CTRL_CALLBACK(HwSetting_Digital),         CVI_CTRL_CALLBACK(HwSetting_Rahmen)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
  ChannelSensors_RegisterCallbacks();
  DigitalInputs_RegisterCallbacks();
}
