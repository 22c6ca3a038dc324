// The strip chart's loop: read the newest samples of the capability, plot
// them, follow their average with the y range; sampled waveforms are read
// in half-second steps by time.
#include "online_avg_strip.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "link/mailbox_emulation.h"
#include "online_data.h"
#include "online_stream.h"

namespace {

// kSampleArray must stay at least as large as the biggest samplesPerRead in the settings table,
// 1024, because a read writes up to that many values for its one handle.
enum {
  kHostField = 49,
  kAnswerField = 99,
  kSampleArray = 6144,
  kReadChunk = 2048,
  kDiffFlag = 0x20,
  kContinue = 3,
  kByTime = 0,
};

const double kPlotOneByOne = 0.15;  // spacing above which every value is plotted alone
const double kWaveform = 0.001;     // spacing below which the samples are a waveform
const double kWaveformStep = 0.5;   // seconds between the starts of two waveform reads
const double kJustAfter = 0.00001;

// Cleared by the two stop callbacks and polled by the loop in cv2_avg_online, so a stop takes
// effect once the current read and plot are done.
volatile int g_running = 0;

struct SettingsRow {
  std::vector<int> types;
  StripSettings settings;
};

const SettingsRow kSettings[] = {
    {{0}, {400, 0, 0, 1024, 1025, false}},
    {{1, 2}, {2, 220, 2, 50, 1001, true}},
    {{3, 8, 34, 44, 56, 66, 71, 165, 166}, {2, 220, 2, 3, 51, true}},
    {{13, 128}, {0.2, 50, 0, 2, 11, true}},
    {{14}, {10, 10, 0, 128, 1281, false}},
    {{125, 126}, {0.2, 50, 0, 50, 1001, true}},
    {{127}, {0.05, 0, 0, 3, 51, true}},
    {{140, 145, 160}, {0.4, 4, 18, 3, 51, true}},
    {{177}, {0.8, 0.8, 0, 50, 1001, false}},
    {{178}, {4, 4, 0, 25, 501, false}},
    {{179}, {4, 4, 0, 3, 51, false}},
    {{180}, {4, 4, 0, 2, 11, false}},
};
const StripSettings kOtherTypes = {1, 0, 0, 1, 251, true};

// State carried from one read to the next. lowerEdge is in plotted units, after offset and gain,
// while average stays in the recorder's units.
struct Run {
  int panel;
  char host[kHostField + 1];
  StripSettings settings;
  std::vector<double> values, times;
  int handles[2];
  int method = kContinue;
  double start = 0;
  double average = 0;
  double lowerEdge = -1.0;
  double xOffset = 0;
};

// One read and its plot; false when nothing was read.
bool read_and_plot(Run *r) {
  int n = kxp_util_get_data(r->host, r->method, r->settings.samplesPerRead, kReadChunk, r->start, 0, r->handles,
                            r->values.data(), r->times.data(), nullptr, 1);
  if (n <= 0) return false;
  const double first = r->times[0], last = r->times[n - 1];
  // A single sample has no spacing. With NAN both comparisons of dt below are false, so the value
  // is plotted alone and the next read continues by method 3.
  const double dt = n > 1 ? (last - first) / (n - 1) : NAN;
  SetCtrlVal(r->panel, STRIP_TIME, last);
  if (n > 1) SetCtrlAttribute(r->panel, STRIP_CHART, ATTR_XAXIS_GAIN, dt);
  const bool oneByOne = !(dt <= kPlotOneByOne);
  for (int k = 0; k < n; k++) {
    // The average takes the raw value, so it must come before the next line overwrites the sample
    // with its plotted value. An average of 50 and a sample of 60 give 51.
    r->average = 0.9 * r->average + 0.1 * r->values[k];
    r->values[k] = (r->values[k] - r->settings.offset) / r->settings.gain;
    if (oneByOne) PlotStripChartPoint(r->panel, STRIP_CHART, r->values[k]);
  }
  if (!oneByOne) PlotStripChart(r->panel, STRIP_CHART, r->values.data(), n, 0, 0, VAL_DOUBLE);
  if (dt < kWaveform) {
    SetCtrlAttribute(r->panel, STRIP_CHART, ATTR_XAXIS_OFFSET, r->xOffset);
    r->method = kByTime;
    // The next waveform starts half a second after this one did. 1024 samples spaced 0.0001 s span
    // 0.1023 s, so the remaining 0.3977 s are added to xOffset. A read that spans half a second or
    // more is instead followed from just after its last sample.
    r->start = first + kWaveformStep;
    if (last >= r->start)
      r->start = last + kJustAfter;
    else
      r->xOffset += kWaveformStep - (last - first);
  } else {
    r->method = kContinue;
    r->start = 0;
  }
  if (r->settings.followAverage) {
    // The lower edge that would centre the average in a range two units high.
    double y = (r->average - r->settings.offset) / r->settings.gain - 1;
    // Small swings leave the axis still. Beyond 0.5 the edge moves in half units: a distance of
    // 0.7 gives floor(1.9) / 2 = 0.5.
    if (std::fabs(y - r->lowerEdge) > 0.5) {
      r->lowerEdge += std::floor(2 * (y - r->lowerEdge) + 0.5) / 2;
      SetAxisScalingMode(r->panel, STRIP_CHART, VAL_LEFT_YAXIS, VAL_MANUAL, r->lowerEdge, r->lowerEdge + 2);
    }
  }
  return true;
}

}  // namespace

