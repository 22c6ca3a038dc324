// The weekly EN 50160 preparation: the whole span loaded at once (10-minute
// values, then events) into the report record, the panel's title, page
// buttons and period display, then the overview chart.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_common.h"
#include "en50160_kernels.h"
#include "en50160_load_check.h"
#include "en50160_services.h"
#include "en50160_timestamps.h"
#include "en50160_weekly.h"
#include "en50160_weekly_lists.h"
#include "evaluation/header_scale.h"
#include "evaluation/interval_length.h"
#include "evaluation/time_base_offset.h"
#include "shell/custom_memory.h"
#include "shell/custom_time.h"
#include "shell/messages.h"

namespace {

// kFirstRecordArray is the position of the time in both name lists; the sensor block lies before
// it.
enum { kTenMinuteFile = 0, kEventFile = 4, kIdentifierRoom = 30, kCurrentReport = 2, kFirstRecordArray = 12 };

// Dimmed at the start of every run, so that a reused panel never offers the
// pages of an earlier load; the loads enable theirs again.
const int kPageButtons[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16};
// Button 16 is in both lists, so either load is enough to enable it. Together the two lists cover
// kPageButtons; a button added there needs an entry here, or it stays dimmed.
const int kTenMinuteButtons[] = {8, 10, 11, 7, 6, 9, 13, 12, 16, 5};
const int kEventButtons[] = {15, 16};

bool voltageSystem(int code) { return code == 0 || code == 2 || code == 4; }
bool currentSystem(int code) { return code == 1 || code == 3; }

// The 10-minute list of the measuring system and report kind; null for a
// code that names neither.
const char *tenMinuteList(int system, int kind, double from, double to) {
  // The report kind matters for current systems alone. For them the voltage list is used unless
  // the current report is asked for, and then the file is probed over the same span to choose
  // between the two current forms.
  if (voltageSystem(system)) return EN50160_TenMinuteNames(kEn50160VoltageList);
  if (!currentSystem(system)) return nullptr;
  if (kind != kCurrentReport) return EN50160_TenMinuteNames(kEn50160VoltageList);
  bool updates = EN50160_CheckVariables(1, "ISVRmsNoOfUpdates", from, to, kTenMinuteFile) == 1;
  return EN50160_TenMinuteNames(updates ? kEn50160CurrentUpdatesList : kEn50160CurrentList);
}

void release(void **arrays, int n) {
  for (int i = 0; i < n; ++i) freeNULL(&arrays[i]);
}

void enable(int panel, const int *buttons, int n) {
  for (int i = 0; i < n; ++i) SetCtrlAttribute(panel, buttons[i], ATTR_DIMMED, 0);
}

void scaleFactors(const en50160_datastruct *record, float scale[3]) {
  for (int c = 0; c < 3; ++c) {
    // These are slots, not list positions: channel c has its identifier in slot 1 + c and its
    // gains in slot 10 + c, because the time took slot 0. For c = 2 they are slots 3 and 12, so
    // the arrays must already have been taken into the record.
    const en50160_bufstruct &identifier = record->slots[1 + c];
    const auto *gains = static_cast<const float *>(record->slots[10 + c].data);
    scale[c] = getscale(static_cast<const char *>(identifier.data), gains,
                        EN50160_SensorNumber(static_cast<const char *>(identifier.data)));
  }
}

// The 83 arrays into slots 0 to 82 and the 32 headers after them.
bool takeTenMinuteArrays(en50160_datastruct *record, void **arrays, int records) {
  record->slotCount = kEn50160TenMinuteValueSlots;
  for (int p = 0; p < kEn50160TenMinuteValueSlots; ++p) {
    EN50160_SetDataSlot(record, EN50160_TenMinuteSlotOf(p), records, EN50160_TenMinuteElementSize(p), arrays[p]);
    // Ownership passes to the record one array at a time. If the headers then fail, the caller's
    // release finds nulls and the slots are freed through EN50160_DropSlots.
    arrays[p] = nullptr;
  }
  return EN50160_AppendTenMinuteHeaders(record);
}

}  // namespace

// Begin and end of the loaded period in whole seconds of the program's time base.
void EN50160_StorePeriod(en50160_datastruct *record) {
  const en50160_bufstruct &time = record->slots[0];
  const auto *stamps = static_cast<const std::uint32_t *>(time.data);
  // Without a time array the stored period stays as it was.
  if (!stamps || time.count < 1) return;
  std::uint32_t first = stamps[0], last = stamps[time.count - 1];
  auto offset = static_cast<std::uint32_t>(UNC_TIME_OFFS);
  double begin, end;
  // With a file identifier the stamps count seconds and need the offset alone; without one they
  // count ticks from the start of the measuring period. The identifier must therefore be in the
  // record before this runs.
  if (record->fileId[0]) {
    begin = static_cast<std::uint32_t>(offset + first);
    end = static_cast<std::uint32_t>(offset + last);
  } else {
    std::uint32_t periodStart = 0;
    get_uint("MeasPeriodStart", 1, &periodStart);
    std::uint32_t base = periodStart + offset;
    begin = base + first * kEn50160TickSeconds;
    end = base + last * kEn50160TickSeconds;
  }
  // Adding a half before floor rounds to the nearest second: 10.4 becomes 10 and 10.5 becomes 11.
  record->periodBegin = std::floor(begin + 0.5);
  record->periodEnd = std::floor(end + 0.5);
}

