/*
 * Opens, runs and closes the trigger panel. TriggerPanelProc loads a main panel with six tab pages
 * and the digital-input panel, describes the pages to their modules, then lays out each page and
 * fills it from the definition through the key table. While the panel is open, g_handles leads
 * from a resource to its loaded panel, and the tab callbacks decide which page shows. OK walks the
 * same table to write the fields back, whereas Cancel only frees the field records. Both need the
 * pages still loaded, so the discard comes afterwards, and forget_handles then marks the pages as
 * closed.
 */
#include "trigger_panel.h"

#include <cstdio>
#include <initializer_list>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_table.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "harmonic_level_editor.h"
#include "instrument_type.h"
#include "shell/control_layout.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "trigger_events.h"
#include "trigger_fields.h"
#include "trigger_harmonics.h"
#include "trigger_inputs.h"
#include "trigger_keys.h"
#include "trigger_ripple.h"

static const char kTriggerFile[] = "trigger.uir";

// Indexed by TriggerPanelResource; 0 means the panel is not loaded. A new resource number has to
// stay below the array size.
static int g_handles[10];
// Index of the tab shown last, -1 before the first opening. It outlives the panel, so the next
// opening returns to the same tab.
static int g_lastTab = -1;
static int g_corvanType = 1;
static int g_harmPlotLeft = 0;
static bool g_colourRead = false;
// A level loaded off keeps its stored value unless it is switched on.
static float g_loadedOffLevel[2][51];

int TrigPanel_Handle(TriggerPanelResource resource) { return g_handles[resource]; }
int TrigPanel_CorvanType(void) { return g_corvanType; }
int TrigPanel_HarmPlotAreaLeft(void) { return g_harmPlotLeft; }

static int page_of(TriggerPanelResource r) { return g_handles[r]; }
static bool second_system(void) { return messystemflag == 1 || messystemflag == 3; }

// Returns 0 or the negative code of the load that failed. The pages are children of the main panel
// and the digital panel is a child of the waveform page, so discarding the main panel on a failure
// takes along whatever was already loaded. The handles are then zeroed so that none points to a
// discarded panel.
static int load_panels(void) {
  int main = MyLoadPanel(0, kTriggerFile, kTrigMainPanel, 0);
  if (main < 0) return main;
  // Kept hidden while the pages are built; TriggerPanelProc displays it as its last step.
  HidePanel(main);
  g_handles[kTrigMainPanel] = main;
  static const TriggerPanelResource kPages[] = {kTrigRmsPage, kTrigTransientPage, kTrigRipplePage,
                                                kTrigHarmonicsPage, kTrigTimePage, kTrigWaveformPage};
  for (TriggerPanelResource r : kPages) {
    int page = LoadPanel(main, kTriggerFile, r);
    if (page < 0) {
      MyDiscardPanel(main);
      for (int &h : g_handles) h = 0;
      return page;
    }
    g_handles[r] = page;
  }
  int digital = LoadPanel(g_handles[kTrigWaveformPage], kTriggerFile, kTrigDigitalPanel);
  if (digital < 0) {
    MyDiscardPanel(main);
    for (int &h : g_handles) h = 0;
    return digital;
  }
  g_handles[kTrigDigitalPanel] = digital;
  return 0;
}

// The digital-input table: 36 rows of trigger icon, level icon, name and the
// two values behind the icons.
// The digital-input table's rows exist from the start, so that the
// waveform reset can clear them before the panel was ever shown: the two
// icons, the name and the values behind the icons (hidden).
static void prepare_digital_table(int panel) {
  int rows = 0;
  GetNumTableRows(panel, kDigTable, &rows);
  // Rows already present mean a finished table; going on would append the five columns a second
  // time.
  if (rows >= kDigInputs) return;
  static const int kTypes[] = {VAL_CELL_PICTURE, VAL_CELL_PICTURE, VAL_CELL_STRING, VAL_CELL_INTEGER, VAL_CELL_INTEGER};
  for (int type : kTypes) InsertTableColumns(panel, kDigTable, -1, 1, type);
  for (int column : {kDigColTriggerValue, kDigColLevelValue})
    SetTableColumnAttribute(panel, kDigTable, column, ATTR_COLUMN_VISIBLE, 0);
  for (int row = 1; row <= kDigInputs; row++) {
    InsertTableRows(panel, kDigTable, -1, 1, VAL_CELL_STRING);
    for (int column = 1; column <= 5; column++)
      SetTableCellAttribute(panel, kDigTable, MakePoint(column, row), ATTR_CELL_TYPE, kTypes[column - 1]);
  }
}

