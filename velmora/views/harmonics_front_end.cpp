/*
 * Turns the buttons of the harmonics panel into an entry of the info buffer and draws that entry.
 * Quantity, RMS or maximum, relative or absolute and the selected order are combined into an entry
 * name; the entry found is kept in the global selection arrays. The diagram buttons later read
 * those arrays, prepare the data with Ober_actual and draw only if that succeeded. A quantity
 * therefore has to be selected before a diagram is drawn. The same callbacks serve evaluations 2
 * and 11, which differ in their registered preparation.
 */
#include "harmonics_front_end.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/harmonics_panel.h"
#include "evaluation/harmonics_prep.h"
#include "graph_prep_bars.h"
#include "graph_prep_series.h"
#include "graph_prep_ui.h"
#include "quantity_day_popup.h"
#include "quantity_front_end.h"
#include "shell/messages.h"
#include "shell/vlm695.h"

// Element 0 is the entry to draw, 1 the current entry and 2 the phase of a voltage-current
// diagram, 3 the code 6 for RMS or 5 for maximum. The selecting callbacks write it and the diagram
// callbacks read it.
uint16_t ober_selected_entry[4] = {0, 0, 0, 6};
// Element 0 is the entry with the values of all orders, which the bar spectrum needs even when a
// single component such as the fundamental is selected.
uint16_t ober_spectrum_entry[4] = {0, 0, 0, 0};
int16_t ober_day_selection[7] = {0, 0, 0, 0, 0, 0, 0};

namespace {
// Used by Ober_actual only; the two registered "prepare" routines call ob_prep directly.
HarmonicsPrepareFn g_prepare = ob_prep;
enum { kNameSize = 64, kRmsCode = 6, kMaxCode = 5 };
enum Role { kVoltage, kNeutralVoltage, kCurrent, kNeutralCurrent, kActive, kReactive, kPowerFactor, kNone };

struct QuantityButton {
  int control;
  Role role;
};
// The 14 quantity buttons; the voltage-current buttons are voltage ones.
const QuantityButton kButtons[] = {
    {kHarmVoltage, kVoltage},          {kHarmVoltage2, kVoltage},         {kHarmUiL1, kVoltage},
    {kHarmUiL2, kVoltage},             {kHarmUiL3, kVoltage},             {kHarmNeutralVoltage, kNeutralVoltage},
    {kHarmNeutralVoltage2, kNeutralVoltage}, {kHarmCurrent, kCurrent},    {kHarmCurrent2, kCurrent},
    {kHarmNeutralCurrent, kNeutralCurrent},  {kHarmNeutralCurrent2, kNeutralCurrent},
    {kHarmActive, kActive},            {kHarmReactive, kReactive},        {kHarmCosPhi, kPowerFactor}};
// Asked by get_controls_ober_on.
const int kAsked[] = {kHarmVoltage, kHarmVoltage2, kHarmCurrent, kHarmCurrent2, kHarmNeutralVoltage,
                      kHarmNeutralVoltage2, kHarmNeutralCurrent, kHarmNeutralCurrent2, kHarmActive, kHarmReactive};
// Dimmed and released together, depending on whether the buffer holds the named entry. The
// voltage-current buttons are not among them.
const int kEvalButtons[] = {kHarmLevelTime, kHarmSpectrum, kHarmProbability, kHarmDayPopup, kHarmDayBars};
// Has to equal the gap the harmonic selection table writes, since follow_order_text searches for
// exactly this run.
const char kOrderGap[] = "                                       ";  // 39 blanks

const char *prefix_of(Role role) {
  switch (role) {
    case kVoltage: return "U";
    case kNeutralVoltage: return "UN";
    case kCurrent: return "I";
    case kNeutralCurrent: return "IN";
    case kActive: return "P";
    case kReactive: return "Q";
    case kPowerFactor: return "CosPhi";
    default: return "";
  }
}

// A control that cannot be read counts as off.
bool on(int panel, int control) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  return value != 0;
}

void dim(int panel, int control, int dimmed) { SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed); }
void show(int panel, int control, int visible) { SetCtrlAttribute(panel, control, ATTR_VISIBLE, visible); }

