/*
 * Runs the modal panel of measurement and memory settings. Opening sets the captions and copies
 * the definition's values into the fields; OK reads the fields, writes them to the same keys and
 * discards the panel, while Cancel discards it without writing. Two values change unit on the way:
 * memory is shown in MiB and stored in bytes, the interval is shown in seconds and stored in
 * sample periods. mempanelm4 tells the storing step which panel to read, and g_periodStart keeps
 * the start time from opening to OK.
 */
#include "feeder_memory.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "definition/interval_rounding.h"
#include "evaluation/time_base_offset.h"
#include "shell/custom_time.h"
#include "shell/messages.h"

int mempanelm4 = 0;

static const char kMemoryFile[] = "memorym4.uir";
static const int kBytesPerMiB = 1048576;
// The period start as opened: the hidden date fields carry it to OK.
static struct tm g_periodStart;

// Sample periods per second of the mean-value interval.
static double periods_per_second(int nominalFrequency) { return nominalFrequency == 50 ? 1600.0 : 1920.0; }

// One row serves both opening and storing, so a threshold field is read from and written to the
// same key.
struct Threshold {
  int control;
  const char *key;
  float fallback;  // the usual limits for a definition without the key
};
static const Threshold kThresholds[] = {
    {kMemM4Overvoltage, "Overvoltage", 110.0f},
    {kMemM4Interruption, "VInterruption", 1.0f},
    {kMemM4Dip, "VFall", 90.0f},
    {kMemM4ShortInterruption, "ShortVintrlim", 180.0f},
};

struct Label {
  int control;
  float text;
};
static const Label kLabels[] = {
    {kMemM4Frequency, 0.021f}, {kMemM4Overvoltage, 0.022f}, {kMemM4Interruption, 0.023f},
    {kMemM4Dip, 0.024f},       {kMemM4ShortInterruption, 0.025f}, {kMemM4Hour, 0.026f},
    {kMemM4Hour + 1, 0.027f},  {kMemM4Hour + 2, 0.028f},   {kMemM4Voltage, 0.029f},
    {kMemM4MwMemory, 0.039f},  {kMemM4CutMemory, 0.040f},  {kMemM4OK, 0.015f},
    {kMemM4Cancel, 0.016f},
};
// In the order of the controls from kMemM4Text1 on; the loop in MemoryM4_Captions counts these
// five.
static const float kStaticTexts[] = {0.018f, 0.019f, 0.020f, 0.036f, 0.038f};

struct Switch {
  int control;
  const char *key;
  float on, off;
};
static const Switch kSwitches[] = {
    {kMemM4MwManagement, "mwMemoryManagement", 0.031f, 0.030f},
    {kMemM4CutManagement, "cutMemoryManagement", 0.033f, 0.032f},
};

void MemoryM4_Captions(int panel) {
  SetPanelAttribute(panel, ATTR_TITLE, LRST(0.017f));
  for (const Label &l : kLabels) SetCtrlAttribute(panel, l.control, ATTR_LABEL_TEXT, LRST(l.text));
  for (int k = 0; k < 5; k++) SetCtrlVal(panel, kMemM4Text1 + k, LRST(kStaticTexts[k]));
  // One lookup at a time: the second would overwrite the first's text.
  std::string interval = LRST(0.034f);
  interval += std::string(" ") + LRST(0.035f);
  SetCtrlAttribute(panel, kMemM4Interval, ATTR_LABEL_TEXT, interval.c_str());
  for (const Switch &s : kSwitches) {
    SetCtrlAttribute(panel, s.control, ATTR_OFF_TEXT, LRST(s.off));
    SetCtrlAttribute(panel, s.control, ATTR_ON_TEXT, LRST(s.on));
  }
}

static void show_memory(int panel, int control, const char *key) {
  int bytes = 0;
  // A result of 2 means no value was read: the field keeps what the panel file gave it.
  if (get_int(key, 1, &bytes) == 2) return;
  SetCtrlVal(panel, control, bytes / kBytesPerMiB);  // the field's range holds it below 2048 MiB
}

static void show_period_start(int panel) {
  std::uint32_t stored = 0;
  get_uint("MeasPeriodStart", 1, &stored);
  cvi_time_t calendar = UncTime_ToCalendar(stored);
  const struct tm *t = cvi_gmtime(&calendar);
  if (t) g_periodStart = *t;
  // struct tm counts years from 1900 and months from 0: March 2024 is 124 and 2. The fields follow
  // each other from kMemM4Year in this order.
  int fields[6] = {g_periodStart.tm_year + 1900, g_periodStart.tm_mon + 1, g_periodStart.tm_mday,
                   g_periodStart.tm_hour, g_periodStart.tm_min, g_periodStart.tm_sec};
  for (int k = 0; k < 6; k++) SetCtrlVal(panel, kMemM4Year + k, fields[k]);
}

