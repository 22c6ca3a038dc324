/*
 * Lets one of ten quantities be chosen on the panel of evaluation 9 and draws its probability or
 * level-time diagram. A switch press clears the group, dims both diagrams, looks the quantity up
 * by name and frees the diagrams its entry type allows. The index found is kept in one shared
 * variable, which the two diagram callbacks read after refreshing the buffer. The power-factor
 * scaling is shared state too: selection marks it, the level-time diagram settles it and the
 * probability diagram sets it aside.
 */
#include "rnd_front_end.h"

#include <vector>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_forward.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/rnd_prep.h"
#include "graph/graph_panel_format.h"
#include "graph_prep_series.h"
#include "quantity_front_end.h"
#include "shell/vlm695.h"

// Changed only when a lookup succeeds; after a miss the old index stays, but both diagrams are
// dimmed.
uint16_t rnd_selected_entry = 0;

namespace {
EvalPrepareFn g_prepare = rnd_prep;
enum { kLambda = 2, kProbability = 12, kLevelTime = 13 };
enum {
  kQuadratSkalar = 1,
  kPairTimeQuadrat = 2,
  kDensityVector = 8,
  kSkalar = 10,
  kPairTimeSkalar = 11,
  kSkalarIntegral = 16
};

// Several controls may mean one entry: 3 and 5 both give "Imp". An unknown control gives an empty
// name.
const char *quantity_of(int control) {
  switch (control) {
    case 2: return "Lambda";
    case 3:
    case 5: return "Imp";
    case 4:
    case 6: return "Ump";
    case 7: return "P";
    case 8:
    case 9: return "Irms";
    case 10:
    case 11: return "Urms";
    default: return "";
  }
}

void show(int graph) {
  if (graph < 0) graph = -graph;
  if (graph > 0) GraphPanelFormatierenUndAnzeigen(graph);
}

bool entry_valid(const InfoBuffer *buffer) {
  // The index is tested against entry_count before it is used to read the text.
  return buffer && rnd_selected_entry < buffer->entry_count && buffer->entries[rnd_selected_entry].text[0] != ' ';
}
}  // namespace

void rund_set_controls_off(int panel, int control) {
  for (int c : {10, 11, 9, 8, 4, 6, 5, 3, 7, 2}) SetCtrlVal(panel, c, 0);
  SetCtrlVal(panel, control, 1);
  // -1 leaves the scaling open until rundxt() puts the user's option in; another quantity resets
  // it to 0.
  g_CosPhiSkalierung = control == kLambda ? -1 : 0;
}

void rnd_dimm(int panel) {
  SetCtrlAttribute(panel, kProbability, ATTR_DIMMED, 1);
  SetCtrlAttribute(panel, kLevelTime, ATTR_DIMMED, 1);
}

// Frees diagrams by the entry's type and never dims, so rnd_dimm() has to run first. Type 8 frees
// only the probability, type 16 only the level-time diagram, and types 1, 2, 10 and 11 free both.
// Other types, or an index out of range, leave the panel as it was.
void rnd_undimm(int panel, const InfoBuffer *buffer, int entry) {
  if (!buffer || entry < 0 || entry >= kInfoBufferEntries) return;
  switch (buffer->entries[entry].eval_type) {
    case kDensityVector: SetCtrlAttribute(panel, kProbability, ATTR_DIMMED, 0); break;
    case kSkalarIntegral: SetCtrlAttribute(panel, kLevelTime, ATTR_DIMMED, 0); break;
    case kQuadratSkalar:
    case kPairTimeQuadrat:
    case kSkalar:
    case kPairTimeSkalar:
      SetCtrlAttribute(panel, kProbability, ATTR_DIMMED, 0);
      SetCtrlAttribute(panel, kLevelTime, ATTR_DIMMED, 0);
      break;
    default: break;
  }
}

int Rnd_SearchInfoBuffer(int panel, int control, int event, void *callbackData) {
  if (event != EVENT_COMMIT) return 0;
  const InfoBuffer *buffer = static_cast<const InfoBuffer *>(callbackData);
  rund_set_controls_off(panel, control);
  rnd_dimm(panel);
  const int entry = GetInfoBufferFromEvaluationName(buffer, quantity_of(control));
  if (entry >= 0) {
    rnd_selected_entry = static_cast<uint16_t>(entry);
    rnd_undimm(panel, buffer, entry);
  }
  return 0;
}

