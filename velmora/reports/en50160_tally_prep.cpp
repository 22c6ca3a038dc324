// The older logger family's weekly preparation: the span's 10-minute values
// (82 names, no "timelo") and its event list loaded into the report record,
// the panel's title, buttons and period, then the bar chart of every
// quantity's maximum and 95 % value in per cent of its limit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_graph.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_kernels.h"
#include "en50160_load_check.h"
#include "en50160_services.h"
#include "en50160_tally.h"
#include "en50160_timestamps.h"
#include "en50160_weekly.h"
#include "en50160_weekly_lists.h"
#include "shell/custom_memory.h"
#include "shell/messages.h"

namespace {

enum {
  kTallyValueSlots = 82,
  kTallyGroups = 31,  // the 10-minute groups without "TimeloEN"
  kTenMinuteFile = 0,
  kEventFile = 4,
  kCurrentReport = 4,
  kIdentifierRoom = 30,
  kFirstRecordArray = 12,  // the sensor block's header values before it
};

// The lengths of these two lists, 5 and 2, are repeated as literals where the buttons are enabled
// and must be changed together.
const int kTenMinuteButtons[] = {8, 10, 6, 9, 11};
const int kEventButtons[] = {12, 13};
// Dimmed at the start, so that a reused panel offers no statistics of an
// earlier load (the kernels run only when control 8 is enabled).
const int kDimmedAtStart[] = {6, 8, 9, 10, 11, 12, 13};

// Codes outside 0 to 4 belong to neither system; for them no list is built and nothing is loaded.
bool voltageSystem(int code) { return code == 0 || code == 2 || code == 4; }
bool currentSystem(int code) { return code == 1 || code == 3; }

// The 83-name list without its last name ("timelo").
std::string withoutTimelo(const char *names) {
  std::string list = names;
  // Cuts at the last blank, so "A B C" becomes "A B". A list with no blank comes back unchanged,
  // and a trailing blank would be cut in place of a name.
  size_t cut = list.find_last_of(' ');
  return cut == std::string::npos ? list : list.substr(0, cut);
}

// The list of the measuring system and kind; "" for a code that names neither.
std::string tenMinuteList(int system, int kind, double from, double to) {
  if (voltageSystem(system)) return withoutTimelo(EN50160_TenMinuteNames(kEn50160VoltageList));
  if (!currentSystem(system)) return "";
  if (kind != kCurrentReport) return withoutTimelo(EN50160_TenMinuteNames(kEn50160VoltageList));
  // Only the current report looks at the stored data: the list with update counts is requested
  // when the span holds that variable, otherwise the list without them.
  bool updates = EN50160_CheckVariables(1, "ISVRmsNoOfUpdates", from, to, kTenMinuteFile) == 1;
  return withoutTimelo(EN50160_TenMinuteNames(updates ? kEn50160CurrentUpdatesList : kEn50160CurrentList));
}

void enable(int panel, const int *controls, int n) {
  for (int i = 0; i < n; ++i) SetCtrlAttribute(panel, controls[i], ATTR_DIMMED, 0);
}

// Arrays handed to the record have been set to null in this table, so releasing the table
// afterwards cannot free what the record owns.
void release(void **arrays, int n) {
  for (int i = 0; i < n; ++i) freeNULL(&arrays[i]);
}

// These five are written without their trailing blank in this family's record.
const char *tallyName(const char *name) {
  // A name matches only if exactly one blank follows and then ends: "Freq100 " becomes "Freq100",
  // while a longer name with the same beginning is returned as it is.
  static const char *const trimmed[] = {"SVRmsNoOfUpdates", "SVRmsValues", "SVRmsMax", "FNoOfUpdates", "Freq100"};
  for (const char *t : trimmed)
    if (std::strncmp(name, t, std::strlen(t)) == 0 && name[std::strlen(t)] == ' ' &&
        name[std::strlen(t) + 1] == '\0')
      return t;
  return name;
}

// Moves the arrays into the record, which owns them from then on, and appends the group headers.
// False means that a header could not be written; by then the arrays have already moved, so the
// caller must drop the record's slots.
bool takeTenMinuteArrays(en50160_datastruct *record, void **arrays, int records) {
  record->slotCount = kTallyValueSlots;
  for (int p = 0; p < kTallyValueSlots; ++p) {
    EN50160_SetDataSlot(record, EN50160_TenMinuteSlotOf(p), records, EN50160_TenMinuteElementSize(p), arrays[p]);
    // Clearing the entry marks the change of owner and keeps the later release from freeing the
    // array a second time.
    arrays[p] = nullptr;
  }
  const en50160_group_t *groups = EN50160_TenMinuteGroups();
  for (int g = 0; g < kTallyGroups; ++g) {
    // The group is copied because its name may be exchanged, and the common table must stay as it
    // is for its other users.
    en50160_group_t group = groups[g];
    group.name = tallyName(group.name);
    // Headers follow the 82 value slots, the first at index 82; slotCount is both the write
    // position and the number in use.
    if (!EN50160_WriteGroupHeader(record, record->slotCount, group, group.firstSlot)) return false;
    ++record->slotCount;
  }
  return true;
}

bool limit(const char *key, float *value) { return get_float(key, 1, value) == 0; }

// 100 x value / limit, or -1.0 (logged) when the limit is missing or 0:
// a bar must not come from a division by nothing.
float percentOf(float value, bool known, float limitValue, const char *what) {
  if (!known || limitValue == 0.0f) {
    std::fprintf(stderr, "EN 50160: no usable limit for the %s bar, bar left out\n", what);
    return -1.0f;
  }
  // A value of 0.8 against a limit of 1.0 gives a bar of 80, and 100 means the limit is just
  // reached.
  return 100.0f * value / limitValue;
}

bool enabled(int panel, int control) {
  // Starting from dimmed means that a control whose state is not delivered counts as not enabled.
  int dimmed = 1;
  GetCtrlAttribute(panel, control, ATTR_DIMMED, &dimmed);
  return dimmed == 0;
}

}  // namespace

