// The online display's refresh: by hand (button 6) or by the timer of the
// online panel (control 10 at the interval of control 3 while switch 4 is
// on). A refresh asks the recorder for new data of the active online file
// type, prepares them into the evaluation's display record and redraws every
// window opened from that file type; a failed configuration stops the
// automatic refresh. Also the places that stop it when a setting changes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "evaluation/eig_prep.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "evaluation/selection_table.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_control.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_records.h"
#include "online_acquisition.h"
#include "online_feeders.h"
#include "online_panel.h"
#include "online_settings.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "trigger/trigger_value_table.h"
#include "views/ereign.h"
#include "views/graph_prep_bars.h"
#include "views/graph_prep_phasor.h"
#include "views/graph_prep_series.h"
#include "views/m4_table.h"

namespace {

enum {
  kOscilloscopeKind = 12,
  kTransientKind = 13,
  kEventKind = 15,
  kFeederKind = 17,
  kEventKindList = 2,       // the event panel's list of event kinds
  kEventKindsMax = 100,     // at most this many kinds are read back
  kRefreshingDefault = 11,  // graph default attribute: a diagram is refreshed in place
  kPhasorKind = 15,
};
const double kPhasorReferenceUnset = -1e10;
const double kEventTicksPerSecond = 18.20648193;

typedef int (*GraphPrep)(short panel, InfoBuffer *buffer, const uint16_t *selection);

GraphPrep prep_of_kind(int kind) {
  switch (kind) {
    case 0: return gr_prepXt;
    case 1: return gr_prepFFTbar;
    case 9: return gr_prepFFTLeistung_real;
    case 10: return gr_prepFFTLeistung_imag;
    case 11: return gr_prepSymetrBar_mitsyst;
    case 12: return gr_prepSymetrBar_nullsyst;
    case 13: return gr_prepSymetrBar_gegensyst;
    case kPhasorKind: return gr_prepPhasor;
    case 16: return gr_prepDIG_Xt;
    case 19: return gr_prepAbgangBar;
    default: return nullptr;
  }
}

// The display record of an evaluation set ("data" chained to its panel).
InfoBuffer *display_record(int set) {
  const int panel = get_eval_set_handle(set);
  void *data = nullptr;
  if (panel <= 0 || GetChainedPanelCallbackData(panel, "data", &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

graph_panelstruct *graph_record(int panel) {
  void *data = nullptr;
  if (GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data) < 0) return nullptr;
  return static_cast<graph_panelstruct *>(data);
}

// What a diagram is prepared from: its kind and its selection.
struct DiagramSource {
  int prep_kind;
  uint16_t channels[kGraphChannels];
};

// The first preparation replaces the panel's record with every diagram it
// holds, so the diagrams are read before any of them is prepared again.
std::vector<DiagramSource> diagram_sources(const graph_panelstruct *ps) {
  std::vector<DiagramSource> sources;
  const int count = std::min(ps->diagram_count, static_cast<int>(kGraphDiagramSlots));
  for (int i = 0; i < count; i++) {
    const graph_datastruct *diagram = ps->diagrams[i];
    if (!diagram || !diagram->chansel) continue;
    DiagramSource source{};
    source.prep_kind = diagram->chansel->prep_kind;
    for (int c = 0; c < kGraphChannels; c++) source.channels[c] = static_cast<uint16_t>(diagram->chansel->channels[c]);
    sources.push_back(source);
  }
  return sources;
}

void refresh_graph(int panel, InfoBuffer *buffer) {
  graph_panelstruct *ps = graph_record(panel);
  if (!ps) return;
  SetGraphDefaultAttribute(kRefreshingDefault, 1);
  Reset_OnlineAddPlotsToGraph();
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  const int zoomDepth = GetZoomAxisRange(panel, &xMin, &xMax, &yMin, &yMax);
  int shown = 0;
  for (const DiagramSource &source : diagram_sources(ps)) {
    GraphPrep prep = prep_of_kind(source.prep_kind);
    if (!prep) continue;
    if (source.prep_kind == kPhasorKind)
      if (graph_panelstruct *current = graph_record(panel)) current->stored_time = kPhasorReferenceUnset;
    const int result = prep(static_cast<short>(panel), buffer, source.channels);
    if (result != 0) shown = result;
  }
  // The preparations answer 0 when they refreshed the panel they were given.
  const int target = shown != 0 ? shown : panel;
  GraphPanelFormatierenUndAnzeigen(target);
  if (zoomDepth > 0) ZoomInXYAxis(target < 0 ? -target : target, xMin, xMax, yMin, yMax);
  SetGraphDefaultAttribute(kRefreshingDefault, 0);
}

bool named(int panel, const char *prefix, size_t length) {
  char name[64] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
  return std::strncmp(name, prefix, length) == 0;
}

void redraw_windows(int kind, InfoBuffer *buffer) {
  int handles[kRefreshHandlesMax] = {}, keys[kRefreshHandlesMax] = {};
  const int count = std::min(GetRefreshPanelHandles(kind, handles, keys), static_cast<int>(kRefreshHandlesMax));
  for (int i = 0; i < count; i++) {
    const int window = handles[i];
    if (named(window, "GRPANEL", 5))
      refresh_graph(window, buffer);
    else if (named(window, "TABELLE", 7))
      refreshtabelle(window, buffer);
    else if (named(window, "M4TABLE", 7))
      m4refreshtabelle(window, buffer);
  }
}

// Ends a refresh: the firing control usable again, the cursor back.
int finish(int panel, int control, int result) {
  m_OnlineRefreshBusy = 0;
  if (result != 0) turnoff_timer(panel);
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
  SetWaitCursor(0);
  return result;
}

int refresh_events(int panel, int control) {
  InfoBuffer *buffer = display_record(16);
  if (!buffer) return finish(panel, control, -1);
  std::vector<int> checked;
  bool anyChecked = false;
  if (buffer->event_panel > 0) {
    int items = 0;
    GetNumListItems(buffer->event_panel, kEventKindList, &items);
    items = std::clamp(items, 0, static_cast<int>(kEventKindsMax));
    checked.assign(static_cast<size_t>(items), 0);
    for (int i = 0; i < items; i++) {
      IsListItemChecked(buffer->event_panel, kEventKindList, i, &checked[static_cast<size_t>(i)]);
      anyChecked = anyChecked || checked[static_cast<size_t>(i)];
    }
  }
  if (eig_prep(buffer, 1, 1) != 0) return finish(panel, control, -1);
  if (anyChecked && buffer->event_panel > 0) {
    int items = 0;
    GetNumListItems(buffer->event_panel, kEventKindList, &items);
    for (int i = 0; i < static_cast<int>(checked.size()) && i < items; i++)
      CheckListItem(buffer->event_panel, kEventKindList, i, checked[static_cast<size_t>(i)]);
    show_events(buffer->event_panel, control, EVENT_COMMIT, buffer, 0, 0);
  }
  return finish(panel, control, 0);
}

void stop_online_refresh(void) { turnoff_timer(get_RtFileTypePanelHandle()); }

// A group of rings that move together: the others take the changed one's index.
void move_together(int panel, int control, std::initializer_list<int> group) {
  if (std::find(group.begin(), group.end(), control) == group.end()) return;
  int index = 0;
  if (GetCtrlIndex(panel, control, &index) < 0) return;
  for (int ring : group)
    if (ring != control) SetCtrlIndex(panel, ring, index);
}

}  // namespace

int timerin(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  double interval = 0;
  GetCtrlVal(panel, control, &interval);
  SetCtrlAttribute(panel, kOnlineRefreshTimer, ATTR_INTERVAL, interval);
  return 0;
}

int timer_manual(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  int on = 0;
  GetCtrlVal(panel, control, &on);
  if (on == 0) {
    SetCtrlAttribute(panel, kOnlineRefreshButton, ATTR_DIMMED, 0);
    SetCtrlAttribute(panel, kOnlineRefreshTimer, ATTR_ENABLED, 0);
  } else if (on == 1) {
    SetCtrlAttribute(panel, kOnlineRefreshButton, ATTR_DIMMED, 1);
    SetCtrlAttribute(panel, kOnlineRefreshTimer, ATTR_ENABLED, 1);
  }
  return 0;
}

void turnoff_timer(int panel) {
  if (panel <= 0) return;
  SetCtrlVal(panel, kOnlineAutoRefresh, 0);
  SetCtrlAttribute(panel, kOnlineRefreshTimer, ATTR_ENABLED, 0);
  SetCtrlAttribute(panel, kOnlineRefreshButton, ATTR_DIMMED, 0);
}

int Online_All_Refresh(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_TIMER_TICK && event != EVENT_COMMIT) {
    SetPanelAttribute(panel, ATTR_ZPLANE_POSITION, 0);
    return 0;
  }
  // A tick during a refresh changes nothing: the running one ends it.
  if (m_OnlineRefreshBusy) return -1;
  SetWaitCursor(1);
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  m_OnlineRefreshBusy = 1;
  Registered_FileTypeHandle(panel);
  const int kind = m_ActiveRtFileType ? m_ActiveRtFileType->kind : -1;
  if (kind == kEventKind) return refresh_events(panel, control);
  InfoBuffer *buffer = nullptr;
  int result = 0;
  switch (kind) {
    case kOscilloscopeKind:
      result = OnlinePanel_AcquisitionCalls().oscilloscope(m_Panel_RT_TRG, 0);
      buffer = display_record(14);
      break;
    case kTransientKind:
      result = OnlinePanel_AcquisitionCalls().transients(m_Panel_RT_TN, 0);
      buffer = display_record(15);
      break;
    case kFeederKind:
      result = OnlinePanel_AcquisitionCalls().feeders(0);
      buffer = display_record(17);
      break;
    default:
      // No online file type is active: nothing to refresh.
      m_OnlineRefreshBusy = 0;
      SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
      SetWaitCursor(0);
      return -1;
  }
  if (result != 0) return finish(panel, control, -1);
  if (buffer && buffer->buffers_freed == 0) redraw_windows(kind, buffer);
  finish(panel, control, 0);
  SetPanelAttribute(panel, ATTR_ZPLANE_POSITION, 0);
  return 0;
}

int Reset_Online_Refresh(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_VAL_CHANGED) return 0;
  char name[64] = "";
  GetPanelAttribute(panel, ATTR_CONSTANT_NAME, name);
  if (std::strcmp(name, "HWONLINE") == 0) {
    move_together(panel, control, {2, 3, 4});
    move_together(panel, control, {6, 7, 8});
    g_RtOscConfig = 0;
  } else if (std::strcmp(name, "ONLTRANS") == 0) {
    g_RtTnConfig = 0;
  } else {
    return -1;
  }
  stop_online_refresh();
  return 0;
}

int toggle_active(int panel, int control, int event, void *, int eventData1, int eventData2) {
  if (event == EVENT_LEFT_MOUSE_UP || event == EVENT_LEFT_DOUBLE_CLICK) {
    g_RtOscConfig = 0;
    stop_online_refresh();
  }
  return ChannelAndDaySelectionTable(panel, control, event, eventData1, eventData2, nullptr, 0);
}

int online_refresh(int, int, int) { return 0; }

int OnlineHwCancel(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}

int zeit_ini_onlineereig(const unsigned *times, int count, short kind, InfoBuffer *buffer) {
  if (!buffer) return 0;
  // The int sum of the two offsets read as an unsigned count of seconds.
  const uint32_t base = static_cast<uint32_t>(ereig_MeasPeriodStart) + static_cast<uint32_t>(UNC_TIME_OFFS);
  if (times && count > 0) {
    const auto [smallest, largest] = std::minmax_element(times, times + count);
    buffer->span_start = base + *smallest / kEventTicksPerSecond;
    buffer->span_end = base + *largest / kEventTicksPerSecond;
  }
  buffer->file_type_kind = kind;
  return 0;
}
