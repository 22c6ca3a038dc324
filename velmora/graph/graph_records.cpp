/*
 * Builds, fills, reads and frees the diagram records of the graph display, and holds its module
 * state. A diagram is created first and its buffers are filled one by one, which hands the data
 * arrays over to it until graph_free_diagram releases them together. The attribute readers start
 * from a panel number, reach the panel record through the panel's callback data and answer -1 when
 * the panel is no graph panel. Default scaling and reference time live in graph_state, which gets
 * its start values during static initialisation. A small list helper keeps zero-terminated lists
 * of plot handles.
 */
#include "graph_records.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"
#include "shell/custom_memory.h"
#include "shell/shell_standins.h"

GraphModuleState graph_state;

namespace {
const int kDefaultColours[kGraphColours] = {
    0x0000FF, 0xFF0000, 0x00E000, 0xE0E000, 0xFF00FF, 0x00E0E0, 0x800000, 0x000080, 0x008000, 0x008080,
    0x800080, 0x808000, 0xC0C0C0, 0x808080, 0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xE0E000, 0xFF00FF,
};
const int kDefaultAttributeIds[6] = {6, 7, 8, 9, 11, 12};
const double kUnsetMin = 1e32, kUnsetMax = -1e32;
const int kTRG = 7, kRTO = 12, kRT4 = 17;

// The record of a graph panel: its constant name must be "GRPANEL".
graph_panelstruct *graph_panel_record(int panel) {
  if (panel <= 0) return nullptr;
  char name[256] = "";
  // The name test has to come before the cast below: callback data is an untyped pointer, and
  // another kind of panel may keep something else there.
  if (GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name) < 0 || std::strcmp(name, "GRPANEL") != 0) return nullptr;
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<graph_panelstruct *>(data);
}

// The phase of a trigger diagram from its name's second word ("U UL2": 2;
// the mid-point channels "UMP"/"IMP": 4).
int trigger_phase(const char *name) {
  char first[31] = "", second[31] = "";
  // The width of 30 leaves room for the closing zero in the 31-byte arrays. A name with a single
  // word gives phase 0.
  if (std::sscanf(name, "%30s %30s", first, second) != 2) return 0;
  if (std::strncmp(second, "UMP", 3) == 0 || std::strncmp(second, "IMP", 3) == 0) return 4;
  int phase = 0;
  // For "UL2" the text from index 2 on is "2", so the phase is 2. Without a digit there the phase
  // stays 0.
  if (std::strlen(second) > 2) std::sscanf(second + 2, "%d", &phase);
  return phase;
}
}  // namespace

void GraphState_Reset(void) {
  GraphModuleState &s = graph_state;
  // Clearing the bytes is valid as long as the state holds plain values and pointers; a member
  // with a constructor would rule it out. Zoom_Datastruct_vector becomes null without its target
  // being freed.
  std::memset(&s, 0, sizeof s);
  // The minimum starts far above the maximum, which marks the range as empty: the first ordinary
  // value compared against it replaces both ends.
  s.x_default_min = s.y_default_min = kUnsetMin;
  s.x_default_max = s.y_default_max = kUnsetMax;
  s.reference_time = -1.0;
  s.cmTriggerTimeIniValue = -1.0;
  s.cmFlaggingMarker_LineWidth = 1;
  s.cmTriggerTime_LineWidth = 2;
  s.m_DisplayPlots = 0;
  s.m_DefaultFlaggingFarben = s.m_AktuelleFlaggingFarben = 0xFBBF84;
  for (int k = 0; k < kGraphColours; k++) {
    s.m_DefaultDiagrammFarben[k] = s.m_AktuelleDiagrammFarben[k] = kDefaultColours[k];
    s.m_DefaultDiagrammStrichStaerken[k] = s.m_AktuelleDiagrammStrichStarken[k] = 1;
  }
  s.cursor_point_style = 1;
  s.cursor1_colour = 0x336666;
  s.cursor2_colour = 0xCC0000;
}

namespace {
// The start values hold before any call.
struct StateAtStart {
  StateAtStart() { GraphState_Reset(); }
} g_stateAtStart;
}  // namespace

graph_datastruct *constructor_graph_datastruct(int lastIndex, int xType, int yType, int prepKind,
                                               const int16_t *channels, int fileTypeKind) {
  auto *d = static_cast<graph_datastruct *>(callocmy(1, sizeof(graph_datastruct)));
  if (!d) return nullptr;
  // The x buffer counts as index 0, so a lastIndex of 2 gives three buffers: the x values and
  // curves 1 and 2.
  d->buffer_count = lastIndex + 1;
  d->attr[2] = xType;
  d->attr[3] = yType;
  d->file_type_kind = static_cast<int16_t>(fileTypeKind);
  for (int f = 0; f < kGraphFeeders; f++) d->feeder_sum_flags[f] = get_summe_abgang(f);
  d->harmonic_number = -1;
  d->x_axis_kind = 5;
  d->x_fraction_flag = 1;
  d->x_time_divisor = 1.0;
  d->x_time_unit = 4;
  d->chansel = static_cast<graph_chanselstruct *>(callocmy(1, sizeof(graph_chanselstruct)));
  if (!d->chansel) {
    std::free(d);
    return nullptr;
  }
  d->chansel->prep_kind = prepKind;
  int16_t *to = d->chansel->channels;
  // The caller's array must hold as many entries as are copied: 12 for kRT4, 3 for kRTO, else 1. A
  // null array puts -1 into those entries.
  const int copied = fileTypeKind == kRT4 ? kGraphChannels : fileTypeKind == kRTO ? 3 : 1;
  for (int c = 0; c < copied; c++) to[c] = channels ? channels[c] : -1;
  return d;
}

