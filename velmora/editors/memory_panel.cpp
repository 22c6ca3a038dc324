/*
 * Shows and edits the memory split of a measurement definition, driven by the table kMemoryRows,
 * which ties the definition keys of a collection to its controls. Opening loads the panel, sets
 * ranges and texts, then fills sizes and switches from the definition; a changed size recomputes
 * the capacity texts and the sum. Edits live in the controls alone until OK copies them to the
 * definition, and Cancel just discards the panel. The shared state is the handle m_MemoryPanel,
 * set on loading and cleared by the panel callback on discard.
 */
#include "memory_panel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "instrument_type.h"
#include "settings_print.h"
#include "shell/custom_time.h"
#include "shell/main_window.h"
#include "shell/messages.h"
#include "shell/panel_collection.h"
#include "trigger_fields.h"

// The place in this table is the index used by kWriteOrder and by the arrays in
// Memory_Panel_Close_Proc, so a row moved here changes the order of writing. The control numbers
// do not run evenly: the TD switch is 33, between 14 and 15.
const MemoryRow kMemoryRows[10] = {
    {"EN", "enMemory", "enMemoryManagement", 3, 14, 23, kMemEN, nullptr, nullptr},
    {"TD", "tdMemory", "tdMemoryManagement", 4, 33, 24, kMemTD, nullptr, nullptr},
    {"TL", "tlMemory", "tlMemoryManagement", 5, 15, 25, kMemTL, "TLinterval", nullptr},
    {"TSH", "tshMemory", "tshMemoryManagement", 6, 16, 26, kMemTSH, nullptr, nullptr},
    {"TVS", "tvsMemory", "tvsMemoryManagement", 7, 17, 27, kMemTVS, "NrOfTvs", "NrOfHarm2k"},
    {"MW", "mwMemory", "mwMemoryManagement", 8, 18, 28, kMemMW, "NrOfMeans", nullptr},
    {"TRG", "trgMemory", "trgMemoryManagement", 9, 19, 29, kMemTRG, "pointstodisc", nullptr},
    {"RND", "rundMemory", "rundMemoryManagement", 10, 20, 30, kMemRND, "NrofRund", "NrofRund2k"},
    {"CUT", "cutMemory", "cutMemoryManagement", 11, 21, 31, kMemCUT, nullptr, nullptr},
    {"TN", "transMemory", "transMemoryManagement", 12, 22, 32, kMemTN, "NrofTrans", nullptr},
};

namespace {
const char kPanelFile[] = "memory.uir";
const int kMiB = 1048576;
const int kTextSize = 50;
// Bytes per second of the collections recorded at fixed intervals.
const float kEnRate = 3.0283333f, kTdRate = 0.78069444f, kTlBytes = 6791.0f, kTshRate = 12.745f;
// Record sizes of the counted collections, and the TRG sample group.
const int kCutRecord = 31, kTvsRecord = 6425, kMwRecord = 76, kTrgRecord = 16, kTnRecord = 8, kRndRecord = 60;
// One and a half times kMiB. With 1 MiB and a parameter of 1024 the TRG count is 1572864 / (1024 *
// 16) = 96.
const float kTrgScale = 1572864.0f;
// Written back in this order.
const int kWriteOrder[10] = {0, 1, 2, 3, 4, 5, 8, 6, 7, 9};
// The collections that may be missing from a definition: shown not in use.
const char *const kOptionalKeys[] = {"rundMemory", "transMemory", "rundMemoryManagement", "transMemoryManagement"};

int m_MemoryPanel = 0;

bool optional(const char *key) {
  for (const char *k : kOptionalKeys)
    if (std::strcmp(k, key) == 0) return true;
  return false;
}

// Undoes the dimming of an earlier reading, since a reload may find a key that was absent before.
void make_operable(int panel, int control) {
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
  SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_HOT);
}

void read_sizes(int panel) {
  for (const MemoryRow &row : kMemoryRows) {
    if (optional(row.sizeKey)) make_operable(panel, row.sizeControl);
    int bytes = 0;
    if (get_int(row.sizeKey, 1, &bytes) == 2 && optional(row.sizeKey)) {
      dimm_int_all(panel, row.sizeControl);  // not in use
      continue;
    }
    // The integer division drops a part of a MiB, so 1572864 bytes show as 1.
    SetCtrlVal(panel, row.sizeControl, bytes / kMiB);
  }
  // SetCtrlVal raises no event of its own, so the change is reported by hand to renew the texts
  // and the sum.
  MemPanel_MemoryChanged(panel, 0, EVENT_VAL_CHANGED, nullptr, 0, 0);
}