// The first pressed button in the order of kButtons decides, kNone if none is pressed.
// set_controls_ober_off keeps it to one.
Role role_on(int panel) {
  for (const QuantityButton &b : kButtons)
    if (on(panel, b.control)) return b.role;
  return kNone;
}

int list_count(int panel) {
  int count = 0;
  GetNumListItems(panel, kHarmRelAbs, &count);
  return count;
}

// The index counts from 0, and an item the list does not have is left alone: index 2 needs at
// least three items.
void delete_item(int panel, int index) {
  if (list_count(panel) > index) DeleteListItem(panel, kHarmRelAbs, index, 1);
}

// A distortion item left selected for a quantity without distortion
// becomes the fundamental, shown in the order text.
void select_fundamental(int panel) {
  // The remembered value and the order text both become 1. The text keeps the label, gap and value
  // form, so a following find_d reads the same 1 back from it.
  HarmonicList_SetSelectedValue(1);
  char label[300] = "";
  int index = -1;
  // The list gives the label only while its popup is loaded and holds the value 1; otherwise the
  // message text stands in.
  if (g_ListBoxHandle > 0 && GetIndexFromValue(g_ListBoxHandle, 2, &index, 1) >= 0 && index >= 0)
    GetLabelFromIndex(g_ListBoxHandle, 2, index, label);
  else
    std::snprintf(label, sizeof label, "%s", LRST(4.119f));
  char text[400];
  std::snprintf(text, sizeof text, "%s%s%d", label, kOrderGap, 1);
  SetSelectedHarmonicText(panel, text);
}

// The component of the selected list item: "Values" for an order, else the
// special entry's part.
const char *component(bool *distortion, bool *dcOrFund) {
  int harmonic = 0, flag = 0;
  const int value = GetNoOfHarmonicFromListBox(&harmonic, &flag);
  *distortion = *dcOrFund = false;
  // A flag of -1 marks a special entry. Without it the value is an ordinary order, and all orders
  // share the one "Values" entry.
  if (flag != -1) return "Values";
  switch (value) {
    case 0: *dcOrFund = true; return "DCCOMP";
    case 1: *dcOrFund = true; return "FUND";
    case -1: *distortion = true; return "Dih";
    case -2: *distortion = true; return "Dcap";
    case -3: *distortion = true; return "Dind";
    case -4: *distortion = true; return "D";
    default: *dcOrFund = true; return "FUND";
  }
}

// The first entry from 1 on whose first word is the name.
int find_first_word(const InfoBuffer *buffer, const char *name) {
  // An empty name would match at every blank, so it is turned away together with a null buffer.
  if (!buffer || !*name) return -1;
  const size_t length = std::strlen(name);
  // Keeps the search inside the array even if the count is larger than it.
  const int count = buffer->entry_count < kInfoBufferEntries ? buffer->entry_count : kInfoBufferEntries;
  for (int e = 1; e < count; e++) {
    const char *text = buffer->entries[e].text;
    // The character after the match has to end the word: "URmsValues" finds "URmsValues" followed
    // by a blank, but not "URmsValues_REL".
    if (std::strncmp(text, name, length) == 0 && (text[length] == ' ' || text[length] == '\0')) return e;
  }
  return -1;
}

void select_names(int panel, int control, const InfoBuffer *buffer, char *name) {
  char values[kNameSize];
  // Comes first because it may switch the panel from maximum to RMS, and the code stored at the
  // end is read from these buttons.
  find_and_dimm_ober(panel, control, name, values, buffer);
  const int e = find_first_word(buffer, name);
  // A name the buffer does not hold leaves the earlier index standing.
  if (e >= 0) ober_selected_entry[0] = static_cast<uint16_t>(e);
  const int v = find_first_word(buffer, values);
  if (v >= 0) ober_spectrum_entry[0] = static_cast<uint16_t>(v);
  // The same rule as the name's infix: maximum only if it alone is pressed, RMS if both or neither
  // are.
  ober_selected_entry[3] = on(panel, kHarmMax) && !on(panel, kHarmRms) ? kMaxCode : kRmsCode;
}