static int has_record(int panel, int control) { return TriggerField_Record(panel, control) != nullptr; }

// A value for a field without a record is dropped silently; has_record lets a caller ask first.
static void set_record(int panel, int control, float value) {
  if (TriggerFieldRecord *record = TriggerField_Record(panel, control)) record->value.f = value;
}

static void describe_ripple_page(int page) {
  TriggerRipplePage_t &r = g_triggerRipplePage;
  r.panel = page;
  r.frame = kRndFrame;
  r.levelColumnCaption = kRndLevelColumn;
  // The captions, fields and units of the levels are each numbered consecutively in the panel
  // file, so one index serves all three.
  for (int k = 0; k < kRippleLevels; k++) {
    r.levelCaption[k] = kRndLevelCaptionFirst + k;
    r.levelField[k] = kRndLevel1 + k;
    r.levelUnit[k] = kRndLevelUnitFirst + k;
  }
  r.frequencyField = kRndFrequency;
  r.frequencyUnit = kRndFrequencyUnit;
  r.frequencyCaption = kRndFrequencyCaption;
  r.bandwidthField = kRndBandwidth;
  r.bandwidthUnit = kRndBandwidthUnit;
  r.bandwidthCaption = kRndBandwidthCaption;
  r.graph = kRndGraph;
  r.hasRecord = has_record;
  r.setFieldRecord = set_record;
  r.releaseFieldRecord = free_float_my;
}

// Describes the page itself before laying it out, so it does not depend on an earlier
// describe_pages.
void TrigPanel_LayOutRipplePage(int page, int corvanType) {
  describe_ripple_page(page);
  PanelRundsteuerTriggerBeschriften(page);
  CheckBoxenPositionieren(page, kRndBoxRnd, kRndBoxXt, -1, -1, -1, -1, -1);
  RundsteuerPanel_Layout(page, corvanType);
}

// The page modules work on the open panel through these descriptions.
static void describe_pages(void) {
  describe_ripple_page(page_of(kTrigRipplePage));
  g_triggerInputsPanel.panel = page_of(kTrigDigitalPanel);
  g_triggerInputsPanel.waveformPage = page_of(kTrigWaveformPage);
  g_triggerInputsPanel.writeCaptions = PanelDigitalTriggerBeschriften;
}

// A field without a record reads as switched off, the same value store_vector puts in for it.
static float record_value(int panel, int control) {
  TriggerFieldRecord *record = TriggerField_Record(panel, control);
  return record ? record->value.f : kTrigOffMarker;
}

// The harmonics page and the level editor work on the level arrays and
// these controls; the editor sets the THD fields through the records.
static void describe_harmonics(int harmonicsPage) {
  TriggerHarmonicsPage_t &h = g_triggerHarmonicsPage;
  h = TriggerHarmonicsPage_t{};
  h.panel = harmonicsPage;
  h.graph[0] = kHarmGraphU, h.graph[1] = kHarmGraphI;
  h.orderField[0] = kHarmOrderU, h.orderField[1] = kHarmOrderI;
  h.levelField[0] = kHarmLevelU, h.levelField[1] = kHarmLevelI;
  h.absSwitch[0] = kHarmRelAbsU, h.absSwitch[1] = kHarmRelAbsI;
  h.thdField[0] = kHarmTHD, h.thdField[1] = kHarmTHDI;
  // The colour and the plot area's left edge are copied here, not referred to, so TriggerPanelProc
  // has to read both before it calls this function.
  h.panelColour = g_TrigPanelColour;
  h.plotAreaLeftReference = g_harmPlotLeft;
  h.switchRelAbs[0] = Oberschw_SwitchRelAbs_U, h.switchRelAbs[1] = Oberschw_SwitchRelAbs_I;
  h.toggleField = update_dimm_control_float_value;
  h.fieldOff = trig_aus;
  h.fieldRecord = record_value;
  h.setFieldRecord = set_record;
}

// ---- Loading and storing by the key table.