void read_management(int panel) {
  for (const MemoryRow &row : kMemoryRows) {
    if (optional(row.managementKey)) make_operable(panel, row.switchControl);
    int value = 0;
    if (get_int(row.managementKey, 1, &value) == 2 && optional(row.managementKey)) {
      dimm_int_all(panel, row.switchControl);
      continue;
    }
    SetCtrlVal(panel, row.switchControl, value);
  }
}

void set_texts(int panel) {
  SetPanelAttribute(panel, ATTR_TITLE, LRS(39, 1));
  // This is the order of the message entries, not of the rows: 21 (CUT) comes before 20 (RND).
  // Each switch takes two entries, so k = 7 gives 16 and 17 to control 21.
  const int switches[10] = {14, 33, 15, 16, 17, 18, 19, 21, 20, 22};
  for (int k = 0; k < 10; k++) {
    SetCtrlAttribute(panel, switches[k], ATTR_ON_TEXT, LRS(39, 2 + 2 * k));
    SetCtrlAttribute(panel, switches[k], ATTR_OFF_TEXT, LRS(39, 3 + 2 * k));
  }
  SetCtrlAttribute(panel, 23, ATTR_LABEL_TEXT, LRS(39, 22));
  SetCtrlVal(panel, kMemHeadSize, LRS(39, 23));
  SetCtrlVal(panel, kMemHeadText, LRS(39, 25));
  const struct {
    int control, entry;
  } labels[] = {{5, 26}, {3, 27}, {4, 28}, {6, 29}, {7, 30}, {8, 31}, {11, 32}, {9, 33},
                {10, 34}, {12, 35}, {13, 36}, {kMemOK, 37}, {kMemCancel, 38}};
  for (const auto &l : labels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRS(39, l.entry));
}

// The duration as weeks, days and hours: the groups after the hours go.
void hours_form(float seconds, char *out) {
  char full[200] = "";
  time_to_string(static_cast<double>(seconds), full);
  char *h = std::strchr(full, 'h');
  if (h) *h = '\0';
  std::snprintf(out, kTextSize, "%sh", full);
}

// A count parameter of 0 (or less) counts as one record.
int at_least_one(int parameter) { return parameter > 0 ? parameter : 1; }
}  // namespace

int MemoryPanel_Handle(void) { return m_MemoryPanel; }

// Turns a size into a time or a record count by kind, building both texts locally and copying them
// out at the end. TL with an interval of 10 s needs 679.1 bytes per second. MW with 1 MiB and
// parameter 10 gives 1048576 / 760 = 1379.7, shown as 1380 because %.0f rounds. An unknown kind
// yields two empty texts.
int CalculateTimeString(int sizeMiB, int parameter, char *text, char *shortText, int kind) {
  // The product is formed in double, so it cannot overflow an int whatever size is passed.
  float bytes = static_cast<float>(sizeMiB * static_cast<double>(kMiB));
  char longText[kTextSize] = "", brief[kTextSize] = "";
  float count = 0;
  bool counted = true;
  switch (kind) {
    case kMemEN: hours_form(bytes / kEnRate, longText); counted = false; break;
    case kMemTD: hours_form(bytes / kTdRate, longText); counted = false; break;
    case kMemTL:
      // An interval of 0 s has no rate; it counts as one second.
      hours_form(bytes / (kTlBytes / static_cast<float>(at_least_one(parameter))), longText);
      std::snprintf(brief, sizeof brief, "%s", longText);
      counted = false;
      break;
    case kMemTSH: hours_form(bytes / kTshRate, longText); counted = false; break;
    case kMemCUT: count = bytes / static_cast<float>(kCutRecord); break;
    case kMemTVS: count = bytes / static_cast<float>(at_least_one(parameter) * kTvsRecord); break;
    case kMemMW: count = bytes / static_cast<float>(at_least_one(parameter) * kMwRecord); break;
    case kMemTRG:
      count = (bytes / static_cast<float>(kMiB) * kTrgScale) / static_cast<float>(at_least_one(parameter) * kTrgRecord);
      break;
    case kMemTN: count = bytes / static_cast<float>(at_least_one(parameter) * kTnRecord); break;
    case kMemRND: count = bytes / static_cast<float>(at_least_one(parameter) * kRndRecord); break;
    default: counted = false; break;
  }
  if (counted) {
    char label[20];
    std::snprintf(label, sizeof label, "%s", LRS(39, 39));
    double shown = std::fabs(static_cast<double>(count));
    std::snprintf(longText, sizeof longText, "%s: %.0f ", label, shown);
    // CUT leaves the short text empty, as do the EN, TD and TSH times.
    if (kind != kMemCUT) std::snprintf(brief, sizeof brief, "%.0f ", shown);
  }
  if (text) std::snprintf(text, kTextSize, "%s", longText);
  if (shortText) std::snprintf(shortText, kTextSize, "%s", brief);
  return 0;
}