// The power-factor scaling chosen with a power factor takes the user's
// option at the first diagram drawn.
void apply_scaling_option() {
  // The -1 comes from find_and_dimm_ober and means that the choice is still open. Other quantities
  // have 0 there and pass unchanged.
  if (g_CosPhiSkalierung == -1) g_CosPhiSkalierung = g_CosPhiScaleCompareFlag;
}

int actual_for_popup(InfoBuffer *buffer) { return Ober_actual(buffer); }
// Holds pointers to the global arrays, so the popup and the diagram buttons work on the same entry
// and the same days.
const QuantityDayPopup kPopup = {42.007f, ober_selected_entry, ober_day_selection, actual_for_popup};

// Declared ahead because its table names callbacks that are defined further down.
void bind_panel(int panel);

// The availability pass presses the voltage button first: that binds the
// rest.
int quantity(int panel, int control, int event, void *callbackData) {
  if (event != EVENT_COMMIT) return 0;
  bind_panel(panel);
  // The button has to be set before find_d, which takes the quantity from the pressed buttons and
  // not from the control passed to it.
  set_controls_ober_off(panel, control);
  return find_d(panel, control, event, callbackData, 0, 0);
}

// Selects the button and the entry of a fixed padded name.
int fixed_entry(int panel, int button, int event, void *callbackData, const char *name) {
  if (event != EVENT_COMMIT) return 0;
  // The button changes even if the entry is missing; the selected entry then stays as it was.
  set_controls_ober_off(panel, button);
  const int e = FindPaddedEntry(static_cast<const InfoBuffer *>(callbackData), name);
  if (e >= 0) ober_selected_entry[0] = static_cast<uint16_t>(e);
  return 0;
}

// The order text (label, 39 blanks, value) may have been written without
// the list, as the harmonic selection table does: its value is the order.
void follow_order_text(int panel) {
  char text[512] = "";
  GetSelectedHarmonicText(panel, text);
  // For "h05", a label, the 39 blanks and 5, the scan skips the blanks and yields 5. A text
  // without the gap or without a number leaves the remembered order unchanged.
  const char *gap = std::strstr(text, kOrderGap);
  int value = 0;
  if (gap && std::sscanf(gap, "%d", &value) == 1) HarmonicList_SetSelectedValue(value);
}

InfoBuffer *record_of(void *callbackData) { return static_cast<InfoBuffer *>(callbackData); }
}  // namespace

// Null puts the regular preparation back.
void HarmonicsFrontEnd_SetPreparation(HarmonicsPrepareFn prepare) { g_prepare = prepare ? prepare : ob_prep; }