static void load_vector(const TriggerKeyRow &row, int page) {
  // Large enough for the longest vector rows of the key table, which have 12 elements; the slope
  // buffer below likewise matches the 8 elements of its row.
  float values[12];
  for (float &v : values) v = kTrigOffMarker;
  if (row.kind == kKeySlopes) {
    // Slopes start at 1, which is also what store_vector writes for a button without a record.
    int slopes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // A result of 2 is taken as a missing key: the buttons are dimmed and get no initial value
    // here.
    if (get_int(row.key, row.count, slopes) == 2) {
      for (int e = 0; e < row.count; e++) dimm_int_all(page, row.control + e);
      return;
    }
    for (int e = 0; e < row.count; e++) ini_int_my(row.key, slopes[e], page, row.control + e);
    return;
  }
  // A missing vector leaves its fields unavailable, whatever its page.
  if (get_float(row.key, row.count, values) == 2) {
    for (int e = 0; e < row.count; e++) dimmall(page, row.control + e);
    return;
  }
  for (int e = 0; e < row.count; e++) IniNumericFieldA(row.key, &values[e], page, row.control + e, row.maximum, 0);
}

static void load_levels(const TriggerKeyRow &row, int page) {
  bool voltage = row.control == kHarmGraphU;
  float *levels = voltage ? m_HarmTrgLevel_U : m_HarmTrgLevel_I;
  int *mask = voltage ? m_HarmTrgLevel_Mask_U : m_HarmTrgLevel_Mask_I;
  float *loadedOff = g_loadedOffLevel[voltage ? 0 : 1];
  // The key holds 49 values for orders 2..50, so they go in from index 2, and the two unused slots
  // are set to 0.
  levels[0] = levels[1] = 0.0f;
  get_float(row.key, 49, &levels[2]);
  for (int order = 0; order < 51; order++) loadedOff[order] = 0.0f;
  // Inactive orders move their stored value to loadedOff and show 0 with mask 0. Active orders
  // leave the mask alone, so it must already be -1 everywhere, which TriggerPanelProc sees to
  // before loading. Without that, an order switched off in an earlier opening would stay off.
  for (int order = 2; order <= 50; order++)
    if (!TriggerValueIsActive(levels[order])) {
      loadedOff[order] = levels[order];
      levels[order] = 0.0f;
      mask[order] = 0;
    }
  if (voltage)
    HarTrgLev_PlotTriggerLevels(page, kHarmGraphU, m_HarmTrgLevel_U, m_HarmTrgLevel_Mask_U, &m_PlotHandle_U,
                                &m_PlotHandle_Mask_U, 0);
  else
    HarTrgLev_PlotTriggerLevels(page, kHarmGraphI, m_HarmTrgLevel_I, m_HarmTrgLevel_Mask_I, &m_PlotHandle_I,
                                &m_PlotHandle_Mask_I, 1);
}