int Memory_Panel_Proc_M4(void) {
  int panel = LoadPanel(0, kMemoryFile, kMemM4Panel);
  if (panel < 0) return panel;
  mempanelm4 = panel;
  MemoryM4_Captions(panel);
  SetPanelAttribute(panel, ATTR_CLOSE_CTRL, kMemM4Cancel);

  float voltage = 0;
  if (get_float("nominalVoltage", 1, &voltage) != 2) SetCtrlVal(panel, kMemM4Voltage, static_cast<double>(voltage));
  // Read before the interval, whose conversion depends on it; 50 stands if the key is missing.
  int frequency = 50;
  get_int("nominalFreq", 1, &frequency);
  SetCtrlVal(panel, kMemM4Frequency, frequency);
  for (const Threshold &t : kThresholds) {
    float value = t.fallback;
    get_float(t.key, 1, &value);
    SetCtrlVal(panel, t.control, static_cast<double>(value));
  }
  int interval = 0;
  // At 50 Hz 16000 sample periods show as 10 s, at 60 Hz 19200 do.
  if (get_int("MeanInterval", 1, &interval) != 2)
    SetCtrlVal(panel, kMemM4Interval, interval / periods_per_second(frequency));
  show_memory(panel, kMemM4MwMemory, "mwMemory");
  show_memory(panel, kMemM4CutMemory, "cutMemory");
  for (const Switch &s : kSwitches) {
    int mode = 0;
    if (get_int(s.key, 1, &mode) != 2) SetCtrlVal(panel, s.control, mode ? 1 : 0);
  }
  show_period_start(panel);
  InstallPopup(panel);
  return 0;
}

static void store_float(int panel, int control, const char *key) {
  // The control hands out a double; a float variable here would be overrun.
  double shown = 0;
  GetCtrlVal(panel, control, &shown);
  float value = static_cast<float>(shown);
  put_float(key, 1, &value);
}

static void store_int(int panel, int control, const char *key) {
  int value = 0;
  GetCtrlVal(panel, control, &value);
  put_int(key, 1, &value);
}

static void store_memory(int panel, int control, const char *key) {
  int mib = 0;
  GetCtrlVal(panel, control, &mib);
  // 2047 MiB make 2146435072 bytes, the last whole MiB that fits an int; 2048 would overflow.
  int bytes = mib * kBytesPerMiB;
  put_int(key, 1, &bytes);
}

// Needs the panel still loaded, and leaves closing it to the caller.
int Memory_Panel_Close_Proc_M4(void) {
  int panel = mempanelm4;
  store_memory(panel, kMemM4MwMemory, "mwMemory");
  store_memory(panel, kMemM4CutMemory, "cutMemory");
  store_float(panel, kMemM4Voltage, "nominalVoltage");
  store_int(panel, kMemM4Frequency, "nominalFreq");
  for (const Threshold &t : kThresholds) store_float(panel, t.control, t.key);
  for (const Switch &s : kSwitches) store_int(panel, s.control, s.key);
  // The interval counts sample periods of the frequency entered here.
  int frequency = 50;
  GetCtrlVal(panel, kMemM4Frequency, &frequency);
  double seconds = 0;
  GetCtrlVal(panel, kMemM4Interval, &seconds);
  // Adding 0.5 rounds to the nearest count, since the cast cuts off: 0.01 s at 60 Hz is 19.2 and
  // gives 19. Any frequency other than 50 counts 1920 a second.
  int interval = static_cast<int>(seconds * periods_per_second(frequency) + 0.5);
  put_int("MeanInterval", 1, &interval);
  int fields[6];
  for (int k = 0; k < 6; k++) GetCtrlVal(panel, kMemM4Year + k, &fields[k]);
  // Starting from the saved time keeps the members that have no field.
  struct tm start = g_periodStart;
  start.tm_year = fields[0] - 1900;
  start.tm_mon = fields[1] - 1;
  start.tm_mday = fields[2];
  start.tm_hour = fields[3];
  start.tm_min = fields[4];
  start.tm_sec = fields[5];
  // Both directions use UTC, so an unchanged time is stored without a time-zone shift.
  std::uint32_t stored = UncTime_FromCalendar(utc_mktime(&start));
  put_uint("MeasPeriodStart", 1, &stored);
  return 0;
}

int rundmeanintervm4(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  double seconds = 0;
  GetCtrlVal(panel, control, &seconds);
  double rounded = FindIntegerMultiple(seconds, 0.01, 0);
  // Zero or less becomes the smallest step, 0.01 s, which is 16 sample periods at 50 Hz.
  if (rounded <= 0) rounded = 0.01;
  SetCtrlVal(panel, control, rounded);
  return 0;
}

static void discard(int panel) {
  RemovePopup(0);
  DiscardPanel(panel);
  if (panel == mempanelm4) mempanelm4 = 0;
}

int MemPanClose_M4(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Stored first: discarding the panel destroys the fields that are read.
  Memory_Panel_Close_Proc_M4();
  discard(panel);
  return 0;
}

// Also reached from the window's close box, through ATTR_CLOSE_CTRL.
int MemPanCancel_M4(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) discard(panel);
  return 0;
}

void FeederMemory_ResetForTests(void) { mempanelm4 = 0; }

void FeederMemory_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(rundmeanintervm4), CVI_CTRL_CALLBACK(MemPanClose_M4),
                                           CVI_CTRL_CALLBACK(MemPanCancel_M4)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