// Brings the panel into line with the pressed quantity and builds the two entry names. Both name
// buffers need room for kNameSize characters. The restrictions of an earlier quantity are lifted
// first and those of the present one applied afterwards, so the result does not depend on what was
// pressed before.
int find_and_dimm_ober(int panel, int, char *name, char *valuesName, const InfoBuffer *buffer) {
  g_CosPhiSkalierung = 0;
  dim(panel, kHarmMax, 0);
  dim(panel, kHarmRelAbs, 0);
  show(panel, kHarmRelAbs, 1);

  const Role role = role_on(panel);
  if (role == kActive || role == kReactive || role == kPowerFactor) {
    // Harmonic powers are recorded as RMS values only.
    set_ober_max_off(panel, kHarmRms);
    dim(panel, kHarmMax, 1);
  }
  if (role == kPowerFactor) {
    // Leaves the scaling open until apply_scaling_option replaces it at a diagram over time or
    // days.
    g_CosPhiSkalierung = -1;
    show(panel, kHarmRelAbs, 0);
  }

  if (role == kVoltage || role == kCurrent) {
    ListBoxHarmonic_Zusatz(0, 0);
  } else {
    int harmonic = 0, flag = 0;
    const int value = GetNoOfHarmonicFromListBox(&harmonic, &flag);
    // Only the distortion entries -1 to -4 are replaced; the special entries 0 and 1 exist as
    // components for these quantities too.
    if (flag == -1 && value < 0) select_fundamental(panel);
  }

  // An earlier quantity may have shortened the list. It is refilled with the current value before
  // it is cut again, so going from a neutral quantity back to a voltage restores the items.
  if (list_count(panel) < 3) {
    int value = 0;
    GetCtrlVal(panel, kHarmRelAbs, &value);
    FillRelAbsListWithDate(panel, kHarmRelAbs, value);
  }
  // Item 2 stays for voltages only, and neutral quantities lose item 1 as well. The higher index
  // goes first, because deleting item 1 would move item 2 into its place.
  if (role != kVoltage) delete_item(panel, 2);
  if (role == kNeutralVoltage || role == kNeutralCurrent) delete_item(panel, 1);

  // RMS is also the choice when neither button is pressed.
  const bool rms = on(panel, kHarmRms) || !on(panel, kHarmMax);
  const char *infix = rms ? "Rms" : "Max";
  bool distortion = false, dcOrFund = false;
  const char *part = component(&distortion, &dcOrFund);
  if (distortion) {
    delete_item(panel, 2);
    show(panel, kHarmRelAbs, role == kPowerFactor ? 0 : 1);
  }
  // The list is hidden for these components and set to its first item, so that a relative choice
  // made earlier does not reach the suffix below.
  if (dcOrFund) {
    show(panel, kHarmRelAbs, 0);
    SetCtrlIndex(panel, kHarmRelAbs, 0);
  }
  int relative = 0;
  // Read only after the cuts and the reset above, since both can change the selected item.
  if (list_count(panel) > 0) GetCtrlVal(panel, kHarmRelAbs, &relative);
  const char *suffix = relative != 0 ? "_REL" : "";

  const char *prefix = prefix_of(role);
  // Power factor names have neither infix nor suffix, as in "CosPhiFUND".
  if (role == kPowerFactor) {
    std::snprintf(name, kNameSize, "CosPhi%s", part);
    std::snprintf(valuesName, kNameSize, "CosPhiValues");
  } else {
    // Voltage, RMS, an ordinary order and relative give "URmsValues_REL"; current, maximum and the
    // fundamental give "IMaxFUND" with "IMaxValues" as the values name. For an ordinary order both
    // names are equal.
    std::snprintf(name, kNameSize, "%s%s%s%s", prefix, infix, part, suffix);
    std::snprintf(valuesName, kNameSize, "%s%sValues%s", prefix, infix, suffix);
  }

  const bool named = GetInfoBufferFromEvaluationName(buffer, name) >= 0;
  const bool withValues = GetInfoBufferFromEvaluationName(buffer, valuesName) >= 0;
  // What the data hold decides; the power quantities keep the maximum dimmed.
  for (int c : kEvalButtons) dim(panel, c, named ? 0 : 1);
  // The spectrum draws the values entry and not the named one, so it needs both: a buffer with the
  // fundamental but no values keeps the other diagrams available.
  if (named && !withValues) dim(panel, kHarmSpectrum, 1);
  return 1;
}

// Clearing all buttons before setting one is what makes them exclusive, on which role_on relies.
void set_controls_ober_off(int panel, int control) {
  for (const QuantityButton &b : kButtons) SetCtrlVal(panel, b.control, 0);
  SetCtrlVal(panel, control, 1);
}

// The first pressed button in the order of kAsked. The result is also -1 while the power factor or
// a voltage-current button is the pressed one, as these are not asked.
int get_controls_ober_on(int panel) {
  for (int c : kAsked)
    if (on(panel, c)) return c;
  return -1;
}

