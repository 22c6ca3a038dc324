// The links from an event to the time graphs: the file types an event's kind
// relates to, and for each the evaluation set's display record prepared for
// the event's window and drawn into the next place of the event panel list.
// Begin times count seconds (fraction included) when the file type's index
// has a version, else timer ticks from the measurement period start.
#include "event_links.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvi_toolbox.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_sets.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/harmonic_list.h"
#include "evaluation/harmonics_prep.h"
#include "evaluation/info_buffer.h"
#include "evaluation/rms_prep.h"
#include "evaluation/rnd_prep.h"
#include "evaluation/time_base_offset.h"
#include "graph/graph_control.h"
#include "graph/graph_hide_plots.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_ids.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_readouts.h"
#include "graph/graph_records.h"
#include "shell/main_window.h"
#include "transient_prep.h"
#include "trigger_prep.h"
#include "views/event_panel_list.h"
#include "views/graph_prep_series.h"

namespace {

const double kTicksPerSecond = 18.20648193;
const int kKindAt = 11;       // the kind's character in "U event_ID_U"
const int kHarmonicList = 2;  // the list of the harmonics popup
const int kHarmonicText = 15; // the order selector of a set panel
const uint16_t kNotChosen = 1000;

bool g_firstCall = true;

// Name tables by quantity (U, I, P) and phase 1 .. 4; null: no key.
const char *const kTriggerNames[3][4] = {
    {"Kanal1", "Kanal2", "Kanal3", "Kanal4"}, {"Kanal5", "Kanal6", "Kanal7", "Kanal8"}, {}};
const char *const kTransientNames[3][4] = {{"Kanal1", "Kanal2", "Kanal3", "Kanal4"}, {}, {}};
const char *const kRmsNames[3][4] = {
    {"Urms", "Urms", "Urms", "Ump"}, {"Irms", "Irms", "Irms", "Imp"}, {"P", "P", "P", "SummeP"}};

const char *table_name(const char *const table[3][4], int q, int phase) {
  if (q < 0 || q > 2 || phase < 1 || phase > 4) return nullptr;
  return table[q][phase - 1];
}

// The rule table: the first test that matches gives the candidates.
struct Rule {
  const char *kindChars;  // one of these characters at the kind's place
  const char *prefix;     // or the text from the kind's place begins so
  int candidates[kLinkCandidates];
};
const Rule kRules[] = {
    {"UEKL", nullptr, {kLinkTRG, kLinkMW, -1, -1, -1}},
    {"fs", nullptr, {kLinkMW, kLinkTRG, -1, -1, -1}},
    {"m", nullptr, {kLinkTRG, kLinkMW, -1, -1, -1}},
    {nullptr, "rund", {kLinkTRG, kLinkRND, -1, -1, -1}},
    {nullptr, "trans", {kLinkMW, kLinkTRG, kLinkTN, -1, -1}},
    {nullptr, "timee", {kLinkTVS, kLinkMW, kLinkRND, kLinkTRG, kLinkTN}},
    {nullptr, "thd", {kLinkTRG, kLinkTVS, -1, -1, -1}},
    {nullptr, "zwthd", {kLinkTRG, kLinkTVS, -1, -1, -1}},
    {nullptr, "ober", {kLinkTRG, kLinkTVS, -1, -1, -1}},
};

bool starts(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The text from the kind's place ("" for a shorter name).
const char *kind_text(const char *name) {
  return std::strlen(name) > static_cast<size_t>(kKindAt) ? name + kKindAt : "";
}

// What one link asks, decoded once.
struct Link {
  double begin, duration;
  const char *name;
  int q;          // U 0, I 1, P 2
  int phase;
  int lineToLine;
  int llPhase;    // the line-to-line phase, 0 without
  int passes;
  uint32_t periodStart;
};

// What a candidate looks for in its evaluation set.
struct Target {
  int set;
  bool contains;  // the entry's name contains the key (else begins with it)
};

Target target_of(int kind) {
  switch (kind) {
    case kLinkTVS: return {2, true};
    case kLinkMW: return {4, false};
    case kLinkTRG: return {7, false};
    case kLinkTN: return {10, true};
    case kLinkRND: return {9, false};
    default: return {0, false};
  }
}

// The key of a candidate (and pass); false when the case has none.
bool key_of(const Link &l, int kind, int pass, char *key, size_t size) {
  const char *found = nullptr;
  switch (kind) {
    case kLinkTVS: {
      const char *text = kind_text(l.name);
      const char *suffix = starts(text, "thd")     ? "RmsD"
                           : starts(text, "zwthd") ? "RmsDih"
                           : starts(text, "ober")  ? "RmsValues_REL"
                                                   : "RmsFUND";
      std::snprintf(key, size, "%c%s", l.name[0], suffix);
      return true;
    }
    case kLinkMW:
      if (l.lineToLine == 1) {
        if (l.llPhase >= 1 && l.llPhase <= 3) found = "Urms1V";
        else if (l.llPhase >= 4 && l.llPhase <= 6) found = "Urms2V";
      } else {
        found = table_name(kRmsNames, l.q, l.phase);
      }
      break;
    case kLinkTRG:
      if (l.q > 1) return false;
      if (l.lineToLine == 1) {
        std::snprintf(key, size, "Kanal%d", l.llPhase + 8 + pass);
        return l.llPhase >= 1;
      }
      found = table_name(kTriggerNames, l.q, l.phase + pass);
      break;
    case kLinkTN:
      if (l.q != 0) return false;
      found = table_name(kTransientNames, l.q, l.phase);
      break;
    case kLinkRND: found = table_name(kRmsNames, l.q, l.phase); break;
    default: break;
  }
  if (!found) return false;
  std::snprintf(key, size, "%s", found);
  return true;
}

// Quantity, passes and line-to-line phase of the request; false for a
// name that is no voltage, current or power.
bool decode_link(Link *l) {
  if (!l->name) return false;
  switch (l->name[0]) {
    case 'U': l->q = 0; break;
    case 'I': l->q = 1; break;
    case 'P': l->q = 2; break;
    default: return false;
  }
  if (std::strstr(l->name, "_3P_")) l->passes = 3;
  if (l->lineToLine == 1) l->llPhase = l->phase <= 4 ? l->phase : l->phase - 1;
  return true;
}

// The evaluation set's display record, null when the set has no panel.
InfoBuffer *set_buffer(int set) {
  const int panel = get_eval_set_handle(set);
  void *data = nullptr;
  if (panel <= 0 || GetChainedPanelCallbackData(panel, "dimm_data", &data) < 0) return nullptr;
  return static_cast<InfoBuffer *>(data);
}

int find_entry(const InfoBuffer *buffer, const char *key, bool contains) {
  for (int e = 1; e < buffer->entry_count && e < kInfoBufferEntries; e++) {
    char name[26];
    std::snprintf(name, sizeof name, "%.25s", buffer->entries[e].text);
    if (contains ? std::strstr(name, key) != nullptr : starts(name, key)) return e;
  }
  return -1;
}

// The harmonic order of an "ober" event selected in the harmonics popup
// and shown on the set panel named by the record.
void select_harmonic(const Link &l, const InfoBuffer *buffer) {
  const int order = std::strlen(l.name) > 15 ? std::atoi(l.name + 15) : 0;
  int index = -1;
  if (g_ListBoxHandle <= 0 || GetIndexFromValue(g_ListBoxHandle, kHarmonicList, &index, order) < 0 || index < 0)
    return;
  SetCtrlIndex(g_ListBoxHandle, kHarmonicList, index);
  char label[256] = "", text[320];
  GetLabelFromIndex(g_ListBoxHandle, kHarmonicList, index, label);
  std::snprintf(text, sizeof text, "%s                                       %d", label, index);
  if (buffer->eval_panel > 0) SetSelectedHarmonicText(buffer->eval_panel, text);
}

int prepare(int kind, InfoBuffer *buffer, double begin, double end) {
  const int current = getActualFileType();
  switch (kind) {
    case kLinkTVS: return ob_prep(buffer, current, begin, end, -2, 0);
    case kLinkMW: return rms_prep(buffer, current, begin, end, -2);
    case kLinkTRG: return trigger_prep(buffer, current, begin, end, 0, 0, nullptr);
    case kLinkTN: return transient_prep(buffer, current, begin, end, 0, 0);
    case kLinkRND: return rnd_prep(buffer, current, begin, end, -2);
    default: return -1;
  }
}

// The progress of one link through the places.
struct Progress {
  int next = 0;        // the next place to fill
  int lastKind = 0;    // the last file type drawn
  int gathering = 0;   // a three-phase panel still taking channels
};

void hold_and_register(Progress *p, int panel, int kind) {
  Set_HoldGraph(panel);
  GraphPanelFormatierenUndAnzeigen(panel);
  EventPanelList_UpdatePanelList(p->next, panel);
  p->next++;
  p->lastKind = kind;
  p->gathering = 0;
}

// One candidate (one pass of a trigger link): false when it drew nothing.
void run_pass(const Link &l, int kind, int pass, Progress *p) {
  char key[32];
  const Target t = target_of(kind);
  if (!key_of(l, kind, pass, key, sizeof key)) return;
  SetFileType(kind);
  InfoBuffer *buffer = set_buffer(t.set);
  if (!buffer || find_entry(buffer, key, t.contains) < 0) return;
  if (kind == kLinkTVS && starts(kind_text(l.name), "ober")) select_harmonic(l, buffer);

  const double offset = static_cast<uint32_t>(UNC_TIME_OFFS);
  double begin = l.begin + offset, end = l.begin + l.duration + offset;
  if (buffer->file_version[0] == '\0') {
    const double start = l.begin / kTicksPerSecond + l.periodStart;
    begin = start + offset;
    end = start + l.duration + offset;
  }
  SetTimepanCursorPosition(begin, end);
  buffer->event_time = begin;
  if (buffer->span_start != begin || buffer->span_end != end || buffer->file_type_kind != getActualFileType() ||
      buffer->buffers_freed) {
    if (prepare(kind, buffer, begin, end) != 0) return;
  }
  // The preparation rebuilt the entries: look the key up again.
  const int entry = find_entry(buffer, key, t.contains);
  if (entry < 0) return;

  if (!p->gathering && p->next < kEventPanelPlaces) {
    const EventPanelPlace &place = EventPanelList[p->next];
    GraphPanel_DefaultSizeAndPosition(0, place.top, place.left, place.height, place.width);
  }
  uint16_t selection[kInfoBufferSlots];
  for (uint16_t &s : selection) s = kNotChosen;
  selection[0] = static_cast<uint16_t>(entry);
  int panel = gr_prepXt(0, buffer, selection);
  if (panel < 0) panel = -panel;
  if (panel <= 0) return;
  if (l.passes > 1 && pass < l.passes - 1) {
    // The next pass's channel joins this panel.
    Set_AddPlotsToGraph(panel);
    p->gathering = panel;
    return;
  }
  hold_and_register(p, panel, kind);
}

void run_candidate(const Link &l, int kind, Progress *p) {
  if (p->next >= kEventPanelPlaces) return;
  const int place = EventPanelList[p->next].panel;
  if (place > 0) {
    grpanel(place, EVENT_GOT_FOCUS, GraphPanel_Record(place), 0, 0);
  } else {
    // An empty place gets a panel of its own, never one of another place.
    graph_state.icon_graphpanel[1] = 0;
    graph_state.icon_graphpanel[2] = 0;
  }
  const int passes = kind == kLinkTRG ? l.passes : 1;
  for (int m = 0; m < passes; m++) run_pass(l, kind, m, p);
  // A three-phase panel whose last channel was missing still takes its place.
  if (p->gathering > 0) {
    const int panel = p->gathering;
    Reset_AddPlotsToGraph(panel);
    hold_and_register(p, panel, kind);
  }
}

bool panel_lives(int panel) {
  int visible = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

// Places whose panel is gone or held by the user leave the list; the
// others take no added plots, and those without a candidate are hidden.
void review_places(const int *candidates) {
  for (int i = 0; i < kEventPanelPlaces; i++) {
    EventPanelPlace &place = EventPanelList[i];
    int held = 0;
    if (!panel_lives(place.panel) || (GetCtrlVal(place.panel, kGrHold, &held) >= 0 && held)) {
      place.panel = 0;
      continue;
    }
    Reset_AddPlotsToGraph(place.panel);
    if (candidates[i] == -1) {
      SetPanelAttribute(place.panel, ATTR_VISIBLE, 0);
      place.hidden = 1;
    }
  }
}

// The diagram groups whose prefix is longer than "U ": their points link as
// the event table links the line-to-line and three-phase voltage rows, by
// the channel code their position stands for.
struct LongGroup {
  const char *prefix;
  int firstCode;
};
const LongGroup kLongGroups[] = {{"UV ", 27}, {"IV ", 30}, {"U3P ", 33}, {"I3P ", 34}};

int flicker_line_to_line(void) {
  int value = 0;
  if (get_int("FLICKER_HARM_VERKETTET", 1, &value) != 0) value = 0;
  return value;
}

// The link text and phase of a diagram point; the name stays as it is for
// the "U ", "I " and "P " diagrams.
void decode_point(const char *diagram, int position, char *name, size_t size, int *phase, int *lineToLine) {
  std::snprintf(name, size, "%s", diagram);
  *phase = position;
  *lineToLine = 0;
  for (const LongGroup &g : kLongGroups) {
    if (!starts(diagram, g.prefix)) continue;
    std::snprintf(name, size, "U %s", diagram + std::strlen(g.prefix));
    const int code = g.firstCode + position - 1;
    if (code >= 27 && code <= 29) {
      *phase = code - 26;
      *lineToLine = 1;
    } else if (code >= 30 && code <= 32) {
      *phase = code - 25;
      *lineToLine = 1;
    } else {
      *phase = code == 33 ? 1 : 5;
      *lineToLine = flicker_line_to_line();
    }
    return;
  }
}

}  // namespace

int link_from_event_to_xt_graph(int, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  SetWaitCursor(1);
  if (getActualFileTypeHandle() <= 0) {
    SetWaitCursor(0);
    return -1;
  }
  const int panel = GetActiveGraphPanel();
  int cursor = 1;
  if (panel > 0) {
    Set_HoldGraph(panel);
    MyGetActiveGraphCursor(panel, &cursor);
  }
  char diagram[32] = "";
  double duration = 0, yValue[1] = {0}, begin = 0;
  int kind = 0, xType = 0, xArgA = 0, sample = 0, yType = 0, yArgA = 0, cursorIndex = 0, position = 0;
  if (panel <= 0 ||
      GetGraphDataCorrespondingCursor(panel, cursor, diagram, &kind, &duration, &xType, &xArgA, &sample, yValue,
                                      &yType, &yArgA, &cursorIndex, &position) != 0 ||
      xType != VAL_DOUBLE || GetGraphSecondXCorrespondingCursor(panel, cursor, &begin) != 0) {
    SetWaitCursor(0);
    return -1;
  }
  char name[40];
  int phase = 0, lineToLine = 0;
  decode_point(diagram, position, name, sizeof name, &phase, &lineToLine);
  process_to_link_from_event(begin, duration, name, phase, lineToLine);
  SetWaitCursor(0);
  return 0;
}

int dimm_CUT_link_icon(int graphPanel) {
  char name[32];
  double x[1] = {0}, y[1] = {0};
  int kind = 0, xType = 0, xArgA = 0, sample = 0, yType = 0, yArgA = 0, cursorIndex = 0, curve = 0;
  return GetGraphDataCorrespondingCursor(graphPanel, 1, name, &kind, x, &xType, &xArgA, &sample, y, &yType, &yArgA,
                                         &cursorIndex, &curve) == 0
             ? 0
             : -1;
}

int EventLinks_Key(const char *name, int kind, int phase, int lineToLine, int pass, char *key, int size) {
  Link l{0, 0, name, -1, phase, lineToLine, 0, 1, 0};
  if (!key || size <= 0 || !decode_link(&l) || !key_of(l, kind, pass, key, static_cast<size_t>(size))) return -1;
  return target_of(kind).contains ? 1 : 0;
}

void EventLinks_ResetForTests(void) { g_firstCall = true; }

int find_possible_evaluations(const char *name, int *candidates) {
  for (int i = 0; i < kLinkCandidates; i++) candidates[i] = -1;
  if (!name) return 0;
  const char *text = kind_text(name);
  if (starts(text, "3P_")) text += 3;
  for (const Rule &r : kRules) {
    const bool match = r.kindChars ? text[0] != '\0' && std::strchr(r.kindChars, text[0]) != nullptr
                                   : starts(text, r.prefix);
    if (!match) continue;
    for (int i = 0; i < kLinkCandidates; i++) candidates[i] = r.candidates[i];
    break;
  }
  return 0;
}

int process_to_link_from_event(double begin, double duration, const char *name, int phase, int lineToLine) {
  if (g_firstCall) {
    g_firstCall = false;
    for (int i = 0; i < kEventPanelPlaces; i++) {
      EventPanelList[i].panel = 0;
      EventPanelList[i].hidden = 0;
      EventPanelList_ReadPanelAttribute(i);
    }
  }
  uint32_t periodStart = 0;
  if (get_uint("MeasPeriodStart", 1, &periodStart) != 0) periodStart = 0;
  if (getActualFileTypeHandle() <= 0) {
    SetWaitCursor(0);
    return -1;
  }
  Link l{begin, duration, name, -1, phase, lineToLine, 0, 1, periodStart};
  if (!decode_link(&l)) return -1;

  int candidates[kLinkCandidates];
  find_possible_evaluations(name, candidates);
  review_places(candidates);

  Progress p;
  for (int kind : candidates)
    if (kind != -1) run_candidate(l, kind, &p);

  for (int i = p.next; i < kEventPanelPlaces; i++) {
    if (EventPanelList[i].panel > 0) SetPanelAttribute(EventPanelList[i].panel, ATTR_VISIBLE, 0);
    EventPanelList[i].hidden = 1;
  }
  for (const EventPanelPlace &place : EventPanelList)
    if (place.panel > 0) Reset_HoldGraph(place.panel);
  ChildPanel_SetScrollBars();
  SetFileType(p.lastKind ? p.lastKind : kLinkCUT);
  return 0;
}
