// The displays of the oscilloscope evaluation (module trigaus): waveforms
// and spectra of the chosen channels, power spectra and phasors of the
// chosen phase, and the symmetrical-component bars.
#include <cstdio>
#include <cstring>

#include "cvi_userint.h"
#include "evaluation/info_buffer.h"
#include "graph/graph_first_plot.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_records.h"
#include "trigaus.h"
#include "trigger_choice.h"
#include "views/graph_prep_bars.h"
#include "views/graph_prep_phasor.h"
#include "views/graph_prep_series.h"

namespace {

enum { kPhasorOrder = 21 };

void show(int graph) {
  if (graph < 0) graph = -graph;
  if (graph > 0) GraphPanelFormatierenUndAnzeigen(graph);
}

// The channels' graphs gathered in one graph panel.
int channel_graphs(int event, void *callbackData, TrgGraphFn graph, bool waveform) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  if (trg_ready(info) < 0) return -1;
  if (waveform && trg_online(info)) Property_SetActiveGraphReferenzTime(-1.0);
  reset_online_trg_count_buffer();
  trg_gather(graph, info, trg_channels(info), trg_row_count(), true);
  if (waveform) SetWaitCursor(0);
  return 0;
}

int phase_graph(int event, void *callbackData, TrgGraphFn graph) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  if (trg_ready(info) < 0) return -1;
  show(graph(trg_graph_flag(info), info, trg_phase(info)));
  return 0;
}

// The entry named like `source` with its first characters (at most `keep`)
// and `prefix` in place of its first five; 1000 when there is none.
uint16_t renamed_entry(const InfoBuffer *info, uint16_t source, size_t keep, const char *prefix) {
  if (source == 0 || source >= kInfoBufferEntries) return kTrgNotChosen;
  char name[kInfoEntryText] = "";
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(keep), info->entries[source].text);
  if (std::strlen(name) < 5) return kTrgNotChosen;
  std::memcpy(name, prefix, 5);
  const int entry = GetInfoBufferFromEvaluationName(info, name);
  return static_cast<uint16_t>(entry > 0 ? entry : static_cast<int>(kTrgNotChosen));
}

}  // namespace

int trigxt(int, int, int event, void *callbackData, int, int) {
  return channel_graphs(event, callbackData, gr_prepXt, true);
}

int trigfft(int, int, int event, void *callbackData, int, int) {
  return channel_graphs(event, callbackData, gr_prepFFTbar, false);
}

int trigpwatt(int, int, int event, void *callbackData, int, int) {
  return phase_graph(event, callbackData, gr_prepFFTLeistung_real);
}

int trigqwatt(int, int, int event, void *callbackData, int, int) {
  return phase_graph(event, callbackData, gr_prepFFTLeistung_imag);
}

int trigphasor(int panel, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (panel > 0) SetCtrlVal(panel, kPhasorOrder, 1);
  return trigphasor_inside(static_cast<InfoBuffer *>(callbackData));
}

int trigphasor_inside(InfoBuffer *info) {
  if (trg_ready(info) < 0) return -1;
  if (trg_online(info)) reset_online_trg_count_buffer();
  const uint16_t *phase = trg_phase(info);
  if (phase[0] != 0 && phase[1] != 0) {
    // "Kanal1" of the phase's voltage leads to its power spectrum "Sppow1".
    uint16_t entry[3] = {renamed_entry(info, phase[0], 6, "Sppow"), kTrgNotChosen, kTrgNotChosen};
    if (entry[0] < kTrgNotChosen) show(gr_prepPhasor(trg_graph_flag(info), info, entry));
    return 0;
  }
  // Each chosen channel's spectrum entry: "Kanal1 UL1" gives "Spect1 UL1".
  uint16_t spectra[kTrgChannelRows];
  reset_buf(spectra, nullptr, kTrgChannelRows);
  const uint16_t *channels = trg_channels(info);
  for (int r = 0; r < trg_row_count(); r++)
    if (channels[r] < kTrgNotChosen) spectra[r] = renamed_entry(info, channels[r], 20, "Spect");
  SetWaitCursor(1);
  trg_gather(gr_prepPhasor, info, spectra, trg_row_count(), true);
  SetWaitCursor(0);
  return 0;
}

int SymetrBar_Anzeigen(InfoBuffer *searched, InfoBuffer *shown, int mode) {
  trig_choice_mode = static_cast<int16_t>(mode);
  if (!searched || !shown) return -1;
  uint16_t *sym = trg_sym(searched);
  static const char *const kLabels[kTrgPhaseSlots] = {"UL1", "UL2", "UL3"};
  const int count = searched->entry_count < kInfoBufferEntries ? searched->entry_count : kInfoBufferEntries;
  for (int p = 0; p < kTrgPhaseSlots; p++)
    for (int e = 1; e < count; e++) {
      const char *name = searched->entries[e].text;
      if (name[0] == 'K' && std::strlen(name) >= 10 && std::strncmp(name + 7, kLabels[p], 3) == 0) {
        sym[p] = static_cast<uint16_t>(e);
        break;
      }
    }
  TrgGraphFn graph = mode == kTrgZeroSequence       ? gr_prepSymetrBar_nullsyst
                     : mode == kTrgPositiveSequence ? gr_prepSymetrBar_mitsyst
                     : mode == kTrgNegativeSequence ? gr_prepSymetrBar_gegensyst
                                                    : nullptr;
  if (!graph) return 0;
  // Online data are shown as they are; a recorded record is brought up to date.
  if (!trg_online(shown) && Trig_actual(shown) < 0) return -1;
  show(graph(trg_graph_flag(shown), shown, trg_sym(shown)));
  return 0;
}
