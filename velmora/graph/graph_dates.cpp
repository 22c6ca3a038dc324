// Dates are unsigned 32-bit seconds of the run-time's time base, broken down
// in local time or GMT by the file-type kind; the time axis counts from the
// panel's x_default_min, which corresponds to its start_time.
#include "graph_dates.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_graph.h"
#include "cvi_toolbox.h"
#include "evaluation/interval_length.h"
#include "graph_panel_ids.h"
#include "graph_time_base.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/program_type.h"

namespace {
// Both an index out of range and an empty slot come back as null, so callers need only one test.
// left_diagram can be such an index, which is why it goes through here.
graph_datastruct *diagram_at(graph_panelstruct *ps, int n) {
  if (n < 0 || n >= kGraphDiagramSlots) return nullptr;
  return ps->diagrams[n];
}

// Buffer 0 holds the x values, so its id decides the kind of axis. File kind 14 is no time axis
// even with a matching id.
bool is_time_axis(const graph_datastruct *d) {
  return (d->buffers[0].id == 0 || d->buffers[0].id == 16) && d->file_type_kind != 14;
}

// The seconds are rounded down, so the whole second and the digits from graph_time_fraction add up
// to the same time: 10.25 is shown as second 10 followed by ",250000". A time that cannot be
// broken down leaves the date part empty.
std::string date_text(int fileTypeKind, double seconds) {
  const cvi_time_t value = static_cast<cvi_time_t>(static_cast<long long>(std::floor(seconds)));
  char text[64] = "";
  if (struct tm *t = get_local_or_gmt(fileTypeKind, value)) std::strftime(text, sizeof text, "%d.%m.%Y    %H:%M:%S", t);
  std::string out = text;
  if (get_time_resolution_flag()) out += graph_time_fraction(seconds);
  return out;
}
}  // namespace

// Formats the fraction alone and keeps what follows the point: 7.25 gives "0.250000" and so
// ",250000".
std::string graph_time_fraction(double seconds) {
  char text[32] = "";
  std::snprintf(text, sizeof text, "%.6f", seconds - std::floor(seconds));
  const char *point = std::strchr(text, '.');
  return std::string(",") + (point ? point + 1 : "000000");
}

int GraphPanel_DisplayBeginEndDate(int panel, graph_panelstruct *ps) {
  if (!ps) return -1;
  graph_datastruct *left = diagram_at(ps, ps->left_diagram);
  if (!left) left = diagram_at(ps, 0);
  if (!left) return -1;
  const bool timeAxis = is_time_axis(left);
  // A zoomed range can be turned into dates only along a time axis. The return comes before either
  // field is written, so both keep their old text.
  if (ps->zoom_depth > 0 && !timeAxis) return -1;
  double begin, end;
  if (timeAxis) {
    int mode = 0;
    double xMin = 0, xMax = 0;
    GetAxisScalingMode(panel, kGrGraph, VAL_XAXIS, &mode, &xMin, &xMax);
    // An axis position becomes a date by its distance from x_default_min, added to start_time.
    // With start_time 1000, x_default_min 0, an offset of 0 and a visible axis from 20 to 50,
    // begin is 1020 and end is 1050.
    begin = xMin + TimeOffset_BlockStartTimeAndFirstTimeStamp(left, ps) + ps->start_time - ps->x_default_min;
    end = begin + (xMax - xMin);
  } else {
    const graph_datastruct *first = diagram_at(ps, 0) ? diagram_at(ps, 0) : left;
    // start_time is taken as the end of the first interval, so the range begins one interval
    // earlier. The interval comes from diagram 0 when there is one, while the text below is
    // formatted with the left diagram's kind.
    begin = ps->start_time - GetIntervalLength(first->file_type_kind);
    end = ps->end_time;
  }
  SetCtrlVal(panel, kGrBeginDate, date_text(left->file_type_kind, begin).c_str());
  SetCtrlVal(panel, kGrEndDate, date_text(left->file_type_kind, end).c_str());
  return 0;
}

// Compares each later diagram with diagram 0 and stops at the first difference, so at most one
// message appears per call. A panel without a first diagram counts as uniform.
int CheckDifferentTimeScaling(graph_panelstruct *ps, int quiet) {
  if (!ps) return 0;
  const graph_datastruct *first = diagram_at(ps, 0);
  if (!first) return 0;
  const float interval = GetIntervalLength(first->file_type_kind);
  for (int n = 1; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    const graph_datastruct *d = ps->diagrams[n];
    // Empty slots, diagrams without a curve buffer and those whose first curve has an id other
    // than 0 take no part in the comparison.
    if (!d || d->buffer_count < 2 || d->buffers[1].id != 0) continue;
    if (GetIntervalLength(d->file_type_kind) == interval && d->start_time == first->start_time &&
        d->end_time == first->end_time)
      continue;
    if (!quiet) {
      Beep();
      std::string title = LRST(5.189f);
      std::string escaped = LRST(5.190f);
      std::string text(escaped.size() + 1, '\0');
      UnescapeText(escaped.c_str(), text.data(), text.size());
      MessagePopup(title.c_str(), text.c_str());
    }
    return 1;
  }
  return 0;
}