// These callbacks share one body and stay separate because they are registered by name. What they
// select follows from the control passed in.
int OBER_Spannung(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_Spannung1(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_Spannung2(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_SpannungN(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_SpannungN1(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_SpannungN2(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_Strom(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_StromN(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_Leistung(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_BlindLeistung(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }
int OBER_CosPhi(int p, int c, int e, void *d, int, int) { return quantity(p, c, e, d); }

int find_d(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Before the names are built, because their component depends on the remembered order.
  follow_order_text(panel);
  char name[kNameSize];
  select_names(panel, control, record_of(callbackData), name);
  return 0;
}

int find_abs_rel(int panel, int control, int event, void *callbackData, int, int) {
  return find_d(panel, control, event, callbackData, 0, 0);
}

int find_max(int panel, int control, int event, void *callbackData, int eventData1, int) {
  if (event != EVENT_COMMIT) return 0;
  // The switch between RMS and maximum has to precede find_d, which takes the name's infix from
  // these two buttons.
  if (eventData1 == 0) set_ober_max_off(panel, control);
  return find_d(panel, control, event, callbackData, 0, 0);
}

// Selects both entries of a voltage-current diagram and its phase but draws nothing; ui does that
// afterwards. The order is the remembered one, as the order text is not read here.
int find_ui(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  set_controls_ober_off(panel, control);
  const InfoBuffer *buffer = record_of(callbackData);
  char name[kNameSize];
  select_names(panel, control, buffer, name);
  ober_selected_entry[2] = control == kHarmUiL1 ? 1 : control == kHarmUiL2 ? 2 : 3;
  // The current of the same quantity: "I" and the voltage name after its "U".
  char current[kNameSize + 1];
  // Replaces the leading letter: "URmsValues" becomes "IRmsValues" and "UMaxFUND" becomes
  // "IMaxFUND". The component and the relative suffix carry over, so both axes show the same kind
  // of value.
  std::snprintf(current, sizeof current, "I%s", name[0] ? name + 1 : "");
  const int e = find_first_word(buffer, current);
  if (e >= 0) ober_selected_entry[1] = static_cast<uint16_t>(e);
  return 0;
}

// These five select an entry by a fixed name, without regard to the order or the relative setting,
// and press the voltage or current button to match.
int rmsspg(int p, int, int e, void *d, int, int) { return fixed_entry(p, kHarmVoltage, e, d, "RmsValues"); }
int maxspg(int p, int, int e, void *d, int, int) { return fixed_entry(p, kHarmVoltage, e, d, "MaxValues"); }
int rms2spg(int p, int, int e, void *d, int, int) { return fixed_entry(p, kHarmCurrent, e, d, "IRmsValues"); }
int max2spg(int p, int, int e, void *d, int, int) { return fixed_entry(p, kHarmCurrent, e, d, "IMaxValues"); }
int harmrms(int p, int, int e, void *d, int, int) {
  return fixed_entry(p, kHarmVoltage, e, d, "HarmProbDenMatTvsrms");
}

// Prepares the buffer for the present file type and time span. The result is reduced to 0 or -1,
// so callers may compare with 0; a null buffer gives -1.
int Ober_actual(InfoBuffer *buffer) {
  if (!buffer) return -1;
  int interharmonics = 0;
  // Stays 0 for a buffer without a panel.
  if (buffer->eval_panel > 0) GetCtrlVal(buffer->eval_panel, kHarmInterharmonics, &interharmonics);
  double begin = 0, end = 0;
  compare_timepan(buffer, &begin, &end);
  const int result = g_prepare(buffer, getActualFileType(), begin, end, 0, interharmonics);
  // Also ends a wait cursor the caller had switched on, whether or not the preparation succeeded.
  SetWaitCursor(0);
  return result < 0 ? -1 : 0;
}

int OBER_Wahrscheinlichkeit(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = record_of(callbackData);
  // The probability diagram is drawn with scaling 0. Restoring the old value keeps a still open -1
  // for the next diagram over time.
  const int saved = g_CosPhiSkalierung;
  g_CosPhiSkalierung = 0;
  if (Ober_actual(buffer) == 0 && SelectedEntryDrawable(buffer, ober_selected_entry[0]))
    ShowPreparedGraph(gr_prepP(0, buffer, ober_selected_entry));
  g_CosPhiSkalierung = saved;
  return 0;
}

int OBER_PegelZeitDiagramm(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = record_of(callbackData);
  // Has to happen before the preparation, so that it and the diagram see the user's option instead
  // of -1.
  apply_scaling_option();
  if (Ober_actual(buffer) == 0 && SelectedEntryDrawable(buffer, ober_selected_entry[0]))
    ShowPreparedGraph(gr_prepXt(0, buffer, ober_selected_entry));
  return 0;
}

int OBER_BalkenSpektrum(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = record_of(callbackData);
  const int saved = g_CosPhiSkalierung;
  g_CosPhiSkalierung = 0;
  if (Ober_actual(buffer) == 0 && SelectedEntryDrawable(buffer, ober_spectrum_entry[0])) {
    // The entry comes from the spectrum selection, but RMS or maximum from the code in the other
    // array, which is the only one select_names writes it to.
    const bool maximum = ober_selected_entry[3] == kMaxCode;
    ShowPreparedGraph(maximum ? gr_prepMaxBar(0, buffer, ober_spectrum_entry)
                              : gr_prepRmsBar(0, buffer, ober_spectrum_entry));
  }
  g_CosPhiSkalierung = saved;
  return 0;
}

int OBER_BalkenTagesExtremWert(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = record_of(callbackData);
  apply_scaling_option();
  if (Ober_actual(buffer) >= 0 && SelectedEntryDrawable(buffer, ober_selected_entry[0]))
    ShowPreparedGraph(gr_prepDAYBar(0, buffer, ober_selected_entry));
  return 0;
}

int ui(InfoBuffer *buffer) {
  SetWaitCursor(1);
  // The order of the conditions matters: the entry is checked only after the preparation has
  // succeeded.
  if (Ober_actual(buffer) == 0 && SelectedEntryDrawable(buffer, ober_selected_entry[0]))
    ShowPreparedGraph(gr_prepUI(0, buffer, ober_selected_entry));
  SetWaitCursor(0);
  return 0;
}

int OBER_TagesExtremWert(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Settled before the popup opens, because the drawing is started later from its own callbacks.
  apply_scaling_option();
  QuantityDayPopup_Open(&kPopup, callbackData, oberday, ober_change_day);
  return 0;
}

int oberday(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) QuantityDayPopup_Ok(&kPopup, panel);
  return 0;
}

int ober_change_day(int panel, int control, int event, void *, int eventData1, int eventData2) {
  return QuantityDayPopup_Change(&kPopup, panel, control, event, eventData1, eventData2);
}

int shut_ober(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) close_panel(panel, record_of(callbackData));
  return 0;
}

namespace {
// Differs from the next routine only in the last argument, the interharmonics switch that
// Ober_actual reads from the panel.
int prepare_harmonics(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return ob_prep(buffer, kind, begin, end, mode, 0);
}
int prepare_interharmonics(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return ob_prep(buffer, kind, begin, end, mode, 1);
}
// Connects the panel's controls with their callbacks. The second current buttons share the
// callback of the first, while the second voltage buttons have their own.
const SetPanelBinding kPanel[] = {{kHarmVoltage, kHarmVoltage, OBER_Spannung},
                                  {kHarmVoltage2, kHarmVoltage2, OBER_Spannung1},
                                  {kHarmNeutralVoltage, kHarmNeutralVoltage, OBER_SpannungN},
                                  {kHarmNeutralVoltage2, kHarmNeutralVoltage2, OBER_SpannungN1},
                                  {kHarmCurrent, kHarmCurrent, OBER_Strom},
                                  {kHarmCurrent2, kHarmCurrent2, OBER_Strom},
                                  {kHarmNeutralCurrent, kHarmNeutralCurrent, OBER_StromN},
                                  {kHarmNeutralCurrent2, kHarmNeutralCurrent2, OBER_StromN},
                                  {kHarmActive, kHarmActive, OBER_Leistung},
                                  {kHarmReactive, kHarmReactive, OBER_BlindLeistung},
                                  {kHarmCosPhi, kHarmCosPhi, OBER_CosPhi},
                                  {kHarmUiL1, kHarmUiL1, find_ui},
                                  {kHarmUiL2, kHarmUiL2, find_ui},
                                  {kHarmUiL3, kHarmUiL3, find_ui},
                                  {kHarmRms, kHarmRms, find_max},
                                  {kHarmMax, kHarmMax, find_max},
                                  {kHarmRelAbs, kHarmRelAbs, find_abs_rel},
                                  {kHarmLevelTime, kHarmLevelTime, OBER_PegelZeitDiagramm},
                                  {kHarmSpectrum, kHarmSpectrum, OBER_BalkenSpektrum},
                                  {kHarmProbability, kHarmProbability, OBER_Wahrscheinlichkeit},
                                  {kHarmDayPopup, kHarmDayPopup, OBER_TagesExtremWert},
                                  {kHarmDayBars, kHarmDayBars, OBER_BalkenTagesExtremWert}};
void bind_panel(int panel) { BindSetPanel(panel, kPanel, static_cast<int>(sizeof kPanel / sizeof kPanel[0])); }

// Fits the list routine's signature; the third argument, a 1 from the selection table, has no
// effect.
int quantity_off(int panel, int control, int) {
  set_controls_ober_off(panel, control);
  return 0;
}
// Adapts ui, which takes only the buffer, to the callback signature and lets nothing but a commit
// through.
int ui_of_record(int, int, int event, void *callbackData, int, int) {
  return event == EVENT_COMMIT ? ui(record_of(callbackData)) : 0;
}
}  // namespace

void HarmonicsFrontEnd_Register(void) {
  static const CviCallbackEntry named[] = {
      CVI_CTRL_CALLBACK(OBER_Spannung),   CVI_CTRL_CALLBACK(OBER_Spannung1),
      CVI_CTRL_CALLBACK(OBER_Spannung2),  CVI_CTRL_CALLBACK(OBER_SpannungN),
      CVI_CTRL_CALLBACK(OBER_SpannungN1), CVI_CTRL_CALLBACK(OBER_SpannungN2),
      CVI_CTRL_CALLBACK(OBER_Strom),      CVI_CTRL_CALLBACK(OBER_StromN),
      CVI_CTRL_CALLBACK(OBER_Leistung),   CVI_CTRL_CALLBACK(OBER_BlindLeistung),
      CVI_CTRL_CALLBACK(OBER_CosPhi),     CVI_CTRL_CALLBACK(find_d),
      CVI_CTRL_CALLBACK(find_abs_rel),    CVI_CTRL_CALLBACK(find_max),
      CVI_CTRL_CALLBACK(find_ui),         CVI_CTRL_CALLBACK(rmsspg),
      CVI_CTRL_CALLBACK(maxspg),          CVI_CTRL_CALLBACK(rms2spg),
      CVI_CTRL_CALLBACK(max2spg),         CVI_CTRL_CALLBACK(harmrms),
      CVI_CTRL_CALLBACK(OBER_Wahrscheinlichkeit), CVI_CTRL_CALLBACK(OBER_PegelZeitDiagramm),
      CVI_CTRL_CALLBACK(OBER_BalkenSpektrum),     CVI_CTRL_CALLBACK(OBER_BalkenTagesExtremWert),
      CVI_CTRL_CALLBACK(OBER_TagesExtremWert),    CVI_CTRL_CALLBACK(oberday),
      CVI_CTRL_CALLBACK(ober_change_day),         CVI_CTRL_CALLBACK(shut_ober)};
  const int count = static_cast<int>(sizeof named / sizeof named[0]);
  // Registered twice for two ways of calling: by name here, and below as forwarding rows under an
  // evaluation number.
  cvi_register_callbacks(named, count);
  std::vector<EvalForwardRow> rows;
  // Each of the two evaluations gets the 28 callbacks and three further rows, 62 rows in all. A
  // callback added to the table above reaches both without another change.
  for (int evaluation : {2, 11}) {
    for (int i = 0; i < count; i++)
      rows.push_back({evaluation, named[i].name, named[i].ctrl, nullptr, nullptr, nullptr, nullptr, nullptr});
    // The harmonic selection table draws through these two.
    rows.push_back({evaluation, "set_controls_ober_off", nullptr, nullptr, nullptr, quantity_off, nullptr, nullptr});
    rows.push_back({evaluation, "ui", ui_of_record, nullptr, nullptr, nullptr, nullptr, nullptr});
    // The one row that differs: evaluation 2 prepares harmonics, 11 interharmonics.
    rows.push_back({evaluation, "prepare", nullptr, evaluation == 2 ? prepare_harmonics : prepare_interharmonics,
                    nullptr, nullptr, nullptr, nullptr});
  }
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
}
