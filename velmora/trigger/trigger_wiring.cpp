// How the oscilloscope evaluation is reached: the choice panels' callbacks
// by name, the set panel's controls bound on its first availability pass
// (the panel file is loaded below this module and names none of them), and
// the rows of evaluations 7 (recorded) and 14 (online) in the registration
// table.
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/info_buffer.h"
#include "graph/graph_first_plot.h"
#include "trigaus.h"
#include "trigger_choice.h"
#include "trigger_prep.h"

namespace {

enum { kValueTableButton = 15 };

int evaluation_of(const InfoBuffer *info) { return trg_online(info) ? 14 : 7; }

// The value-table window is its own module's; it is reached by role.
int value_table(int panel, int control, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *info = static_cast<InfoBuffer *>(callbackData);
  return EvalForward_Ctrl(evaluation_of(info), "trigtabelle", panel, control, event, callbackData);
}

struct Binding {
  int control;
  CtrlCallbackPtr fn;
};
const Binding kBindings[] = {{5, load_oszipanel}, {22, load_digipanel}, {14, phase1},  {13, phase2},
                             {12, phase3},        {18, trigxt},         {20, trigfft}, {17, trigpwatt},
                             {16, trigqwatt},     {19, trigphasor},     {2, dig_xt},   {kValueTableButton, value_table}};

// Keeps a callback the panel has already and the callback data the set
// panel gave each control.
void bind_controls(int panel) {
  for (const Binding &b : kBindings) {
    void *bound = nullptr;
    if (GetCtrlAttribute(panel, b.control, ATTR_CALLBACK_FUNCTION_POINTER, &bound) < 0 || bound) continue;
    SetCtrlAttribute(panel, b.control, ATTR_CALLBACK_FUNCTION_POINTER, b.fn);
  }
}

int dim_and_bind(int panel) {
  if (panel > 0) bind_controls(panel);
  return trig_dimm(panel);
}

// The availability pass's refresh reads an open panel's choice again and
// opens none.
int refresh_oszipanel(int panel, int control, int event, void *callbackData, int, int) {
  return load_oszipanel(panel, control, event, callbackData, -1, 0);
}
int refresh_digipanel(int panel, int control, int event, void *callbackData, int, int) {
  return load_digipanel(panel, control, event, callbackData, -1, 0);
}

int phasor_of_order(int, int, int, void *callbackData, int, int) {
  return trigphasor_inside(static_cast<InfoBuffer *>(callbackData));
}

// The owning panels send the discard event through the table.
int close_oszi(int panel, int, int event, void *callbackData, int d1, int d2) {
  return OsziChannelSelectPanel(panel, event, callbackData, d1, d2);
}
int close_dig(int panel, int, int event, void *callbackData, int d1, int d2) {
  return DigChannelSelectPanel(panel, event, callbackData, d1, d2);
}

int prepare_available(InfoBuffer *record, int kind, double begin, double end, int mode) {
  return trigger_prep(record, kind, begin, end, mode, 0, nullptr);
}

}  // namespace

void TrigAus_Register(void) {
  static const CviCallbackEntry callbacks[] = {
      CVI_CTRL_CALLBACK(kanal1),          CVI_CTRL_CALLBACK(Oszi_Schlieszen), CVI_PANEL_CALLBACK(OsziChannelSelectPanel),
      CVI_CTRL_CALLBACK(digital_ausw),    CVI_CTRL_CALLBACK(Dig_Schlieszen),  CVI_PANEL_CALLBACK(DigChannelSelectPanel),
      CVI_CTRL_CALLBACK(load_oszipanel),  CVI_CTRL_CALLBACK(load_digipanel),  CVI_CTRL_CALLBACK(load_oszipanel_menu),
      CVI_CTRL_CALLBACK(phase1),          CVI_CTRL_CALLBACK(phase2),          CVI_CTRL_CALLBACK(phase3),
      CVI_CTRL_CALLBACK(trigxt),          CVI_CTRL_CALLBACK(trigfft),         CVI_CTRL_CALLBACK(trigpwatt),
      CVI_CTRL_CALLBACK(trigqwatt),       CVI_CTRL_CALLBACK(trigphasor),      CVI_CTRL_CALLBACK(dig_xt)};
  cvi_register_callbacks(callbacks, static_cast<int>(sizeof callbacks / sizeof callbacks[0]));

  std::vector<EvalForwardRow> rows;
  auto ctrl = [&](int evaluation, const char *role, EvalCtrlFn fn) {
    rows.push_back({evaluation, role, fn, nullptr, nullptr, nullptr, nullptr, nullptr});
  };
  for (int evaluation : {7, 14}) {
    rows.push_back({evaluation, "prepare", nullptr, prepare_available, nullptr, nullptr, nullptr, nullptr});
    rows.push_back({evaluation, "trig_dimm", nullptr, nullptr, dim_and_bind, nullptr, nullptr, nullptr});
    rows.push_back({evaluation, "get_controls_trig_on", nullptr, nullptr, get_controls_trig_on, nullptr, nullptr,
                    nullptr});
    ctrl(evaluation, "load_oszipanel", load_oszipanel);
    ctrl(evaluation, "load_digipanel", load_digipanel);
    ctrl(evaluation, "refresh_oszipanel", refresh_oszipanel);
    ctrl(evaluation, "refresh_digipanel", refresh_digipanel);
    ctrl(evaluation, "load_oszipanel_menu", load_oszipanel_menu);
    ctrl(evaluation, "trigxt", trigxt);
    ctrl(evaluation, "trigfft", trigfft);
    ctrl(evaluation, "phase1", phase1);
    ctrl(evaluation, "phase2", phase2);
    ctrl(evaluation, "phase3", phase3);
    ctrl(evaluation, "trigpwatt", trigpwatt);
    ctrl(evaluation, "trigqwatt", trigqwatt);
    ctrl(evaluation, "trigphasor", trigphasor);
    ctrl(evaluation, "trigphasor_inside", phasor_of_order);
    ctrl(evaluation, "dig_xt", dig_xt);
  }
  ctrl(0, "OsziChannelSelectPanel", close_oszi);
  // The evaluation window's cursor restarts the online trigger count.
  rows.push_back({0, "reset_online_trg_count_buffer", nullptr, nullptr, nullptr, nullptr, nullptr,
                  [] { reset_online_trg_count_buffer(); }});
  ctrl(0, "DigChannelSelectPanel", close_dig);
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
}
