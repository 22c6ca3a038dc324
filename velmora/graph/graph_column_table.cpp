// The column table: one block of (x, y) point lines per visible curve, or
// one magnitude-and-angle line per pointer of a phasor diagram.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cvi_analysis.h"
#include "cvi_formatio.h"
#include "graph_panel_window.h"
#include "graph_table_text.h"
#include "graph_text_table.h"
#include "graph_titles.h"
#include "graph_values.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/custom_time.h"

namespace {
const int kPhasorPlane = 101;
const int kDuration = 5;
const double kPi = 3.14159265358979323846;

struct Range {
  double lo, hi;
  // Both ends count as inside, and a NaN fails both comparisons, so such a point is left out of
  // the table.
  bool holds(float v) const { return v >= lo && v <= hi; }
};

// A shown range mapped back through the diagram's y scaling.
Range unscaled(const graph_datastruct *d, double lo, double hi) {
  // Dividing by a zero factor is avoided by taking the shown range as it is.
  if (d->y_scale_factor == 0.0) return {lo, hi};
  double a = (lo - d->y_scale_offset) / d->y_scale_factor, b = (hi - d->y_scale_offset) / d->y_scale_factor;
  // A negative factor swaps the ends, so they are sorted again: factor -2 and offset 10 turn the
  // shown 0..20 into 5 and -5, returned as -5..5.
  return {std::min(a, b), std::max(a, b)};
}

// The value picks its own factor and format, and the factor must be multiplied in before
// formatting or number and format would not belong together.
std::string formatted(float value) {
  float factor = 1.0f;
  char format[32] = "", number[128] = "";
  AusgabeFormatErmitteln(value, &factor, format);
  Fmt(number, format, static_cast<double>(value * factor));
  return number;
}

std::string padded(const char *format, const std::string &text) {
  char cell[512];
  std::snprintf(cell, sizeof cell, format, text.c_str());
  return cell;
}

std::string number(const char *format, double v) {
  char cell[64];
  std::snprintf(cell, sizeof cell, format, v);
  return cell;
}

// Kinds 4 and 14 are named by their y title, and a name containing "_3P_" gets no phase label.
// Other kinds combine the diagram title with the label.
std::string curve_caption(const graph_datastruct *d, int k) {
  if (d->file_type_kind == 4 || d->file_type_kind == 14) {
    if (std::strstr(d->name, "_3P_")) return d->y_title;
    return std::string(d->y_title) + " - " + GraphTable_PhaseLabel(d, k);
  }
  return std::string(d->title) + " - " + GraphTable_PhaseLabel(d, k);
}

std::string phasor_line(const graph_datastruct *d, float x, float y) {
  std::string caption = d->y_title;
  // The bracketed unit is cut from the caption because the unit follows the magnitude in its own
  // place.
  const size_t bracket = caption.find('[');
  if (bracket != std::string::npos) caption.erase(bracket);
  char withHarmonic[kHarmonicTextSize] = "";
  CopyText(withHarmonic, sizeof withHarmonic, graph_trimmed(caption).c_str());
  MessGrosse_ZusatzTextHarmonischeAnfugen(d, withHarmonic);
  double magnitude = 0, phase = 0;
  ToPolar(x, y, &magnitude, &phase);
  // The pointer's angle counts clockwise from the positive y axis.
  double angle = kPi / 2 - phase;
  // Keeps the angle from going negative: the point (-1, 1) has phase 135 degrees, 90 - 135 gives
  // -45, written as 315. The point (1, 0) gives 90.
  if (angle < 0) angle += 2 * kPi;
  char magnitudeCell[160];
  std::snprintf(magnitudeCell, sizeof magnitudeCell, "%15s %s", formatted(static_cast<float>(magnitude)).c_str(),
                d->y_unit);
  float factor = 1.0f;
  char format[32] = "", degrees[64] = "";
  // The format is chosen for 360, not for the angle at hand, so the angles of all pointers are
  // written alike.
  AusgabeFormatErmitteln(360.0f, &factor, format);
  Fmt(degrees, format, angle * 180.0 / kPi * factor);
  return padded("%-15s", withHarmonic) + magnitudeCell + padded("%10s", degrees) + " \xB0";
}
}  // namespace