// No type stands in two rows, so their order does not matter. With diff, type 1 keeps its gain of
// 2 but gets offset 0 and flags 2 | 32 = 34.
StripSettings online_strip_settings(int capabilityType, int diff) {
  StripSettings s = kOtherTypes;
  for (const SettingsRow &row : kSettings)
    for (int type : row.types)
      if (type == capabilityType) s = row.settings;
  if (diff) {
    s.flags |= kDiffFlag;
    s.offset = 0;
  }
  return s;
}

// Clears only the flag, as the loop still uses the panel; cv2_avg_online discards it once the loop
// has ended.
int StopStrip(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) g_running = 0;
  return 0;
}

int StopStrip1(int, int event, void *, int, int) {
  if (event == EVENT_CLOSE) g_running = 0;
  return 0;
}

void OnlineAvgStrip_RegisterCallbacks(void) {
  static const CviCallbackEntry kCallbacks[] = {CVI_CTRL_CALLBACK(StopStrip), CVI_PANEL_CALLBACK(StopStrip1)};
  cvi_register_callbacks(kCallbacks, 2);
}

int cv2_avg_online(void) {
  Run r;
  std::snprintf(r.host, sizeof r.host, "%s", emul_tab[1].host);
  if (!r.host[0]) return 1;
  char answer[kAnswerField + 1] = "";
  if (GenericMessagePopup("Online avg config", "Enter: captype swch [diff [idx0 [idx1]]]", "OK", "Cancel", nullptr,
                          answer, kAnswerField, 0, VAL_GENERIC_POPUP_BTN1, VAL_GENERIC_POPUP_BTN2) != 1)
    return 1;
  int type = 0, channel = 0, diff = 0, index0 = 0, index1 = 0;
  // Numbers left out stay 0: "1 0 1" asks for type 1 on channel 0 with diff 1.
  int read = std::sscanf(answer, "%d %d %d %d %d", &type, &channel, &diff, &index0, &index1);
  if (read < 2 || type < 0 || channel < 0) return 1;

  OnlineAvgStrip_RegisterCallbacks();
  r.panel = LoadPanel(0, "strip.uir", kStripPanel);
  if (r.panel < 0) return 1;
  r.values.assign(kSampleArray, 0.0);
  r.times.assign(kSampleArray, 0.0);

  // The oscilloscope stream is taken over; what it held goes back first.
  if (online_stream_holds(&emul_rt, kOnlineRtSlots)) cv1_close_rto_file(nullptr);
  // Must follow the close, since clearing first would lose the handles the channels still hold.
  emul_rt = OnlineStream{};
  std::snprintf(emul_rt.channels[0].label, sizeof emul_rt.channels[0].label, "%s", "Avg1");
  // The channel is not an argument of cv1_register_rto, so it has to be stored here before the
  // registration.
  emul_rt.channels[0].input = channel;
  SetCtrlVal(r.panel, STRIP_DIFF, diff);
  SetCtrlAttribute(r.panel, STRIP_DIFF, ATTR_DIMMED, 1);

  r.settings = online_strip_settings(type, diff);
  SetCtrlAttribute(r.panel, STRIP_CHART, ATTR_YAXIS_GAIN, r.settings.gain);
  SetCtrlAttribute(r.panel, STRIP_CHART, ATTR_YAXIS_OFFSET, r.settings.offset);
  SetCtrlAttribute(r.panel, STRIP_CHART, ATTR_POINTS_PER_SCREEN, r.settings.pointsPerScreen);

  if (cv1_register_rto(type, r.settings.flags, index0, index1) != kRegisterDone) {
    cv1_close_rto_file(nullptr);
    DiscardPanel(r.panel);
    return 1;
  }
  r.handles[0] = static_cast<int>(emul_rt.channels[0].handle);
  r.handles[1] = 0;
  // The offset plots as 0, which the initial edge of -1 already centres, so the axis need not
  // climb from an average of 0.
  r.average = r.settings.offset;
  g_running = 1;
  InstallPopup(r.panel);
  while (g_running) {
    // A failed or empty read ends the run as a stop does, and the result is still 0.
    if (!read_and_plot(&r)) break;
    ProcessSystemEvents();
    ProcessDrawEvents();
  }
  RemovePopup(0);
  DiscardPanel(r.panel);
  cv1_close_rto_file(nullptr);
  return 0;
}