int Rnd_actual(InfoBuffer *buffer) {
  if (!buffer) return -1;
  double begin = 0, end = 0;
  // A changed span or file type and a set buffers_freed each lead to a new preparation; otherwise
  // the buffer is kept and 0 returned.
  if (compare_timepan(buffer, &begin, &end) != 0 || buffer->buffers_freed)
    return g_prepare(buffer, getActualFileType(), begin, end, 0) < 0 ? -1 : 0;
  return 0;
}

// Null restores rnd_prep; the registered "prepare" row does not use this pointer.
void RndFrontEnd_SetPreparation(EvalPrepareFn prepare) { g_prepare = prepare ? prepare : rnd_prep; }

int rundp(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  const int saved = g_CosPhiSkalierung;
  // Probability is drawn with scaling 0; the former value, perhaps a pending -1, comes back
  // afterwards for the level-time diagram.
  g_CosPhiSkalierung = 0;
  if (Rnd_actual(buffer) == 0 && entry_valid(buffer)) {
    // The graph functions take a selection array; the entry goes into word 0 and the others stay
    // 0.
    const uint16_t selection[3] = {rnd_selected_entry, 0, 0};
    show(gr_prepP(0, buffer, selection));
  }
  g_CosPhiSkalierung = saved;
  return 0;
}

int rundxt(int, int, int event, void *callbackData, int, int) {
  if (event != EVENT_COMMIT) return 0;
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callbackData);
  // Settled before the refresh and the drawing; a value other than -1 is left alone.
  if (g_CosPhiSkalierung == -1) g_CosPhiSkalierung = g_CosPhiScaleCompareFlag;
  if (Rnd_actual(buffer) == 0 && entry_valid(buffer)) {
    const uint16_t selection[3] = {rnd_selected_entry, 0, 0};
    show(gr_prepXt(0, buffer, selection));
  }
  return 0;
}

namespace {
// Declared ahead because the table and the function refer to each other.
int quantity_switch(int panel, int control, int event, void *data, int, int);

// The availability pass presses the voltage switch first: that binds the
// rest.
const SetPanelBinding kPanel[] = {
    {kLambda, 11, quantity_switch}, {kProbability, kProbability, rundp}, {kLevelTime, kLevelTime, rundxt}};

int quantity_switch(int panel, int control, int event, void *data, int, int) {
  // Binding is limited to commits; other events pass through and Rnd_SearchInfoBuffer() returns 0
  // for them.
  if (event == EVENT_COMMIT) BindSetPanel(panel, kPanel, static_cast<int>(sizeof kPanel / sizeof kPanel[0]));
  return Rnd_SearchInfoBuffer(panel, control, event, data);
}
int prepare(InfoBuffer *buffer, int kind, double begin, double end, int mode) {
  return rnd_prep(buffer, kind, begin, end, mode);
}
const char *const kSwitches[] = {"rund_urms", "rund_urms1", "rund_urms2", "rund_irms", "rund_ump",
                                 "rund_ump1", "rund_ump2",  "rund_imp",   "rund_pwatt", "rund_lambda"};
}  // namespace

// Enters each switch and diagram callback both by name and as a row of evaluation 9; the
// preparation goes into the rows only.
void RndFrontEnd_Register(void) {
  std::vector<CviCallbackEntry> callbacks;
  std::vector<EvalForwardRow> rows;
  auto add = [&](const char *name, CtrlCallbackPtr fn) {
    callbacks.push_back({name, fn, nullptr, nullptr, nullptr});
    rows.push_back({9, name, fn, nullptr, nullptr, nullptr, nullptr, nullptr});
  };
  for (const char *name : kSwitches) add(name, quantity_switch);
  add("rundp", rundp);
  add("rundxt", rundxt);
  rows.push_back({9, "prepare", nullptr, prepare, nullptr, nullptr, nullptr, nullptr});
  cvi_register_callbacks(callbacks.data(), static_cast<int>(callbacks.size()));
  EvalForward_Register(rows.data(), static_cast<int>(rows.size()));
}
