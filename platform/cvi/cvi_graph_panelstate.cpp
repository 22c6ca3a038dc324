// Graphs and strip charts in panel states: the plots with their handles,
// attributes and points, the axes' scaling, the cursors' positions and the
// strip chart's traces. Axis names, items and look stay as the program set them.
#include <algorithm>

#include "cvi_graph_model.h"
#include "cvi_state_fields.h"

namespace cvi {
namespace {

// Saves a graph's or strip chart's changing state as named text records and rebuilds it from them.
// The save side walks the control's GraphState and writes one record per plot, axis, cursor and
// trace, with counts in the "Plots" and "Traces" records. The restore side works on a clone, so
// what the records do not hold carries over, and a missing or malformed record gives null with the
// control's present state unchanged. Fields carry no names: writer and reader must keep the same
// order, and a change to one needs the same change to the other.
const long long MAX_COUNT = 100000000, MAX_INT = 0x7FFFFFFF, MIN_INT = -MAX_INT - 1;

// The count goes first because get_values needs it to know where the list ends: {1.5, 2} becomes
// the fields 2, 1.5, 2.
void put_values(StateFieldWriter &w, const std::vector<double> &v) {
  w.num(static_cast<long long>(v.size()));
  for (double d : v) w.real(d);
}

bool get_values(StateFieldReader &r, std::vector<double> *v) {
  long long n = r.num(0, MAX_COUNT);
  v->clear();
  // Testing ok() on each turn ends the loop at the first failed read, so a count larger than the
  // record does not run to its full length.
  for (long long k = 0; k < n && r.ok(); k++) v->push_back(r.real());
  return r.ok();
}

std::string plot_record(const Plot &p) {
  StateFieldWriter w;
  w.num(p.handle).num(p.kind).num(p.traceStyle).num(p.pointStyle).num(p.lineStyle).num(p.pointFrequency);
  w.num(p.color).num(p.fillColor).num(p.lineWidth).num(p.yAxis).num(p.visible).num(p.snappable).num(p.field1256);
  w.num(p.beginAngle).num(p.arcAngle).text(p.text).text(p.font);
  put_values(w, p.x);
  put_values(w, p.y);
  return w.str();
}

// Reads the fields in the order plot_record wrote them. On failure *p may be partly filled, so the
// caller must discard it.
bool read_plot(const std::string &record, Plot *p) {
  StateFieldReader r(record);
  p->handle = static_cast<int>(r.num(1, MAX_INT));
  // The limits are the first and last PlotKind, which keeps the cast inside the enum; a kind added
  // after PlotLabel needs a new upper limit.
  p->kind = static_cast<PlotKind>(r.num(PlotData, PlotLabel));
  p->traceStyle = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->pointStyle = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->lineStyle = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->pointFrequency = static_cast<int>(r.num(1, MAX_INT));
  p->color = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->fillColor = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->lineWidth = static_cast<int>(r.num(1, MAX_INT));
  p->yAxis = static_cast<int>(r.num(VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS));
  p->visible = r.num(0, 1) != 0;
  p->snappable = r.num(0, 1) != 0;
  p->field1256 = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->beginAngle = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->arcAngle = static_cast<int>(r.num(MIN_INT, MAX_INT));
  p->text = r.text();
  p->font = r.text();
  // x must be read before y, as they were written; atEnd refuses a record with fields left over.
  return get_values(r, &p->x) && get_values(r, &p->y) && r.atEnd();
}

// The control must have a graph state, as the pointer is used without a test.
void save(const Ctrl &c, StateRecords *records) {
  const GraphState &g = *graph_state(c);
  records->push_back({"Plots", StateFieldWriter().num(static_cast<long long>(g.plots.size())).num(g.nextPlot).str()});
  size_t number = 0;
  // Numbered from 1 in list order, so "Plot.1" is the front plot and restoring keeps the stacking.
  for (const Plot &p : g.plots) records->push_back({"Plot." + std::to_string(++number), plot_record(p)});
  for (int a = 0; a < 3; a++)
    records->push_back({"Axis." + std::to_string(a), StateFieldWriter().num(g.axes[a].mode).real(g.axes[a].min).real(g.axes[a].max).str()});
  for (int k = 0; k < 2; k++) {
    const Cursor &cur = g.cursors[k];
    // Only the position and the snapped point are saved; a cursor's mode, colour and look are not.
    records->push_back({"Cursor." + std::to_string(k + 1), StateFieldWriter().real(cur.x).real(cur.y).num(cur.plot).num(cur.index).str()});
  }
  records->push_back({"Traces", StateFieldWriter().num(static_cast<long long>(g.traces.size())).num(g.pointsPlotted).str()});
  for (size_t k = 0; k < g.traces.size(); k++) {
    StateFieldWriter w;
    w.num(g.traces[k].color);
    put_values(w, g.traces[k].values);
    records->push_back({"Trace." + std::to_string(k + 1), w.str()});
  }
}

std::unique_ptr<CtrlExtension> restore(const Ctrl &c, const StateRecords &records) {
  // release() hands the clone to the new pointer, leaving one owner; the cast holds because
  // GraphState's clone makes a GraphState.
  auto g = std::unique_ptr<GraphState>(static_cast<GraphState *>(graph_state(c)->clone().release()));
  const std::string *plots = find_state_record(records, "Plots");
  if (!plots) return nullptr;
  StateFieldReader pr(*plots);
  size_t n = static_cast<size_t>(pr.num(0, MAX_COUNT));
  int savedNext = static_cast<int>(pr.num(1, MAX_INT));
  if (!pr.ok() || !pr.atEnd()) return nullptr;
  // Replaces the present plots, so those added since the save disappear.
  g->plots.assign(n, Plot());
  size_t number = 0;
  for (Plot &p : g->plots) {
    const std::string *rec = find_state_record(records, "Plot." + std::to_string(++number));
    // A handle must lie below the saved next one: with 5 saved, 1 to 4 pass. Otherwise a later new
    // plot could be given a handle already in use.
    if (!rec || !read_plot(*rec, &p) || p.handle >= savedNext) return nullptr;
  }
  // Handles the program was given before the recall are never handed out again.
  g->nextPlot = std::max(g->nextPlot, savedNext);
  for (int a = 0; a < 3; a++) {
    const std::string *rec = find_state_record(records, "Axis." + std::to_string(a));
    if (!rec) return nullptr;
    StateFieldReader r(*rec);
    Axis &axis = g->axes[a];
    axis.mode = static_cast<int>(r.num(VAL_MANUAL, VAL_LOCK));
    axis.min = r.real();
    axis.max = r.real();
    if (!r.ok() || !r.atEnd()) return nullptr;
  }
  for (int k = 0; k < 2; k++) {
    const std::string *rec = find_state_record(records, "Cursor." + std::to_string(k + 1));
    if (!rec) return nullptr;
    StateFieldReader r(*rec);
    Cursor &cur = g->cursors[k];
    cur.x = r.real();
    cur.y = r.real();
    // -1 is allowed here and for the index: it marks a cursor that sits on no point.
    cur.plot = static_cast<int>(r.num(-1, MAX_INT));
    cur.index = static_cast<int>(r.num(-1, MAX_INT));
    if (!r.ok() || !r.atEnd()) return nullptr;
  }
  const std::string *traces = find_state_record(records, "Traces");
  if (!traces) return nullptr;
  StateFieldReader tr(*traces);
  size_t nt = static_cast<size_t>(tr.num(1, 64));
  g->pointsPlotted = tr.num(0, 0x7FFFFFFFFFFFFFFFLL);
  if (!tr.ok() || !tr.atEnd()) return nullptr;
  g->traces.assign(nt, StripTrace());
  for (size_t k = 0; k < nt; k++) {
    const std::string *rec = find_state_record(records, "Trace." + std::to_string(k + 1));
    if (!rec) return nullptr;
    StateFieldReader r(*rec);
    g->traces[k].color = static_cast<int>(r.num(MIN_INT, MAX_INT));
    if (!get_values(r, &g->traces[k].values) || !r.atEnd()) return nullptr;
  }
  // The clone may have been taken while the user held a cursor; the restored state starts with
  // none held.
  g->dragging = false;
  return g;
}

}  // namespace

void graph_panel_state_hooks(StyleHooks *h) {
  h->saveState = save;
  h->restoreState = restore;
}

}  // namespace cvi
