/*
 * Prepares curves before they are drawn and answers questions about those already on a panel. The
 * first plot call stores its arguments in the diagram and measures the y range, so that later
 * scaling can work from the record. A stepped curve can be given an extra leading point, and a
 * search finds the diagram that already shows a given curve. The trigger popup's handlers and the
 * two buffer functions share one static record, which keeps the choice after the popup is gone.
 */
#include "graph_first_plot.h"

#include <cstdlib>
#include <cstring>

#include "cvi_userint.h"
#include "evaluation/interval_length.h"
#include "graph_minmax.h"
#include "shell/custom_memory.h"
#include "shell/vlm695.h"

namespace {
const int kTD = 1;
// TD's Plt curves are two-hour values of a daily file.
const double kPltShare = 12.0;

struct OnlineTrgCount {
  double trg_time;
  int trg_count;
  int trg_chosen;
} g_trg = {0, 0, 0};

bool starts_with(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }
}  // namespace

// The record keeps the caller's x and y pointers, and ok_manual_scale measures y through them
// again, so the arrays must live as long as the record is in use. A bad buffer number is ignored
// and also returns 0.
int MyPlotXYFirstCall(int panel, int graph, graph_datastruct *diagram, int buffer, void *x, void *y,
                      uint32_t *status, int points, int xType, int yType, int traceStyle, int pointStyle,
                      int lineStyle, int pointFrequency, int colour, int lineWidth) {
  if (!diagram || buffer < 0 || buffer >= kGraphBuffers) return 0;
  diagram->plot_styles[buffer] = graph_plotrecord{panel,      graph,         diagram,    buffer,    x,
                                                  y,          status,        points,     xType,     yType,
                                                  traceStyle, pointStyle,    lineStyle,  pointFrequency,
                                                  colour,     lineWidth};
  diagram->y_scaling_mode = 1;
  diagram->y_folded = g_CosPhiSkalierung == 1 ? 1 : 0;
  int minAt = 0, maxAt = 0;
  MinMax(y, yType, points, &diagram->buf_min[buffer], &diagram->buf_max[buffer], &minAt, &maxAt, 0);
  return 0;
}

// Needs at least one point, since element 0 supplies both the position and the value of the new
// one. In place, the free flags have no effect. Callers must go on with the returned count and
// output pointers, because without memory the old arrays come back unlengthened.
int AddLeadingDummyIntevalToPlot(int fileTypeKind, const graph_datastruct *diagram, double *x, int freeX,
                                 double *y, int freeY, int count, double **outX, double **outY, int inPlace) {
  double d = GetIntervalLength(fileTypeKind);
  // With a daily interval of 86400 seconds these curves get their leading point 7200 seconds
  // before the first.
  if (fileTypeKind == kTD && diagram && (starts_with(diagram->name, "Plt ") || starts_with(diagram->name, "IPlt ")))
    d /= kPltShare;
  if (inPlace) {
    x[-1] = x[0] - d;
    y[-1] = y[0];
    *outX = x - 1;
    *outY = y - 1;
    return count + 1;
  }
  auto *nx = static_cast<double *>(callocmy(count + 1, sizeof(double)));
  auto *ny = static_cast<double *>(callocmy(count + 1, sizeof(double)));
  if (!nx || !ny) {
    // Without room the curve keeps its first point as the first.
    std::free(nx);
    std::free(ny);
    *outX = x;
    *outY = y;
    return count;
  }
  std::memcpy(nx + 1, x, sizeof(double) * count);
  std::memcpy(ny + 1, y, sizeof(double) * count);
  nx[0] = nx[1] - d;
  ny[0] = ny[1];
  // The old arrays may go only now that their values are copied.
  if (freeX == 1) std::free(x);
  if (freeY == 1) std::free(y);
  *outX = nx;
  *outY = ny;
  return count + 1;
}

// Mode 1 ignores the time span, so a curve of another period is found too. Only the first n slots
// are searched, and empty ones are skipped.
int check_curve_exist(int n, const graph_panelstruct *record, const graph_datastruct *diagram, int mode) {
  if (!record || !diagram) return -1;
  const size_t length = std::strlen(diagram->name);
  for (int i = 0; i < n && i < kGraphDiagramSlots; i++) {
    const graph_datastruct *d = record->diagrams[i];
    if (!d || d->file_type_kind != diagram->file_type_kind) continue;
    if (std::strncmp(d->name, diagram->name, length) != 0) continue;
    if (d->harmonic_number != diagram->harmonic_number || d->interharmonic != diagram->interharmonic) continue;
    if (mode != 1 && (d->start_time != diagram->start_time || d->end_time != diagram->end_time)) continue;
    return i;
  }
  return -1;
}

int set_nrharmonic(graph_datastruct *diagram, int n) {
  if (diagram) diagram->harmonic_number = n;
  return 0;
}

int points_ok(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Both fields must be read before the panel is discarded, as its controls go with it.
  GetCtrlVal(panel, kTrgPopupTime, &g_trg.trg_time);
  GetCtrlVal(panel, kTrgPopupCount, &g_trg.trg_count);
  g_trg.trg_chosen = 1;
  DiscardPanel(panel);
  return 0;
}

int shut_ponits(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

// Each output is optional; a null pointer is skipped. Reading does not clear the choice, which
// stays until the reset.
int get_online_trg_count_buffer(double *time, int *count, int *chosen) {
  if (time) *time = g_trg.trg_time;
  if (count) *count = g_trg.trg_count;
  if (chosen) *chosen = g_trg.trg_chosen;
  return 0;
}

int reset_online_trg_count_buffer(void) {
  g_trg = {-1.0, -1, 0};
  return 0;
}
