// The oscilloscope evaluation's controls, in the user-interface thread.
#include "trigaus.h"

#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "graph/graph_first_plot.h"
#include "shell/shell_standins.h"
#include "trigger_prep.h"
#include "views/harmonic_selection.h"

namespace {

// Holds the selection state of the oscilloscope evaluation and sets the controls of its panel. The
// selection arrays, choice mode and panel handles are module globals, put into their start state
// during static initialization. Trig_actual decides whether a record must be prepared again and
// hands the work to a replaceable function pointer. The dimming and on/off helpers work on control
// numbers alone, while the menu callback passes display items on to the callbacks registered for
// the current evaluation set.
const int kDisplayButtons[] = {20, 2, 18, 17, 16, 19};
const int kChoiceButtons[] = {11, 10, 9, 8, 3, 4, 6, 7, 14, 13, 12};
const int kOffButtons[] = {5, 22, 14, 13, 12, 11, 10, 9, 8, 3, 4, 6, 7};
enum { kWaveformItem = 327, kSpectrumItem = 328 };

void undim(int panel, std::initializer_list<int> controls) {
  if (panel <= 0) return;
  for (int control : controls) SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
}

}  // namespace

uint16_t kanal_sel_trg[kTrgChannelRows], kanal_sel_rto[kTrgChannelRows];
uint16_t phase_sel_trg[kTrgPhaseSlots], phase_sel_rto[kTrgPhaseSlots];
uint16_t sym_sel_trg[kTrgPhaseSlots], sym_sel_rto[kTrgPhaseSlots];
uint16_t dig_sel_trg[kTrgDigitalInputs], dig_sel_rto[kTrgDigitalInputs];
int16_t trig_choice_mode = 0;
int oszi_panel = -1, dig_panel = -1;

namespace {
// The selections start as not chosen before any callback runs.
const bool g_started = [] {
  // Zero-filled static storage would read as entry 0 in the channel and digital arrays, so 1000
  // has to be written explicitly.
  TrigAus_ResetForTests();
  return true;
}();

int prepare_recorded(InfoBuffer *record, int kind, double begin, double end, int mode) {
  return trigger_prep(record, kind, begin, end, mode, 0, nullptr);
}
TrigAusPrepareFn g_prepare = prepare_recorded;
}  // namespace

void TrigAus_SetPreparation(TrigAusPrepareFn prepare) { g_prepare = prepare ? prepare : prepare_recorded; }

// Either array may be null and is then skipped; a non-null one must hold at least n elements.
void reset_buf(uint16_t *recorded, uint16_t *online, int n) {
  for (int i = 0; i < n; i++) {
    if (recorded) recorded[i] = kTrgNotChosen;
    if (online) online[i] = kTrgNotChosen;
  }
}

void reset_phasebuf(uint16_t *recorded, uint16_t *online, int n) {
  for (int i = 0; i < n; i++) {
    if (recorded) recorded[i] = 0;
    if (online) online[i] = 0;
  }
}

// Also runs at program start. It only forgets the panel handles and discards no panel, so an open
// one would stay on screen.
void TrigAus_ResetForTests(void) {
  reset_buf(kanal_sel_trg, kanal_sel_rto, kTrgChannelRows);
  reset_buf(dig_sel_trg, dig_sel_rto, kTrgDigitalInputs);
  reset_phasebuf(phase_sel_trg, phase_sel_rto, kTrgPhaseSlots);
  reset_phasebuf(sym_sel_trg, sym_sel_rto, kTrgPhaseSlots);
  trig_choice_mode = 0;
  oszi_panel = dig_panel = -1;
}

int Trig_actual(InfoBuffer *info) {
  if (!info) return -1;
  double begin = 0.0, end = 0.0;
  const int differs = compare_timepan(info, &begin, &end);
  double start = 0.0;
  int count = 0, chosen = 0;
  get_online_trg_count_buffer(&start, &count, &chosen);
  // An unchanged span alone is not enough to skip: freed buffers or a nonzero chosen still lead to
  // a new preparation.
  if (differs == 0 && !info->buffers_freed && !chosen) return 0;
  return g_prepare(info, getActualFileType(), begin, end, 0) < 0 ? -1 : 0;
}

int trig_dimm(int panel) {
  if (panel <= 0) return 0;
  for (int control : kDisplayButtons) SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  return 0;
}

// Only removes dimming. When the choice changes from channels to a phase, 20 and 18 stay enabled
// unless trig_dimm ran first.
int trig_undimm(InfoBuffer *, int panel, int mode, int, const unsigned short *, const unsigned short *) {
  if (mode == kTrgChoiceChannels) undim(panel, {20, 18, 19});
  else if (mode == kTrgChoicePhase) undim(panel, {17, 16, 19});
  return 0;
}

int online_undimm(InfoBuffer *, int panel, int mode, const unsigned short *, const unsigned short *) {
  if (mode == kTrgChoiceChannels) undim(panel, {20, 18, 19});
  else if (mode == kTrgChoicePhase) undim(panel, {17, 16});
  return 0;
}

int get_controls_trig_on(int panel) {
  for (int control : kChoiceButtons) {
    int on = 0;
    // A control that cannot be read counts as off. Array order decides between several that are
    // on: with 9 and 14 both set, 9 is returned.
    if (GetCtrlVal(panel, control, &on) >= 0 && on != 0) return control;
  }
  return -1;
}

int set_controls_trig_off(int panel, int control) {
  if (panel <= 0) return 0;
  for (int c : kOffButtons) SetCtrlVal(panel, c, 0);
  // Must follow the loop, which also clears this control if it is listed: 14 goes to 0 and then to
  // 1.
  if (control > 0) SetCtrlVal(panel, control, 1);
  return 0;
}

int load_oszipanel_menu(int panel, int control, int event, void *callbackData, int, int eventData2) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  switch (eventData2) {
    case kWaveformItem:
      return EvalForward_Ctrl(get_evaluation_set_actual(), "trigxt", panel, control, EVENT_COMMIT, info);
    case kSpectrumItem:
      return EvalForward_Ctrl(get_evaluation_set_actual(), "trigfft", panel, control, EVENT_COMMIT, info);
    case 329:
    case 334:
      // The fundamental and the harmonics 2 .. 50.
      return insertharm_without_var(0, 0, info, eventData2, 0, 0, 0, 0, 0, 1, 1);
    default:
      return 0;
  }
}