int MemoryPanel_CalculateTimeString(int panel) {
  bool secondGeneration = Property_GetCorvanTypeForSettings() == kInstrumentSecondGeneration;
  int sum = 0;
  for (const MemoryRow &row : kMemoryRows) {
    int size = 0;
    GetCtrlVal(panel, row.sizeControl, &size);
    sum += size;
    // Stays 0 when the row has no key; the kinds that use the parameter reckon a 0 as 1.
    int parameter = 0;
    // The second generation keeps its TVS and RND records by its own counts.
    const char *key = secondGeneration && row.secondGenerationKey ? row.secondGenerationKey : row.parameterKey;
    if (key) get_int(key, 1, &parameter);
    char text[kTextSize];
    CalculateTimeString(size, parameter, text, nullptr, row.kind);
    SetCtrlVal(panel, row.textControl, text);
  }
  SetCtrlVal(panel, kMemSum, sum);
  return 0;
}

int MemPanel_MemoryChanged(int panel, int, int event, void *, int, int) {
  if (event == EVENT_VAL_CHANGED) MemoryPanel_CalculateTimeString(panel);
  return 0;
}

int Memory_Panel_Proc(int reload) {
  // A reload reads the sizes again, over any unsaved edit, but leaves the switches as they are;
  // without an open panel it does nothing.
  if (reload) {
    if (m_MemoryPanel > 0) read_sizes(m_MemoryPanel);
    return 0;
  }
  if (int open = PanelCollection_ExistPanel("MEMPANEL")) {
    SetActivePanel(open);
    return -1;
  }
  int panel = MyLoadPanel(0, kPanelFile, kMemPanel, 0);
  if (panel < 0) return panel;
  m_MemoryPanel = panel;
  // Controls 23 to 32 are the capacity texts of the ten rows. They and the sum are computed, so
  // the user may not type into them.
  for (int control = 23; control <= 32; control++) SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetCtrlAttribute(panel, kMemSum, ATTR_CTRL_MODE, VAL_INDICATOR);
  SetPanelAttribute(panel, ATTR_CLOSE_CTRL, kMemCancel);
  for (const MemoryRow &row : kMemoryRows) {
    SetCtrlAttribute(panel, row.sizeControl, ATTR_MIN_VALUE, 0);
    // 2047 * 1048576 = 2146435072 still fits a signed 32-bit int, while 2048 MiB would not.
    SetCtrlAttribute(panel, row.sizeControl, ATTR_MAX_VALUE, kMemSizeMaxMiB);
    SetCtrlAttribute(panel, row.sizeControl, ATTR_CHECK_RANGE, VAL_COERCE_RANGE);
  }
  set_texts(panel);
  read_sizes(panel);
  read_management(panel);
  MyDisplayPanel(panel, 0, 0, 0);
  return 0;
}

int MemoryPanel_CallBack(int panel, int event, void *, int, int) {
  if (event == EVENT_DISCARD && panel == m_MemoryPanel) m_MemoryPanel = 0;
  return 0;
}

// Copies the controls to the definition but does not close the panel; without an open panel it
// writes nothing. The controls are read completely before the first key is written, and the sizes
// go before the switches.
int Memory_Panel_Close_Proc(void) {
  int panel = m_MemoryPanel;
  if (panel <= 0) return 0;
  int sizes[10], switches[10];
  for (int k = 0; k < 10; k++) {
    sizes[k] = 0;
    switches[k] = 0;
    GetCtrlVal(panel, kMemoryRows[k].sizeControl, &sizes[k]);
    GetCtrlVal(panel, kMemoryRows[k].switchControl, &switches[k]);
  }
  for (int k : kWriteOrder) {
    int bytes = sizes[k] * kMiB;  // at most 2047 MiB: fits the 32-bit key
    put_int(kMemoryRows[k].sizeKey, 1, &bytes);
  }
  for (int k : kWriteOrder) put_int(kMemoryRows[k].managementKey, 1, &switches[k]);
  return 0;
}

int MemoryPanel_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Hidden and redrawn first, so that the panel vanishes at once. The values must be stored before
  // the discard, which destroys the controls and clears the handle that Memory_Panel_Close_Proc
  // starts from.
  HidePanel(panel);
  ProcessDrawEvents();
  Memory_Panel_Close_Proc();
  MyDiscardPanel(panel);
  return 0;
}

int MemoryPanel_Cancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int EinstellungenDrucken(void) { return SettingsPrint_Run(); }

void MemoryPanel_ResetForTests(void) { m_MemoryPanel = 0; }

void MemoryPanel_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(MemoryPanel_CallBack), CVI_CTRL_CALLBACK(MemoryPanel_OK),
      CVI_CTRL_CALLBACK(MemoryPanel_Cancel), CVI_CTRL_CALLBACK(MemPanel_MemoryChanged)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
