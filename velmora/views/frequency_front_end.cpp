/*
 * Lets the user pick one of three stored frequency quantities on a panel and open its diagrams.
 * Pressing a switch runs choose, which binds the panel's controls, finds the quantity's entry in
 * the buffer and keeps its index in freq_selected_entry[0]. The diagram callbacks and the day
 * popup work from that index later, so a switch has to be pressed first. Before drawing, the
 * diagram callbacks bring the buffer up to date through Freq_actual.
 */
#include "frequency_front_end.h"

#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/fre_prep.h"
#include "graph_prep_series.h"
#include "quantity_day_popup.h"
#include "quantity_front_end.h"

uint16_t freq_selected_entry[3] = {0, 0, 0};
int16_t freq_day_selection[7] = {0, 0, 0, 0, 0, 0, 0};

namespace {
EvalPrepareFn g_prepare = frequenz_prep;
// The first six are control ids on the panel; kTD is a file kind, compared with file_type_kind.
enum { kMin = 2, kMax = 3, kMean = 4, kLevelTime = 5, kProbability = 6, kDayPopup = 7, kTD = 1 };
// The popup must stay last: FREQUENZ_undimm passes a count of 2 to reach just the first two.
const int kDiagrams[] = {kLevelTime, kProbability, kDayPopup};

void bind_panel(int panel);

int choose(int panel, int control, int event, void *callbackData, const char *name) {
  if (event != EVENT_COMMIT) return 0;
  bind_panel(panel);
  const InfoBuffer *buffer = static_cast<const InfoBuffer *>(callbackData);
  set_controls_freq_off(panel, control);
  // Dimming comes before the search, so a quantity missing from the buffer leaves the diagrams
  // dimmed and the earlier index in place.
  FREQUENZ_dimm(panel);
  const int e = FindPaddedEntry(buffer, name);
  if (e >= 0) {
    freq_selected_entry[0] = static_cast<uint16_t>(e);
    FREQUENZ_undimm(buffer, panel);
  }
  return 0;
}

int actual_for_popup(InfoBuffer *buffer) { return Freq_actual(buffer); }
const QuantityDayPopup kPopup = {32.001f, freq_selected_entry, freq_day_selection, actual_for_popup};
}  // namespace

// A null pointer brings back frequenz_prep, so g_prepare is never null.
void FrequencyFrontEnd_SetPreparation(EvalPrepareFn prepare) { g_prepare = prepare ? prepare : frequenz_prep; }

int fmin(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d, "minf"); }
int fmax(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d, "maxf"); }
int fmean(int p, int c, int e, void *d, int, int) { return choose(p, c, e, d, "fmean"); }

// The pressed switch is cleared along with the others, so it has to be set last.
void set_controls_freq_off(int panel, int control) {
  for (int c : {kMin, kMax, kMean}) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
}

int get_controls_freq_on(int panel) {
  for (int c : {kMin, kMax, kMean}) {
    int on = 0;
    GetCtrlVal(panel, c, &on);
    if (on) return c;
  }
  return -1;
}

int FREQUENZ_dimm(int panel) {
  DimControls(panel, kDiagrams, 3, 1);
  return 0;
}

// Dims nothing itself, so it relies on an earlier FREQUENZ_dimm to keep the popup dimmed for day
// records. A null buffer counts as not being one.
int FREQUENZ_undimm(const InfoBuffer *buffer, int panel) {
  DimControls(panel, kDiagrams, 2, 0);
  // Day records have no time of day to fold.
  if (!buffer || buffer->file_type_kind != kTD) SetCtrlAttribute(panel, kDayPopup, ATTR_DIMMED, 0);
  return 0;
}

int Freq_actual(InfoBuffer *buffer) { return KeepCurrent(buffer, g_prepare); }

int freqp(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  // The refresh runs first because it may prepare the buffer again; the entry is then judged on
  // the refreshed data, and nothing is drawn unless both steps succeed.
  if (Freq_actual(buffer) == 0 && SelectedEntryDrawable(buffer, freq_selected_entry[0]))
    ShowPreparedGraph(gr_prepP(0, buffer, freq_selected_entry));
  return 0;
}

int freqxt(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  if (Freq_actual(buffer) == 0 && SelectedEntryDrawable(buffer, freq_selected_entry[0]))
    ShowPreparedGraph(gr_prepXt(0, buffer, freq_selected_entry));
  return 0;
}

int freq_load_daypanel(int, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) QuantityDayPopup_Open(&kPopup, callbackData, freqday, freq_change_day);
  return 0;
}

int freqday(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) QuantityDayPopup_Ok(&kPopup, panel);
  return 0;
}

int freq_change_day(int panel, int control, int event, void *, int eventData1, int eventData2) {
  // There is no event filter here, unlike in the other callbacks: the shared popup code gets each
  // event with its data.
  return QuantityDayPopup_Change(&kPopup, panel, control, event, eventData1, eventData2);
}

int shut_freq(int panel, int, int event, void *callbackData, int, int) {
  if (event == EVENT_COMMIT) close_panel(panel, static_cast<InfoBuffer *>(callbackData));
  return 0;
}

namespace {
int prepare_freq(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  // Calls frequenz_prep directly, so a preparation set through FrequencyFrontEnd_SetPreparation
  // does not reach this row.
  return frequenz_prep(buffer, kind, begin, end, mode);
}

// The availability pass presses the mean switch first: that binds the rest.
const SetPanelBinding kPanel[] = {{kMin, kMin, fmin},
                                  {kMax, kMax, fmax},
                                  {kMean, kMean, fmean},
                                  {kLevelTime, kLevelTime, freqxt},
                                  {kProbability, kProbability, freqp},
                                  {kDayPopup, kDayPopup, freq_load_daypanel}};
void bind_panel(int panel) { BindSetPanel(panel, kPanel, static_cast<int>(sizeof kPanel / sizeof kPanel[0])); }
}  // namespace

void FrequencyFrontEnd_Register(void) {
  std::vector<CviCallbackEntry> callbacks;
  std::vector<EvalForwardRow> rows;
  // Puts a callback into both tables under the same name; the prepare row further down goes into
  // the forward rows only.
  auto add = [&](const char *name, CtrlCallbackPtr fn) {
    callbacks.push_back({name, fn, nullptr, nullptr, nullptr});
    rows.push_back({6, name, fn, nullptr, nullptr, nullptr, nullptr, nullptr});
  };
  add("fmin", fmin);
  add("fmax", fmax);
  add("fmean", fmean);
  add("freqp", freqp);
  add("freqxt", freqxt);
  add("freq_load_daypanel", freq_load_daypanel);
  add("freqday", freqday);
  add("freq_change_day", freq_change_day);
  add("shut_freq", shut_freq);
  rows.push_back({6, "prepare", nullptr, prepare_freq, nullptr, nullptr, nullptr, nullptr});
  cvi_register_callbacks(callbacks.data(), static_cast<int>(callbacks.size()));
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
}