// The values are not copied: the diagram keeps the pointer and graph_free_diagram frees it. After
// -1 nothing was taken over and the caller still owns the array.
int constructor_graph_bufstruct(graph_datastruct *diagram, int i, int id, int count, int elementSize, void *values,
                                int valueType, int argA, int argB, int index, int aux, const char *name,
                                const char *unit) {
  if (!diagram || i < 0 || i >= kGraphBuffers) return -1;
  graph_bufstruct &b = diagram->buffers[i];
  b.id = id;
  b.count = count;
  b.element_size = elementSize;
  b.values = values;
  b.value_type = valueType;
  b.arg_a = argA;
  b.arg_b = argB;
  b.index = index;
  b.aux = aux;
  // This drops an earlier offset and, for buffer 0, the flag that some buffer has one, so
  // SetGraphBuffer_X_Offset belongs after the buffers are constructed.
  b.x_offset = 0;
  std::snprintf(b.name, sizeof b.name, "%s", name ? name : "");
  std::snprintf(b.unit, sizeof b.unit, "%s", unit ? unit : "");
  return 0;
}

int ConstructorGraphBufferStruct(graph_datastruct *diagram, const gr_prep_data *record, int i, int id, int valueType,
                                 int argA, int argB, int index, int aux, const char *name, const char *unit) {
  // The index has to fit both the preparation record and the diagram; the second limit is tested
  // in constructor_graph_bufstruct.
  if (!record || i < 0 || i >= kPrepCurves) return -1;
  if (constructor_graph_bufstruct(diagram, i, id, record->count[i], record->element_size[i], record->values[i],
                                  valueType, argA, argB, index, aux, name, unit) != 0)
    return -1;
  // These two arrays change owner together with the values, so the preparation record must not
  // free them afterwards.
  diagram->buffers[i].x_values = record->times[i];
  diagram->buffers[i].status = record->status[i];
  return 0;
}

void graph_free_diagram(graph_datastruct *diagram) {
  if (!diagram) return;
  // The loop covers all five buffers whatever buffer_count says, so unused ones must hold null
  // pointers. The plot lists are freed as memory only; the plots themselves are not deleted from
  // the graph.
  for (graph_bufstruct &b : diagram->buffers) {
    freeNULL(&b.values);
    freeNULL(&b.x_values);
    freeNULL(&b.status);
    freeNULL(&b.work);
    freeNULL(&b.segment_plots);
    freeNULL(&b.segment_keys);
    freeNULL(&b.flag_plots);
  }
  freeNULL(&diagram->chansel);
  std::free(diagram);
}

int SetGraphDatastrAttribute(graph_datastruct *diagram, int id, const void *value) {
  if (!diagram) return 0;
  diagram->text[0] = '\0';
  if (!value) return 0;
  if (id == 0 || id == 1) diagram->attr[id] = *static_cast<const int *>(value);
  else if (id == 103) std::snprintf(diagram->text, sizeof diagram->text, "%s", static_cast<const char *>(value));
  return 0;
}

int GetGraphDatastrAttribute(int panel, int n, int id, void *out) {
  graph_panelstruct *p = graph_panel_record(panel);
  if (!p || n < 0 || n >= p->diagram_count || n >= kGraphDiagramSlots || !p->diagrams[n]) return -1;
  const graph_datastruct &d = *p->diagrams[n];
  // The phase comes back as the function's result, not through out, so this id is answered before
  // the null test.
  if (id == 108) return d.file_type_kind == kTRG ? trigger_phase(d.name) : 0;
  if (!out) return 0;
  // The caller must pass storage that matches the id, as nothing here can check it. The strings
  // are copied without a length, so the target needs the field's full size, 260 bytes for id 103.
  switch (id) {
    case 0: case 1: case 2: case 3: case 4: *static_cast<int *>(out) = d.attr[id]; break;
    case 100: std::strcpy(static_cast<char *>(out), d.title); break;
    case 101: *static_cast<double *>(out) = d.start_time; break;
    case 102: *static_cast<double *>(out) = d.end_time; break;
    case 103: std::strcpy(static_cast<char *>(out), d.text); break;
    case 104: *static_cast<int16_t *>(out) = d.file_type_kind; break;
    case 105: std::strcpy(static_cast<char *>(out), d.x_title); break;
    case 106: std::strcpy(static_cast<char *>(out), d.y_title); break;
    case 107: {
      // The colours start at plot_styles[1], since entry 0 belongs to the x buffer: a buffer_count
      // of 3 gives two colours and the result 2. Room for four ints is enough.
      int curves = d.buffer_count - 1;
      if (curves > kGraphBuffers - 1) curves = kGraphBuffers - 1;
      for (int k = 0; k < curves; k++) static_cast<int *>(out)[k] = d.plot_styles[k + 1].colour;
      return curves < 0 ? 0 : curves;
    }
    case 110: *static_cast<int *>(out) = d.buffers[0].aux; break;
    case 111: std::strcpy(static_cast<char *>(out), d.buffers[0].name); break;
    case 112: *static_cast<int *>(out) = d.x_axis_kind; break;
    case 113: std::memcpy(out, d.tag_text, sizeof d.tag_text); break;
    default: break;
  }
  return 0;
}