// Second-generation recorders stamp a value at its interval's end, the
// others at its start: the display shows the whole intervals either way.
void EN50160_ShowPeriod(const en50160_datastruct *record) {
  auto interval = static_cast<unsigned>(GetIntervalLength(3));
  int deviceType = 0;
  get_int("DeviceType", 1, &deviceType);
  double begin = record->periodBegin, end = record->periodEnd;
  // With an interval of 600, stamps from 600 to 1200 show as 0 to 1200 for type 4 and as 600 to
  // 1800 for the others. The record's own period is not changed.
  if (deviceType == 4) {
    begin -= interval;
  } else {
    end += interval;
  }
  zeit_anzeige(record->fileTypeCode, record->panel, begin, end, 2, 3, 4);
}

void EN50160_ScaleFactors(const en50160_datastruct *record, float scale[3]) { scaleFactors(record, scale); }

// Returns 0 on every path, so the result does not tell whether anything was loaded;
// record->slotCount does. The two loads are independent: if the 10-minute one fails, the events
// are still tried.
int wochenprotokoll_prep(en50160_datastruct *record, double from, double to, int kind) {
  SetWaitCursor(1);
  const int panel = record->panel;
  for (int button : kPageButtons) SetCtrlAttribute(panel, button, ATTR_DIMMED, 1);
  // One block of pointers serves both loads; it is sized for the 10-minute list, the longer of the
  // two.
  auto **arrays = static_cast<void **>(callocmy(kEn50160TenMinuteValueSlots, sizeof(void *)));
  if (!arrays) {
    SetWaitCursor(0);
    return 0;
  }
  char identifier[kIdentifierRoom] = "";
  float scale[3] = {0.0f, 0.0f, 0.0f};
  int records = 0, loaded = 0;
  int sizes[kEn50160TenMinuteValueSlots] = {};
  const int system = messystemflag;

  const char *list = tenMinuteList(system, kind, from, to);
  if (list) {
    loaded = EN50160_GetVariables(EN50160_SourceIndex(), list, EN50160_TenMinuteChannels(), arrays, from, to,
                                  kTenMinuteFile, &records, -1, identifier, sizes);
  }
  // Done before the period is stored, which branches on it. With no list the buffer is still
  // zeroed and the identifier becomes empty.
  std::memcpy(record->fileId, identifier, 8);
  record->fileId[8] = '\0';
  // The checks run in this order because the take comes last: until then the arrays belong to this
  // function and can simply be released.
  if (loaded == kEn50160TenMinuteValueSlots && records > 0 &&
      EN50160_LoadHolds(list, arrays, sizes, kEn50160TenMinuteValueSlots, EN50160_TenMinuteElementSize,
                        kFirstRecordArray, kTenMinuteFile) &&
      takeTenMinuteArrays(record, arrays, records)) {
    enable(panel, kTenMinuteButtons, sizeof kTenMinuteButtons / sizeof kTenMinuteButtons[0]);
    scaleFactors(record, scale);
    // The display reads the period that the first of these two calls writes.
    EN50160_StorePeriod(record);
    EN50160_ShowPeriod(record);
  } else {
    // Both calls are needed: the first frees arrays still held here, the second those the record
    // has already taken.
    release(arrays, kEn50160TenMinuteValueSlots);
    EN50160_DropSlots(record, 0);
  }

  if (list) {
    // A current system has two titles, one for the current report and one for the reports that use
    // the voltage list.
    float title = voltageSystem(system) ? 53.003f : kind == kCurrentReport ? 53.004f : 53.005f;
    SetPanelAttribute(panel, ATTR_TITLE, LRST(title));
    // The branches above have handed over or released the pointers, so clearing them loses
    // nothing.
    std::memset(arrays, 0, kEn50160TenMinuteValueSlots * sizeof(void *));
    identifier[0] = '\0';
    records = 0;
    loaded = EN50160_GetVariables(EN50160_SourceIndex(), EN50160_EventNames(), EN50160_EventChannels(), arrays, from,
                                  to, kEventFile, &records, -1, identifier, sizes);
    // Remembers where the events start, so that a failed event load is cut back to here and the
    // 10-minute slots survive.
    int base = record->slotCount;
    if (loaded == kEn50160EventValueSlots && records > 0 &&
        EN50160_LoadHolds(EN50160_EventNames(), arrays, sizes, kEn50160EventValueSlots, EN50160_EventElementSize,
                          kFirstRecordArray, kEventFile) &&
        EN50160_TakeEventArrays(record, arrays, records)) {
      enable(panel, kEventButtons, sizeof kEventButtons / sizeof kEventButtons[0]);
    } else {
      release(arrays, kEn50160EventValueSlots);
      EN50160_DropSlots(record, base);
    }
  }

  // Frees the pointer block alone; the arrays have gone to the record or been released.
  freeNULL(&arrays);
  if (record->slotCount == 0) {
    SetWaitCursor(0);
    return 0;
  }
  // The period above was taken from the stamps as loaded; they are adjusted here, before the chart
  // is drawn. After an event load alone the scale factors are still 0.
  AdjustTimeStampEN50160(record);
  EN50160_DrawOverviewChart(record, scale);
  SetWaitCursor(0);
  return 0;
}