static void load_time_start(int page) {
  char text[260] = "";
  if (get_string("TimeTrgStart", 1, text, sizeof text) == 2) return;
  int f[6];
  // Only the fields that were parsed are set: three numbers fill the first three fields and leave
  // the others as the panel file has them. An empty text gives a negative n and sets none.
  int n = std::sscanf(text, "%d %d %d %d %d %d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
  for (int k = 0; k < n && k < 6; k++) SetCtrlVal(page, kTimeYear + k, f[k]);
}

// Picks one page's rows out of the whole table, so each page can be filled right after its own
// layout.
static void load_page_rows(TriggerPanelResource resource) {
  int page = page_of(resource);
  int count = 0;
  const TriggerKeyRow *rows = TriggerKeys_Table(&count);
  for (int k = 0; k < count; k++) {
    const TriggerKeyRow &row = rows[k];
    if (row.page != resource) continue;
    switch (row.kind) {
      case kKeyBox: {
        int value = 0;
        get_int_my(row.key, 1, &value, page, row.control);
        break;
      }
      case kKeyFloat: {
        float value = 0;
        get_float_my(row.key, 1, &value, page, row.control);
        break;
      }
      case kKeyVector:
      case kKeySlopes:
        load_vector(row, page);
        break;
      case kKeyHarmLevels:
        load_levels(row, page);
        break;
      case kKeyRelAbs: {
        int value = 0;
        // The selector has no field record: its value goes straight into the control here and is
        // read straight from it when storing.
        get_int(row.key, 1, &value);
        SetCtrlVal(page, row.control, value);
        break;
      }
      case kKeyTimeStart:
        load_time_start(page);
        break;
    }
  }
}

static void store_levels(const TriggerKeyRow &row) {
  bool voltage = row.control == kHarmGraphU;
  float *levels = voltage ? m_HarmTrgLevel_U : m_HarmTrgLevel_I;
  int *mask = voltage ? m_HarmTrgLevel_Mask_U : m_HarmTrgLevel_Mask_I;
  const float *loadedOff = g_loadedOffLevel[voltage ? 0 : 1];
  // An order that was loaded off gets its old value back. One that was loaded on and switched off
  // since has loadedOff 0 and is stored as kTrigOffMarker. This overwrites the shared level array,
  // which the next opening fills again.
  for (int order = 2; order <= 50; order++)
    if (mask[order] == 0) levels[order] = loadedOff[order] != 0.0f ? loadedOff[order] : kTrigOffMarker;
  put_float(row.key, 49, &levels[2]);
}

static void store_vector(const TriggerKeyRow &row, int page) {
  bool any = false;
  if (row.kind == kKeySlopes) {
    int values[8];
    for (int e = 0; e < row.count; e++) {
      values[e] = 1;
      // The record is looked up before close_int_my handles the field, so the answer cannot depend
      // on what closing does to it.
      any = any || TriggerField_Record(page, row.control + e);
      close_int_my(&values[e], page, row.control + e);
    }
    if (any) put_int(row.key, row.count, values);
    return;
  }
  float values[12];
  for (int e = 0; e < row.count; e++) {
    values[e] = kTrigOffMarker;
    // One field with a record is enough to store the whole vector; the elements without one go out
    // with the marker set above.
    any = any || TriggerField_Record(page, row.control + e);
    close_float_my(&values[e], page, row.control + e);
  }
  // Fields without records stand for a missing key: nothing to store.
  if (any) put_float(row.key, row.count, values);
}

// Stores every row of the key table in table order. It reads the controls and their records, so
// the pages must still be loaded when it runs.
int TrigPanelCloseProc(void) {
  int count = 0;
  const TriggerKeyRow *rows = TriggerKeys_Table(&count);
  for (int k = 0; k < count; k++) {
    const TriggerKeyRow &row = rows[k];
    int page = page_of(row.page);
    switch (row.kind) {
      case kKeyBox:
        put_int_my(row.key, page, row.control);
        break;
      case kKeyFloat:
        put_float_my(row.key, page, row.control);
        break;
      case kKeyVector:
      case kKeySlopes:
        store_vector(row, page);
        break;
      case kKeyHarmLevels:
        store_levels(row);
        break;
      case kKeyRelAbs: {
        int value = 0;
        GetCtrlVal(page, row.control, &value);
        put_int(row.key, 1, &value);
        break;
      }
      case kKeyTimeStart: {
        int f[6];
        for (int e = 0; e < 6; e++) GetCtrlVal(page, kTimeYear + e, &f[e]);
        char text[100];
        // The same six numbers in the same order as load_time_start reads them; a 3 is written as
        // "03", which %d reads back as 3.
        std::snprintf(text, sizeof text, "%4d %02d %02d %02d %02d %02d", f[0], f[1], f[2], f[3], f[4], f[5]);
        put_string(row.key, 1, text);
        break;
      }
    }
  }
  return 0;
}

// Releases the records without storing anything. Boxes, single fields, vectors and slopes are
// released, the integer ones through free_float_my as well. Harmonic levels live in the shared
// arrays, and the selectors and the start time are plain controls, so those rows are passed over.
int TrigPanelFreeMemory(void) {
  int count = 0;
  const TriggerKeyRow *rows = TriggerKeys_Table(&count);
  for (int k = 0; k < count; k++) {
    const TriggerKeyRow &row = rows[k];
    int page = page_of(row.page);
    if (row.kind == kKeyBox || row.kind == kKeyFloat) free_float_my(page, row.control);
    if (row.kind == kKeyVector || row.kind == kKeySlopes)
      for (int e = 0; e < row.count; e++) free_float_my(page, row.control + e);
  }
  return 0;
}

// ---- Opening.

static void hide(int page, int control) { SetCtrlAttribute(page, control, ATTR_VISIBLE, 0); }

// Shapes the page for the measuring system. Systems 1 and 3 lose elements 8..11 of the three long
// vectors and keep all six elements of the PP vectors. The others lose PP elements 3..5, and
// elements 8..11 move up 30 pixels to close the gap. Hidden fields are still loaded and stored,
// because the key table does not know about the layout.
static void layout_rms(int page) {
  static const int kVectors[] = {kRmsLow, kRmsHigh, kRmsChange};
  static const int kPPVectors[] = {kRmsLowPP, kRmsHighPP, kRmsChangePP};
  if (!second_system()) {
    for (int first : kPPVectors)
      for (int e = 3; e < 6; e++) hide(page, first + e);
    hide(page, kRmsRowPP2);
    hide(page, kRmsUnitPP2);
    // The third group moves up into the place of the hidden row.
    for (int first : kVectors)
      for (int e = 8; e < 12; e++) ContolsMove(page, first + e, 0, -30);
    ContolsMove(page, kRmsRowGroup3, 0, -30);
    ContolsMove(page, kRmsUnitGroup3, 0, -30);
    ContolsChangeSize(page, kRmsFrame, 0, -30);
  } else {
    for (int first : kVectors)
      for (int e = 8; e < 12; e++) hide(page, first + e);
    hide(page, kRmsRowGroup3);
    hide(page, kRmsUnitGroup3);
  }
  TriggerEvents_StackRms(page);
  PanelRmsTriggerBeschriften(page);
  CheckBoxenPositionieren(page, kRmsBoxRms, kRmsBoxXt, -1, -1, -1, -1, -1);
}

static void open_waveform(int page) {
  // With instrument type 4 the control for the digital inputs is dimmed.
  if (g_corvanType == 4) SetCtrlAttribute(page, kOszDigital, ATTR_DIMMED, 1);
  TriggerEvents_StackOszi(page);
  if (!second_system()) ContolsChangeSize(page, kOszPPFrame, 0, -30);
  PanelOsziTriggerBeschriften(page, -1);
  CheckBoxenPositionieren(page, kOszBoxRms, kOszBoxXt, -1, -1, -1, -1, -1);
  load_page_rows(kTrigWaveformPage);
}

static void open_harmonics(int page) {
  PanelHarmonischeTriggerBeschriften(page);
  DeleteGraphPlot(page, kHarmGraphU, -1, VAL_IMMEDIATE_DRAW);
  DeleteGraphPlot(page, kHarmGraphI, -1, VAL_IMMEDIATE_DRAW);
  // Handles from an earlier opening belong to a graph that no longer exists; they are cleared
  // before load_page_rows draws the levels and passes their addresses on.
  m_PlotHandle_U = m_PlotHandle_Mask_U = m_PlotHandle_I = m_PlotHandle_Mask_I = 0;
  CheckBoxenPositionieren(page, kHarmBoxTvs, kHarmBoxXt, -1, -1, -1, -1, -1);
  load_page_rows(kTrigHarmonicsPage);
  // Calls the selector callbacks as if the user had committed them, so that the page follows the
  // loaded setting. This has to come after load_page_rows, which puts that setting into the
  // selectors.
  Oberschw_SwitchRelAbs_U(page, kHarmRelAbsU, EVENT_COMMIT, nullptr, 1, 0);
  Oberschw_SwitchRelAbs_I(page, kHarmRelAbsI, EVENT_COMMIT, nullptr, 1, 0);
}

// Locks the box for the value 1 alone; 0 or another number leaves it as loaded.
static void lock_if(int continuous, int page, int box) {
  if (continuous == 1) LockControlAndDimmAssociatedLabels(page, box, 0, 0, 0, 0);
}

// Returns 0 once the panel is displayed, -1 when it was already open and has only been activated,
// or the negative code of a failed load. The order of the steps matters: masks before loading,
// system and colour before the layout, and each page's layout before its values.
int TriggerPanelProc(void) {
  if (int open = PanelCollection_ExistPanel("TRIGPANEL")) {
    SetActivePanel(open);
    return -1;
  }
  g_corvanType = Property_GetCorvanTypeForSettings();
  // Every order starts as triggering; load_levels only ever clears entries.
  for (int k = 0; k < 51; k++) m_HarmTrgLevel_Mask_U[k] = m_HarmTrgLevel_Mask_I[k] = -1;
  int rc = load_panels();
  if (rc < 0) return rc;
  int main = g_handles[kTrigMainPanel];
  int rms = page_of(kTrigRmsPage), osz = page_of(kTrigWaveformPage), trans = page_of(kTrigTransientPage);
  int rnd = page_of(kTrigRipplePage), harm = page_of(kTrigHarmonicsPage), time = page_of(kTrigTimePage);
  prepare_digital_table(page_of(kTrigDigitalPanel));
  describe_pages();
  g_harmPlotLeft = 0;
  GetCtrlAttribute(harm, kHarmGraphU, ATTR_PLOT_AREA_LEFT, &g_harmPlotLeft);

  int system = 0;
  // Any result other than 0 falls back to system 0, so the layout never works with a value that
  // was not read properly.
  if (get_int("Messystem", 1, &system) != 0) system = 0;
  messystemflag = system;
  // The page colour is read at the first opening and then kept for the rest of the run.
  if (!g_colourRead) {
    g_TrigWhite = VAL_WHITE;
    GetPanelAttribute(rms, ATTR_BACKCOLOR, &g_TrigPanelColour);
    g_colourRead = true;
  }
  describe_harmonics(harm);

  layout_rms(rms);
  load_page_rows(kTrigRmsPage);
  open_waveform(osz);

  PanelTransTriggerBeschriften(trans);
  CheckBoxenPositionieren(trans, kTransBoxTrans, kTransBoxMw, kTransBoxXt, -1, -1, -1, -1);
  load_page_rows(kTrigTransientPage);

  TrigPanel_LayOutRipplePage(rnd, g_corvanType);
  load_page_rows(kTrigRipplePage);
  // The graph is brought up to date with a made-up change event, after the ripple fields have
  // their loaded values.
  update_betrag_graph(rnd, kRndBandwidth, EVENT_VAL_CHANGED, nullptr, 0, 0);

  PanelZeitTriggerBeschriften(time);
  CheckBoxenPositionieren(time, kTimeBoxRnd, kTimeBoxMw, kTimeBoxTn, kTimeBoxTvs, kTimeBoxXt, -1, -1);
  load_page_rows(kTrigTimePage);

  open_harmonics(harm);

  PanelTriggerHauptBeschriften(main);
  for (int k = 0; k < kTrigTabCount; k++) SetCtrlVal(main, kTrigTabFirst + k, 1);
  // Saved first, because every switch in the loop below overwrites g_lastTab.
  int shownLast = g_lastTab;
  static const int kPlacing[] = {kTabWaveform, kTabTransient, kTabHarmonics, kTabRipple, kTabTime, kTabRms};
  // Switching to each tab once gives every page its position and width. The RMS tab comes last, so
  // it is the one showing at the first opening; later openings then go on to the remembered tab.
  for (int tab : kPlacing) TriggerSeting_SwitchTabPanels(main, kTrigTabFirst + tab);
  if (shownLast >= 0) TriggerSeting_SwitchTabPanels(main, kTrigTabFirst + shownLast);

  int recRms = 0, recHarm = 0;
  get_int("RecRmsCont", 1, &recRms);
  get_int("RecHarmCont", 1, &recHarm);
  // "RecRmsCont" locks one box on each of four pages, "RecHarmCont" one on each of two. This
  // follows the loading of all pages, so the boxes already hold their stored state.
  lock_if(recRms, rms, kRmsBoxRms);
  lock_if(recRms, osz, kOszBoxRms);
  lock_if(recRms, trans, kTransBoxMw);
  lock_if(recRms, time, kTimeBoxMw);
  lock_if(recHarm, harm, kHarmBoxTvs);
  lock_if(recHarm, time, kTimeBoxTvs);

  SwitchRMSPanelTriggerEvent(rms, TriggerEvents_ChosenRmsButton());
  SwitchOsziPanelTriggerEvent(osz, TriggerEvents_ChosenOsziButton());
  LedAktualisieren();
  MyDisplayPanel(main, 0, 0, 0);
  return 0;
}

// ---- OK, Cancel, discard.

static void forget_handles(void) {
  // Harmless to run twice, which matters because discarding the panel in OK or Cancel can reach it
  // through TriggerPanel_CallBack before they call it themselves.
  for (int &h : g_handles) h = 0;
  g_triggerRipplePage.panel = 0;
  g_triggerInputsPanel.panel = 0;
  g_triggerHarmonicsPage = TriggerHarmonicsPage_t{};
}

int TriggerPanel_OK(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Falls back to the panel of the button when no main handle is held.
  int main = g_handles[kTrigMainPanel] ? g_handles[kTrigMainPanel] : panel;
  HidePanel(main);
  // Lets the hidden panel vanish from the screen before the storing begins.
  ProcessDrawEvents();
  TrigPanelCloseProc();
  MyDiscardPanel(main);
  forget_handles();
  return 0;
}

int TriggerPanel_Cancel(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  int main = g_handles[kTrigMainPanel] ? g_handles[kTrigMainPanel] : panel;
  // The records are found by page handle, so they are freed while the handles are still valid and
  // before the panel is discarded.
  TrigPanelFreeMemory();
  MyDiscardPanel(main);
  forget_handles();
  return 0;
}

int TriggerPanel_CallBack(int panel, int event, void *, int, int) {
  // Discarded without OK or Cancel (another sub-panel, closing the editor),
  // nothing is stored; the fields release their records themselves.
  if (event == EVENT_DISCARD && panel == g_handles[kTrigMainPanel]) forget_handles();
  return 0;
}

// ---- Tabs.

static const TriggerPanelResource kTabPages[kTrigTabCount] = {kTrigRmsPage,    kTrigWaveformPage,  kTrigTransientPage,
                                                              kTrigRipplePage, kTrigHarmonicsPage, kTrigTimePage};

// Shows the page of one tab button and hides the others; a control outside the tab row is ignored.
// The buttons are numbered consecutively in the order of kTabPages, and the chosen one is set to
// 0, the rest to 1.
void TriggerSeting_SwitchTabPanels(int mainPanel, int tabButton) {
  int tab = tabButton - kTrigTabFirst;
  if (tab < 0 || tab >= kTrigTabCount) return;
  for (int k = 0; k < kTrigTabCount; k++) {
    HidePanel(page_of(kTabPages[k]));
    SetCtrlVal(mainPanel, kTrigTabFirst + k, 1);
  }
  SetCtrlVal(mainPanel, tabButton, 0);
  g_lastTab = tab;
  int page = page_of(kTabPages[tab]);
  int top = 0, left = 0, height = 0, width = 0;
  GetCtrlBoundingRect(mainPanel, kTrigTabFirst, &top, &left, &height, &width);
  GetCtrlAttribute(mainPanel, kTrigTabFirst, ATTR_TOP, &top);
  GetCtrlAttribute(mainPanel, kTrigTabFirst, ATTR_LEFT, &left);
  GetCtrlAttribute(mainPanel, kTrigTabFirst, ATTR_HEIGHT, &height);
  GetCtrlAttribute(mainPanel, kTrigTabFirst, ATTR_WIDTH, &width);
  // The page sits right below the tab row and is as wide as all tabs together. Six tabs 100 wide
  // and 25 high at top 10, left 5 put it at top 35, left 5, width 600.
  SetPanelAttribute(page, ATTR_TOP, top + height);
  SetPanelAttribute(page, ATTR_LEFT, left);
  SetPanelAttribute(page, ATTR_WIDTH, kTrigTabCount * width);
  int pageHeight = 0;
  GetPanelAttribute(page, ATTR_HEIGHT, &pageHeight);
  // The frame reaches 2 pixels beyond the page on every side; in the same example it has top 33,
  // left 3 and width 604.
  SetCtrlAttribute(mainPanel, kTrigPageFrame, ATTR_TOP, top + height - 2);
  SetCtrlAttribute(mainPanel, kTrigPageFrame, ATTR_LEFT, left - 2);
  SetCtrlAttribute(mainPanel, kTrigPageFrame, ATTR_HEIGHT, pageHeight + 4);
  SetCtrlAttribute(mainPanel, kTrigPageFrame, ATTR_WIDTH, kTrigTabCount * width + 4);
  // A blank strip over the chosen tab's lower edge joins it to its page.
  int bt = 0, bl = 0, bh = 0, bw = 0;
  GetCtrlAttribute(mainPanel, tabButton, ATTR_TOP, &bt);
  GetCtrlAttribute(mainPanel, tabButton, ATTR_LEFT, &bl);
  GetCtrlAttribute(mainPanel, tabButton, ATTR_HEIGHT, &bh);
  GetCtrlAttribute(mainPanel, tabButton, ATTR_WIDTH, &bw);
  SetCtrlAttribute(mainPanel, kTrigTabStrip, ATTR_TOP, bt + bh - 2);
  SetCtrlAttribute(mainPanel, kTrigTabStrip, ATTR_LEFT, bl + 2);
  SetCtrlAttribute(mainPanel, kTrigTabStrip, ATTR_HEIGHT, bh);
  SetCtrlAttribute(mainPanel, kTrigTabStrip, ATTR_WIDTH, bw - 4);
  // Plane 0 is the front, so the strip covers the frame's upper edge under the chosen tab.
  SetCtrlAttribute(mainPanel, kTrigTabStrip, ATTR_ZPLANE_POSITION, 0);
  DisplayPanel(page);
  int visible = 0;
  GetPanelAttribute(mainPanel, ATTR_VISIBLE, &visible);
  // While the panel is being opened the main panel is still hidden, and the page is not activated
  // then.
  if (visible) SetActivePanel(page);
  if (tab == kTabRms) SetActiveCtrl(page, TriggerEvents_ChosenRmsButton());
  if (tab == kTabWaveform) SetActiveCtrl(page, TriggerEvents_ChosenOsziButton());
}

// Returns 1 to swallow the click, so the button does not toggle itself and undo the values just
// set.
static int switch_tab(int panel, int control, int event) {
  if (event != EVENT_LEFT_CLICK && event != EVENT_LEFT_DOUBLE_CLICK) return 0;
  TriggerSeting_SwitchTabPanels(panel, control);
  return 1;
}

int TrigPanel_RmsTrig(int panel, int control, int event, void *, int, int) { return switch_tab(panel, control, event); }
int TrigPanel_OsziTrig(int panel, int control, int event, void *, int, int) { return switch_tab(panel, control, event); }
int TrigPanel_TransTrig(int panel, int control, int event, void *, int, int) { return switch_tab(panel, control, event); }
int TrigPanel_RndTrig(int panel, int control, int event, void *, int, int) { return switch_tab(panel, control, event); }
int TrigPanel_HarmTrig(int panel, int control, int event, void *, int, int) { return switch_tab(panel, control, event); }
int TrigPanel_TimeTrig(int panel, int control, int event, void *, int, int) { return switch_tab(panel, control, event); }

// Moves the focus to the panel's first control and swallows the event, whatever it is.
int TrigPanel_Rahmen(int panel, int, int, void *, int, int) {
  int first = 0;
  GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &first);
  if (first > 0) SetActiveCtrl(panel, first);
  return 1;
}