// Returns 0 with the text handed out. It returns -1 without a text when there is no diagram or a
// shown curve has a y type other than 1, 3 or 4, and -1 with the text so far when the size limit
// is passed.
int GraphTable_Column(const graph_panelstruct *ps, char **text, int *length) {
  if (text) *text = nullptr;
  if (length) *length = 0;
  if (!ps || ps->diagram_count <= 0 || !ps->diagrams[0]) return -1;
  const bool phasor = ps->graph_kind == kPhasorPlane;
  const int depth = ps->zoom_depth >= 0 && ps->zoom_depth < kGraphZoomLevels ? ps->zoom_depth : 0;
  std::string out = GraphTable_DefinitionName(true) + "\n\n";
  for (int di = 0; di < ps->diagram_count; di++) {
    const graph_datastruct *d = ps->diagrams[di];
    if (!d) continue;
    char title[kGraphTitleSize] = "";
    GraphTitel(ps->diagrams[0], ps->diagrams[0]->buffers[0].id, title);
    out += std::string(title) + "\n";
    Range xr{ps->zoom_x_min[depth], ps->zoom_x_max[depth]};
    const Range yr = unscaled(d, ps->zoom_y_min[depth], ps->zoom_y_max[depth]);
    // In a phasor diagram x is a scaled value like y, so its shown range goes back through the
    // same factor and offset.
    if (phasor) xr = unscaled(d, xr.lo, xr.hi);
    const graph_bufstruct &xb = d->buffers[0];
    const long xBytes = xb.values ? static_cast<long>(xb.count) * (xb.element_size > 0 ? xb.element_size : 8) : 0;
    for (int k = 1; k < d->buffer_count && k < kGraphBuffers; k++) {
      const graph_bufstruct &b = d->buffers[k];
      if (b.count <= 0 || !b.values || !GraphTable_CurveVisible(ps, d, k)) continue;
      const int yType = d->attr[3];
      if (yType != 1 && yType != 3 && yType != 4) return -1;
      const long offset = b.x_offset > 0 ? b.x_offset : 0;
      // The offset is in bytes and the x values are read as doubles, so the x buffer can hold
      // fewer points than the curve claims. With 2400 bytes and an offset of 800, 200 doubles
      // remain, and a curve of 250 points is read up to 200.
      const long xCount = xBytes > offset ? (xBytes - offset) / 8 : 0;
      const double *xs = reinterpret_cast<const double *>(static_cast<const char *>(xb.values) + offset);
      const int points = static_cast<int>(std::min<long>(b.count, xCount));
      bool started = false, lastWritten = false;
      // A phasor curve gives just its point at index 1, the pointer's tip; a curve with a single
      // point gives no line.
      for (int i = phasor ? 1 : 0; i < (phasor ? std::min(points, 2) : points); i++) {
        if (out.size() > kColumnTableLimit) {
          GraphTable_HandOut(out, text, length);
          return -1;
        }
        double yv = 0;
        graph_value_read(b.values, yType, i, &yv);
        const float x = static_cast<float>(xs[i]), y = static_cast<float>(yv);
        lastWritten = xr.holds(x) && yr.holds(y);
        if (!lastWritten) continue;
        if (phasor) {
          out += phasor_line(d, x, y);
          continue;
        }
        // The caption waits for the first point inside the shown range, so a curve wholly outside
        // it leaves no empty block.
        if (!started) {
          out += "\n" + padded("%-18s", d->x_title) + curve_caption(d, k);
          started = true;
        }
        out += "\n";
        if (d->x_axis_kind == kDuration) {
          char duration[256] = "";
          time_to_string(x, duration);
          out += padded("%-18s", graph_trimmed(duration));
        } else {
          out += number("%-18g", x);
        }
        out += number("%-18g", y);
      }
      // This looks at the last point read, not at the whole curve: a block whose final point lies
      // outside the range gets no closing line break here.
      if (lastWritten) out += "\n";
    }
  }
  GraphTable_HandOut(out, text, length);
  return 0;
}

int tabelle_column_text_create(char **text, int *length) {
  return GraphTable_Column(GraphPanel_ActiveRecord(), text, length);
}
