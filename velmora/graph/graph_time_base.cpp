/*
 * Works out how far the curves' own time stamps start after the block times of a panel.
 * TimeOffset_BlockStartTimeAndFirstTimeStamp takes the minimum of both over all diagrams and
 * limits their difference by the panel's default left edge.
 */
#include "graph_time_base.h"

#include <cmath>
#include <cstdint>

#include "cvi_userint.h"

namespace {
// False leaves *v unset, so callers must test the result first.
bool first_value(const graph_bufstruct &b, int type, double *v) {
  if (!b.values || b.count <= 0) return false;
  switch (type) {
    case VAL_INTEGER: *v = *static_cast<const int32_t *>(b.values); return true;
    case VAL_SHORT_INTEGER: *v = *static_cast<const int16_t *>(b.values); return true;
    case VAL_FLOAT: *v = *static_cast<const float *>(b.values); return true;
    case VAL_DOUBLE: *v = *static_cast<const double *>(b.values); return true;
    case VAL_UNSIGNED_INTEGER: *v = *static_cast<const uint32_t *>(b.values); return true;
    default: return false;
  }
}
}  // namespace

int xaxistime_divisor(int, double *divisor) {
  *divisor = 1.0;
  return 0;
}

double TimeOffset_BlockStartTimeAndFirstTimeStamp(graph_datastruct *diagram, graph_panelstruct *record) {
  if (!diagram || !record) return 0.0;
  if (record->graph_kind >= 100 && record->graph_kind <= 103) return 0.0;
  // A diagram without chansel is treated like prep_kind 0.
  int prep = diagram->chansel ? diagram->chansel->prep_kind : 0;
  if (prep != 0 && prep != 16) return 0.0;
  bool ownFound = false, blockFound = false;
  double own = 0, block = 0;
  for (int n = 0; n < record->diagram_count; n++) {
    const graph_datastruct *d = record->diagrams[n];
    if (!d) continue;
    double v;
    if (first_value(d->buffers[0], d->attr[2], &v) && (!blockFound || v < block)) {
      block = v;
      blockFound = true;
    }
    for (int b = 0; b < d->buffer_count && b < kGraphBuffers; b++)
      if (d->buffers[b].x_values && d->buffers[b].count > 0) {
        double first = d->buffers[b].x_values[0];
        if (!ownFound || first < own) own = first;
        ownFound = true;
      }
  }
  if (!ownFound) return 0.0;
  // Without a readable block value, block is still 0 and the offset is the own time itself.
  double offset = own - block;
  double most = record->x_default_min - block;
  // With block 100, own 130 and x_default_min 120, the offset 30 is cut to 20.
  return offset < most ? offset : most;
}