// Fills two bars for each position: the maximum and the 95 % value in per cent of the limit. Needs
// record->panel, because the state of the panel's buttons tells which data was loaded.
void EN50160_TallyBars(en50160_datastruct *record, const float scale[3], float maximum[kTallyBarPositions],
                       float value95[kTallyBarPositions]) {
  // All positions start at -1.0, no bar. Those not assigned below, such as 0, 4, 8 and 12, stay
  // that way and separate the groups.
  for (int i = 0; i < kTallyBarPositions; ++i) maximum[i] = value95[i] = -1.0f;
  const int panel = record->panel;
  if (!enabled(panel, kTallyStatisticsButton)) return;
  int counted[3] = {0, 0, 0};

  float harm[39] = {}, thd = 0.0f;
  // A list of 39 limits is tried first, then one of 24. Either is enough, since only the first 24
  // are used below.
  bool haveHarm = get_float("harmlim", 39, harm) == 0 || get_float("harmlim", 24, harm) == 0;
  bool haveThd = limit("THDlimit", &thd);
  float p95[3][25], top[3][25];
  std::uint32_t times[3][25];
  // The kernel leaves these arrays untouched when a group is missing, so they must hold 0 before
  // the call.
  std::memset(p95, 0, sizeof p95), std::memset(top, 0, sizeof top);
  oberharm_kernTallybox(record, counted, p95, top, times);
  for (int p = 0; p < 3; ++p) {
    if (!haveHarm || !haveThd || thd == 0.0f) {
      std::fprintf(stderr, "EN 50160: no usable harmonic limits, harmonics bars left out\n");
      // The limits are common to all phases, so one message is enough and the remaining phases
      // would fail in the same way.
      break;
    }
    float rMax = 0.0f, r95 = 0.0f;
    // The bar shows the worst ratio among THD and the 24 orders. THD 4 of 8 gives 0.5, an order at
    // 3 of 5 gives 0.6, so the bar stands at 60.
    rMax = std::fmax(rMax, top[p][0] / thd), r95 = std::fmax(r95, p95[p][0] / thd);
    for (int k = 1; k <= 24; ++k) {
      if (harm[k - 1] == 0.0f) continue;  // an order without a limit cannot be judged
      rMax = std::fmax(rMax, top[p][k] / harm[k - 1]);
      r95 = std::fmax(r95, p95[p][k] / harm[k - 1]);
    }
    maximum[9 + p] = 100.0f * rMax, value95[9 + p] = 100.0f * r95;
  }

  float share[3], pltP95[3], pltMax[3], plt = 0.0f;
  std::uint32_t pltTimes[3];
  flicker_kernTallybox(record, counted, share, pltP95, pltMax, pltTimes, 0);
  bool havePlt = limit("Plt", &plt);
  for (int p = 0; p < 3; ++p) {
    // A no-value marker of -999.99 becomes a negative bar and so stays below the visible axis.
    maximum[13 + p] = percentOf(pltMax[p], havePlt, plt, "flicker");
    value95[13 + p] = percentOf(pltP95[p], havePlt, plt, "flicker");
  }

  float r95[3][3] = {}, r100[3][3] = {}, over = 0.0f, over100 = 0.0f;
  std::uint32_t tmax[3], tmin[3];
  langsame_kernTallybox(record, counted, scale, r95, r100, tmax, tmin);
  bool haveOver = limit("Overvoltage", &over);
  bool haveOver100 = limit("Overvoltage100", &over100);
  // Without a limit of its own, the 100 % value is judged by the limit for the 95 % value.
  if (!haveOver100) haveOver100 = haveOver, over100 = over;
  for (int p = 0; p < 3; ++p) {
    // The limit is given as a level, 110 for instance, while the bar needs the permitted rise: 110
    // - 100 = 10, so a deviation of 5 gives a bar of 50.
    maximum[1 + p] = percentOf(r100[p][2], haveOver100, over100 - 100.0f, "slow voltage");
    value95[1 + p] = percentOf(r95[p][2], haveOver, over - 100.0f, "slow voltage");
  }

  // This button is enabled only after the event list has been taken into the record, so the event
  // kernel does not run without it.
  if (enabled(panel, kTallyEventsButton)) {
    double dU[4], dE[4], dK[4], dL[4];
    float largest[4], smallest[4];
    int cU[4] = {}, cE[4] = {}, cK[4] = {}, cL[4] = {};
    ereign_kern(record, dU, dE, dK, dL, largest, smallest, cU, cE, cK, cL);
    int events = 100;
    // The default is set again after a failed read, so the result does not depend on what the call
    // left in the variable.
    if (get_int("Eventlim", 1, &events) != 0) events = 100;
    // The four counts of a phase are added: 3 + 2 + 0 + 1 events against 100 give a bar of 6.
    // Events have no 95 % value, so that bar stays at -1.0.
    for (int i = 0; i < 3; ++i)
      maximum[5 + i] = percentOf(static_cast<float>(cU[i] + cE[i] + cK[i] + cL[i]), true,
                                 static_cast<float>(events), "event");
  }

  float u95 = 0.0f, uMax = 0.0f, sym = 0.0f;
  std::uint32_t uTime = 0;
  symmetr_kernTallybox(record, counted, &u95, &uMax, &uTime);
  bool haveSym = limit("Vsymlim", &sym);
  maximum[18] = percentOf(uMax, haveSym, sym, "unbalance");
  value95[18] = percentOf(u95, haveSym, sym, "unbalance");

  float f100[2] = {}, f95[2] = {}, fMin = 0.0f, fLow = 0.0f, plus = 0.0f, plus95 = 0.0f;
  std::int32_t fTmax = 0, fTmin = 0;
  int updates = 0;
  freq100_kernTallybox(record, &updates, f100, &fMin, f95, &fLow, &fTmax, &fTmin);
  bool havePlus = limit("Freqlimplus", &plus), havePlus95 = limit("Freqlim95plus", &plus95);
  // The deviation is already weighed to the upper band, so dividing by the plus limit alone judges
  // falls as well. With 50 nominal, plus 4 and minus 6, a minimum of 47 weighs 4 and gives 100.
  maximum[26] = percentOf(f100[1], havePlus, plus, "frequency");
  value95[26] = percentOf(f95[1], havePlus95, plus95, "frequency");
}