void TriggerPanel_ResetForTests(void) {
  forget_handles();
  g_lastTab = -1;
  // The fixed colour below holds only until the next opening, which reads the page's colour again
  // because of this flag.
  g_colourRead = false;
  g_TrigPanelColour = 0xD4D0C8;
  TriggerEvents_ResetForTests();
}

void TriggerPanel_RegisterCallbacks(void) {
  // The pages' own modules and the level editor, whose callbacks the panel file names.
  TriggerRipple_RegisterCallbacks();
  TriggerInputs_RegisterCallbacks();
  TriggerHarmonics_RegisterCallbacks();
  HarmonicLevelEditor_RegisterCallbacks();
  // Pairs the callback names used in the panel file with their functions. A control given a new
  // callback there needs an entry here, and the count passed on follows from the table's size.
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(TriggerPanel_CallBack),
      CVI_CTRL_CALLBACK(TriggerPanel_OK),
      CVI_CTRL_CALLBACK(TriggerPanel_Cancel),
      CVI_CTRL_CALLBACK(TrigPanel_RmsTrig),
      CVI_CTRL_CALLBACK(TrigPanel_OsziTrig),
      CVI_CTRL_CALLBACK(TrigPanel_TransTrig),
      CVI_CTRL_CALLBACK(TrigPanel_RndTrig),
      CVI_CTRL_CALLBACK(TrigPanel_HarmTrig),
      CVI_CTRL_CALLBACK(TrigPanel_TimeTrig),
      CVI_CTRL_CALLBACK(TrigPanel_Rahmen),
      CVI_CTRL_CALLBACK(Reset_EffektPanel),
      CVI_CTRL_CALLBACK(Reset_AugenblickPanel),
      CVI_CTRL_CALLBACK(Reset_TransientePanel),
      CVI_CTRL_CALLBACK(Reset_RundsteuerPanel),
      CVI_CTRL_CALLBACK(Reset_OberschwPanel),
      CVI_CTRL_CALLBACK(Reset_ZeitPanel),
      CVI_CTRL_CALLBACK(ok_dig),
      CVI_CTRL_CALLBACK(update_dimm_control_float_value),
      CVI_CTRL_CALLBACK(update_control_int_value),
      CVI_CTRL_CALLBACK(ToggleButtonTriggerFlanke),
      CVI_CTRL_CALLBACK(Trigger_RmsHighLimit),
      CVI_CTRL_CALLBACK(Trigger_RmsLowLimit),
      CVI_CTRL_CALLBACK(Trigger_RmsChange),
      CVI_CTRL_CALLBACK(Trigger_OszPegel),
      CVI_CTRL_CALLBACK(Trigger_OszSinus),
      CVI_CTRL_CALLBACK(Trigger_OszMax),
      CVI_CTRL_CALLBACK(Trigger_OszPhase),
      CVI_CTRL_CALLBACK(Trigger_OszKurve),
      CVI_CTRL_CALLBACK(Oberschw_SwitchRelAbs_U),
      CVI_CTRL_CALLBACK(Oberschw_SwitchRelAbs_I),
      CVI_CTRL_CALLBACK(Oberschw_EditTriggerLevel_U),
      CVI_CTRL_CALLBACK(Oberschw_EditTriggerLevel_I),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