int GetGraphAttribute(int panel, int id, void *out) {
  graph_panelstruct *p = graph_panel_record(panel);
  if (!p || !out) return -1;
  if (id == 100) {
    const graph_datastruct *first = p->diagram_count > 0 ? p->diagrams[0] : nullptr;
    *static_cast<int *>(out) = first && first->chansel ? first->chansel->prep_kind : 0;
    return 0;
  }
  if (id == 109) {
    *static_cast<double *>(out) = p->stored_time;
    return 0;
  }
  // The position in this array is the attribute id, so 3 reads diagram_count and 10 log_x_active.
  // A field inserted in the middle would shift the ids that callers use.
  const int fields[] = {p->time_absolute, p->zoom_depth, p->graph_kind, p->diagram_count, p->left_diagram,
                        p->right_diagram, p->minmax_mode, p->log_x, p->style_switch_locked, p->time_switch_locked,
                        p->log_x_active, p->attr11, p->table_layout, p->flagging_hidden};
  if (id < 0 || id > 13) return -1;
  *static_cast<int *>(out) = fields[id];
  return 0;
}

int SetGraphBuffer_X_Offset(graph_datastruct *diagram, int i, int offset) {
  // A zero offset is ignored, so it cannot take back an earlier one. The offset counts bytes, as
  // the redraw adds it to a char pointer.
  if (!diagram || offset == 0 || i < 0 || i >= kGraphBuffers) return 0;
  diagram->buffers[i].x_offset = offset;
  diagram->buffers[0].x_offset = 1;
  return 0;
}

int SetGraphDefaultAttribute(int id, int value) {
  for (int k = 0; k < 6; k++)
    if (kDefaultAttributeIds[k] == id) {
      graph_state.default_attributes[k] = value;
      return 0;
    }
  return -1;
}

namespace {
void store_scaling(int mode, double min, double max, double *storedMin, double *storedMax) {
  // Mode 0 keeps the given range and mode 1 stores an inverted, empty one; with other modes the
  // stored range stays as it was.
  if (mode == 0) {
    *storedMin = min;
    *storedMax = max;
  } else if (mode == 1) {
    *storedMin = DBL_MAX;
    *storedMax = -DBL_MAX;
  }
}
}  // namespace

int SetGraphXAxisDefaultScalingMode(int mode, double min, double max) {
  store_scaling(mode, min, max, &graph_state.x_default_min, &graph_state.x_default_max);
  return 0;
}

int SetGraphYAxisDefaultScalingMode(int mode, double min, double max) {
  store_scaling(mode, min, max, &graph_state.y_default_min, &graph_state.y_default_max);
  return 0;
}

void Property_SetActiveGraphReferenzTime(double time) { graph_state.reference_time = time; }
double Property_GetActiveGraphReferenzTime(void) { return graph_state.reference_time; }

int GetActiveGraphPanel(void) {
  int tools = graph_state.icon_graphpanel[0];
  void *data = nullptr;
  // The tool panel's callback data is the record of the graph panel it serves, so it is read
  // directly, without the name test of graph_panel_record.
  if (tools <= 0 || GetPanelAttribute(tools, ATTR_CALLBACK_DATA, &data) < 0 || !data) return -1;
  return static_cast<graph_panelstruct *>(data)->panel;
}

int SetGenericGraphEventToLeftDoubleClick(int panel) {
  graph_panelstruct *p = graph_panel_record(panel);
  if (p) p->generic_event = 4;
  return 0;
}

int graph_plotlist_add(int **list, int plot) {
  if (!list) return -1;
  size_t used = 0;
  if (*list)
    while ((*list)[used]) used++;
  // Room grows in steps of 64 plots; the list always ends with a zero.
  const size_t step = 64;
  // The capacity is not stored but worked out from the entries plus the end zero: 62 plots give 64
  // places, still enough for one more, while 63 plots make the list grow to 128. A list allocated
  // in other sizes must therefore not be passed in.
  const size_t room = *list ? (used + 1 + step - 1) / step * step : 0;
  if (used + 2 > room) {
    // When realloc fails the old list is still valid and stays with the caller.
    int *grown = static_cast<int *>(std::realloc(*list, (room + step) * sizeof(int)));
    if (!grown) return -1;
    *list = grown;
  }
  (*list)[used] = plot;
  (*list)[used + 1] = 0;
  return 0;
}

void graph_plotlist_free(int **list) { freeNULL(list); }