// Loads 10-minute values and events independently, so either may be missing. Returns 0 when the
// record holds at least one of them and -1 otherwise; each way out turns the wait cursor off
// again.
int wochenprotokoll_prepTallybox(en50160_datastruct *record, double from, double to, int kind) {
  SetWaitCursor(1);
  const int panel = record->panel;
  for (int c : kDimmedAtStart) SetCtrlAttribute(panel, c, ATTR_DIMMED, 1);
  auto **arrays = static_cast<void **>(callocmy(kTallyValueSlots, sizeof(void *)));
  if (!arrays) {
    SetWaitCursor(0);
    return -1;
  }
  record->slotCount = kTallyValueSlots;
  char identifier[kIdentifierRoom] = "";
  float scale[3] = {0.0f, 0.0f, 0.0f};
  int records = 0, loaded = 0;
  int sizes[kTallyValueSlots] = {};
  const int system = messystemflag;
  const std::string list = tenMinuteList(system, kind, from, to);
  if (!list.empty()) {
    loaded = EN50160_GetVariables(EN50160_SourceIndex(), list.c_str(), EN50160_TenMinuteChannels(), arrays, from, to,
                                  kTenMinuteFile, &records, -1, identifier, sizes);
  }
  // The identifier is cut to 8 characters and terminated here. It stays empty when nothing was
  // delivered, and the harmonics kernel chooses its factor by whether it is empty.
  std::memcpy(record->fileId, identifier, 8);
  record->fileId[8] = '\0';
  // The order of the tests matters: count and records first, then the check of the arrays, and the
  // handover last, so that nothing is moved into the record before the load has been accepted.
  if (loaded == kTallyValueSlots && records > 0 &&
      EN50160_LoadHolds(list.c_str(), arrays, sizes, kTallyValueSlots, EN50160_TenMinuteElementSize,
                        kFirstRecordArray, kTenMinuteFile) &&
      takeTenMinuteArrays(record, arrays, records)) {
    // The buttons are enabled only now, and the bar calculation relies on that to know that its
    // values are present.
    enable(panel, kTenMinuteButtons, 5);
    EN50160_ScaleFactors(record, scale);
    EN50160_StorePeriod(record);
    EN50160_ShowPeriod(record);
  } else {
    // Arrays may still be in the table or already in the record, depending on which test failed,
    // so both are cleared.
    release(arrays, kTallyValueSlots);
    EN50160_DropSlots(record, 0);
  }

  if (!list.empty()) {
    float title = voltageSystem(system) ? 52.003f : kind == kCurrentReport ? 52.004f : 52.005f;
    SetPanelAttribute(panel, ATTR_TITLE, LRST(title));
    // The table is used again for the events. Its entries have been handed over or released by
    // now, so clearing it loses no array.
    std::memset(arrays, 0, kTallyValueSlots * sizeof(void *));
    char eventIdentifier[kIdentifierRoom] = "";
    records = 0;
    loaded = EN50160_GetVariables(EN50160_SourceIndex(), EN50160_EventNames(), EN50160_EventChannels(), arrays, from,
                                  to, kEventFile, &records, -1, eventIdentifier, sizes);
    // Remembers where the event slots begin, so that a failed event load removes only those and
    // leaves the 10-minute values in place.
    int base = record->slotCount;
    if (loaded == kEn50160EventValueSlots && records > 0 &&
        EN50160_LoadHolds(EN50160_EventNames(), arrays, sizes, kEn50160EventValueSlots, EN50160_EventElementSize,
                          kFirstRecordArray, kEventFile) &&
        EN50160_TakeEventArrays(record, arrays, records)) {
      enable(panel, kEventButtons, 2);
    } else {
      release(arrays, kEn50160EventValueSlots);
      EN50160_DropSlots(record, base);
    }
  }
  SetCtrlAttribute(panel, kTallyTextButton, ATTR_DIMMED, 0);
  // This frees only the table of pointers; the arrays accepted above belong to the record.
  freeNULL(&arrays);
  // No slot in use means that neither load was accepted, so the chart is left empty.
  if (record->slotCount == 0) {
    SetWaitCursor(0);
    return -1;
  }
  AdjustTimeStampEN50160(record);
  float maximum[kTallyBarPositions], value95[kTallyBarPositions];
  EN50160_TallyBars(record, scale, maximum, value95);
  // The 27 bar positions across, the bars and the 100 % line in view.
  SetAxisScalingMode(panel, kTallyChart, VAL_XAXIS, VAL_MANUAL, -1.0, 28.0);
  // Bars of -1.0 (none) stay below the axis; the scale shows the tallest
  // bar and never less than a fifth above the 100 % line.
  float tallest = 120.0f;
  // With no bar above 120 the axis ends at 1.05 x 120 = 126; a bar of 200 moves the end to 210.
  for (int i = 0; i < kTallyBarPositions; ++i) tallest = std::fmax(tallest, std::fmax(maximum[i], value95[i]));
  SetAxisScalingMode(panel, kTallyChart, VAL_LEFT_YAXIS, VAL_MANUAL, 0.0, 1.05 * tallest);
  PlotY(panel, kTallyChart, maximum, kTallyBarPositions, VAL_FLOAT, VAL_VERTICAL_BAR, VAL_NO_POINT, VAL_SOLID, 1,
        0x0000FF);
  // The 95 % bars are drawn second, over the maxima at the same positions. In the other order the
  // usually taller maximum would cover them.
  PlotY(panel, kTallyChart, value95, kTallyBarPositions, VAL_FLOAT, VAL_VERTICAL_BAR, VAL_NO_POINT, VAL_SOLID, 1,
        0xFF0000);
  // The line runs from -1 to 29 and so crosses the whole visible axis, which ends at 28.
  PlotLine(panel, kTallyChart, -1.0, 100.0, 29.0, 100.0, 0x800000);
  SetWaitCursor(0);
  return 0;
}
