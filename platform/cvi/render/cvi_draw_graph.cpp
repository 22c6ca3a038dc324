// Drawing of graphs, strip charts and canvases from the model's geometry, so
// that every plot lands on the pixel the program computes: lines run through
// pixel centres without antialiasing, plots are clipped to the plot area
// (ends at +-1e32 included) and stacked back to front.
#include <algorithm>
#include <cmath>

#include "cvi_bitmap_model.h"
#include "cvi_draw.h"
#include "cvi_graph_model.h"
#include "cvi_metrics.h"

namespace cvi {

namespace {

// Coordinates are those of map_to_pixel, where a whole number names a pixel; centre() adds the
// half only when drawing. A plot area from 40 that is 100 wide gives x0 = 40 and x1 = 139.
// draw_graph's box is relative to the control, draw_strip_chart's includes the control's place.
struct Box {
  double x0, y0, x1, y1;  // pixel centres at the edges, inclusive
};

// Liang-Barsky: cuts the segment to the box; false when nothing is left. A
// cut end is put on the edge that cut it and found from there, so that lines
// to +-1e32 keep their exact position across the box.
bool clip(double &ax, double &ay, double &bx, double &by, const Box &b) {
  // NaN would slip through the comparisons below and infinity would turn the slopes into NaN. The
  // whole segment goes, so a point that is not finite leaves a gap on both its sides.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return false;
  double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
  // The point at t along the segment is inside edge k while t * p[k] <= q[k]. A negative p[k]
  // means the segment enters across that edge, a positive one that it leaves. From x = -100 to 300
  // in a box from 0 to 200, it enters at t = 100/400 = 0.25 and leaves at 300/400 = 0.75.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - b.x0, b.x1 - ax, ay - b.y0, b.y1 - ay};
  const double edge[4] = {b.x0, b.x1, b.y0, b.y1};
  int e0 = -1, e1 = -1;
  for (int k = 0; k < 4; k++) {
    // Parallel to this edge there is no crossing, only inside or outside. A segment of no length
    // takes this way for all four edges and is kept when its point lies in the box.
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    double t = q[k] / p[k];
    if (p[k] < 0 && t > t0) {
      t0 = t;
      e0 = k;
    } else if (p[k] > 0 && t < t1) {
      t1 = t;
      e1 = k;
    }
    if (t0 > t1) return false;
  }
  // The other coordinate comes from the slope, not from t: with an end at -1e32, adding t * dx
  // would lose every useful digit. A level line at y = 57 has dy / dx = 0 and so comes out at
  // exactly 57 on both edges. The divisor is never zero, as an edge with p[k] == 0 is never
  // recorded in e0 or e1.
  auto on_edge = [&](int k, double *x, double *y) {
    if (k < 2) {
      *x = edge[k];
      *y = ay + (edge[k] - ax) * (dy / dx);
    } else {
      *y = edge[k];
      *x = ax + (edge[k] - ay) * (dx / dy);
    }
  };
  // The new ends go into copies because on_edge still reads the uncut ax and ay for the second
  // end.
  double nax = ax, nay = ay, nbx = bx, nby = by;
  if (e0 >= 0) on_edge(e0, &nax, &nay);
  if (e1 >= 0) on_edge(e1, &nbx, &nby);
  // Takes up rounding that could leave a computed coordinate a hair outside the box.
  ax = std::clamp(nax, b.x0, b.x1);
  ay = std::clamp(nay, b.y0, b.y1);
  bx = std::clamp(nbx, b.x0, b.x1);
  by = std::clamp(nby, b.y0, b.y1);
  return true;
}

// Rounds to the nearest pixel and returns its middle: 12.3 gives 12.5, 12.5 gives 13.5. A line one
// pixel wide then covers one row or column instead of straddling two.
double centre(double p) { return std::floor(p + 0.5) + 0.5; }

// Only adds to the current path; the caller sets colour and width and strokes once for all
// segments. Each segment begins with its own move, so one that is clipped away does not join its
// neighbours.
void segment(cairo_t *cr, double ax, double ay, double bx, double by, const Box &box) {
  if (!clip(ax, ay, bx, by, box)) return;
  cairo_move_to(cr, centre(ax), centre(ay));
  cairo_line_to(cr, centre(bx), centre(by));
}

// Draws in the current colour and ends its own path, so callers must stroke or fill theirs first.
// The negated comparisons also turn away NaN, and the limit keeps far points out of the range
// cairo's fixed-point coordinates cannot hold.
void marker(cairo_t *cr, int style, double x, double y) {
  if (style == VAL_NO_POINT || !(std::fabs(x) < 1e6) || !(std::fabs(y) < 1e6)) return;
  double px = std::floor(x + 0.5), py = std::floor(y + 0.5);
  switch (style) {
    case VAL_SOLID_CIRCLE:
      cairo_arc(cr, px + 0.5, py + 0.5, 3, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case VAL_EMPTY_CIRCLE:
      cairo_arc(cr, px + 0.5, py + 0.5, 3, 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    // The corners lie 3.5 pixels from the pixel's middle at px + 0.5, which makes the shape
    // symmetrical and 7 pixels across.
    case VAL_SOLID_DIAMOND:
      cairo_move_to(cr, px + 0.5, py - 3);
      cairo_line_to(cr, px + 4, py + 0.5);
      cairo_line_to(cr, px + 0.5, py + 4);
      cairo_line_to(cr, px - 3, py + 0.5);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    // Stroked through pixel centres from px - 2 to px + 2, so with a pen of 1 it has the same 5
    // pixel outline as the solid square. That one is filled and therefore starts on the pixel's
    // edge, without the half.
    case VAL_EMPTY_SQUARE:
      cairo_rectangle(cr, px - 2 + 0.5, py - 2 + 0.5, 4, 4);
      cairo_stroke(cr);
      break;
    case VAL_SMALL_CROSS:
      cairo_move_to(cr, px - 2 + 0.5, py + 0.5);
      cairo_line_to(cr, px + 2 + 0.5, py + 0.5);
      cairo_move_to(cr, px + 0.5, py - 2 + 0.5);
      cairo_line_to(cr, px + 0.5, py + 2 + 0.5);
      cairo_stroke(cr);
      break;
    default:  // solid square and the rest
      cairo_rectangle(cr, px - 2, py - 2, 5, 5);
      cairo_fill(cr);
  }
}

// Lengths alternate between on and off: a dash is 6 drawn and 3 left out. The setting stays in the
// context, and a count of 0 makes lines solid again, so draw_data resets it before the markers.
void dashes(cairo_t *cr, int lineStyle) {
  static const double dash[] = {6, 3}, dot[] = {1, 2}, dashDot[] = {6, 2, 1, 2};
  switch (lineStyle) {
    case VAL_DASH: cairo_set_dash(cr, dash, 2, 0); break;
    case VAL_DOT: cairo_set_dash(cr, dot, 2, 0); break;
    case VAL_DASH_DOT: cairo_set_dash(cr, dashDot, 4, 0); break;
    default: cairo_set_dash(cr, nullptr, 0, 0);
  }
}

// Bars are 12 % of the closest spacing of the points wide, at least 3 pixels.
int bar_half_width(const std::vector<double> &pixels) {
  // Only points next to each other in the data are compared, and repeated positions are skipped,
  // as a spacing of 0 says nothing about the width.
  double spacing = INFINITY;
  for (size_t k = 1; k < pixels.size(); k++)
    if (std::fabs(pixels[k] - pixels[k - 1]) > 0) spacing = std::min(spacing, std::fabs(pixels[k] - pixels[k - 1]));
  // With a single point, or all at one place, no spacing was found; a half width of 1 gives the 3
  // pixel bar. Otherwise a spacing of 50 gives 50 * 0.06 = 3, and a bar of 2 * 3 + 1 = 7 pixels.
  if (!std::isfinite(spacing)) return 1;
  return std::max(1, static_cast<int>(std::lround(spacing * 0.06)));
}

// Where bars start: zero when the axis shows it, else the axis end nearest to it.
double bar_base(const AxisMap &m) {
  // The ends are sorted first because std::clamp needs them in order. An axis from -10 to 10 gives
  // a base of 0, one from 5 to 20 gives 5, one from -20 to -5 gives -5. A log axis has no zero, so
  // its bars start at the lower end.
  double lo = std::min(m.min, m.max), hi = std::max(m.min, m.max);
  double base = m.log ? lo : std::clamp(0.0, lo, hi);
  return map_to_pixel(m, base);
}

// Bars stand at the pixels `at` and reach from `base` to `value`; vertical
// bars rise along y, horizontal ones along x.
void bars(cairo_t *cr, const std::vector<double> &at, const std::vector<double> &value, double base, bool vertical,
          const Box &box) {
  int hw = bar_half_width(at);
  // "Along" is the direction in which the bars stand side by side, "value" the one in which they
  // grow. Swapping the box's sides here lets one loop serve both orientations.
  double alongLo = vertical ? box.x0 : box.y0, alongHi = vertical ? box.x1 : box.y1;
  double valueLo = vertical ? box.y0 : box.x0, valueHi = vertical ? box.y1 : box.x1;
  for (size_t k = 0; k < at.size(); k++) {
    // std::clamp would hand NaN on to the rectangle, so such a bar is left out.
    if (!std::isfinite(at[k]) || !std::isfinite(value[k])) continue;
    double a = std::floor(std::clamp(at[k], alongLo - 10, alongHi + 10) + 0.5);
    // Both ends are held within 2 pixels of the box, so a value of 1e32 becomes an ordinary
    // rectangle whose excess the caller's clip removes. Taking the smaller and larger of value and
    // base lets bars grow either way. The + 1 below counts both end pixels: 150 to 200 is 51
    // pixels.
    double v0 = std::floor(std::clamp(std::min(value[k], base), valueLo - 2, valueHi + 2) + 0.5);
    double v1 = std::floor(std::clamp(std::max(value[k], base), valueLo - 2, valueHi + 2) + 0.5);
    if (vertical)
      cairo_rectangle(cr, a - hw, v0, 2 * hw + 1, v1 - v0 + 1);
    else
      cairo_rectangle(cr, v0, a - hw, v1 - v0 + 1, 2 * hw + 1);
  }
  // All bars are one path, so places where they overlap are painted once.
  cairo_fill(cr);
}

// Works in three passes: all points are mapped to pixels, the trace is drawn in the plot's width
// and dash pattern, then the markers go on top with a plain pen. Needs the caller's clip, since
// bars and markers may reach past the box.
void draw_data(cairo_t *cr, const Plot &p, const AxisMap &mx, const AxisMap &my, const Box &box) {
  size_t n = p.x.size();
  std::vector<double> px(n), py(n);
  for (size_t k = 0; k < n; k++) {
    px[k] = map_to_pixel(mx, p.x[k]);
    py[k] = map_to_pixel(my, p.y[k]);
  }
  set_colour(cr, p.color);
  cairo_set_line_width(cr, p.lineWidth);
  dashes(cr, p.lineStyle);
  switch (p.traceStyle) {
    case VAL_THIN_LINE: case VAL_FAT_LINE: case VAL_CONNECTED_POINTS:
      // Starting at 1 pairs each point with the one before it, so a plot of no points or one draws
      // no line but may still show a marker.
      for (size_t k = 1; k < n; k++) segment(cr, px[k - 1], py[k - 1], px[k], py[k], box);
      cairo_stroke(cr);
      break;
    case VAL_THIN_STEP: case VAL_FAT_STEP:
      // Each value is held level up to the next point's x, and the jump to the new value happens
      // there.
      for (size_t k = 1; k < n; k++) {
        segment(cr, px[k - 1], py[k - 1], px[k], py[k - 1], box);
        segment(cr, px[k], py[k - 1], px[k], py[k], box);
      }
      cairo_stroke(cr);
      break;
    case VAL_VERTICAL_BAR: bars(cr, px, py, bar_base(my), true, box); break;
    // Horizontal bars swap the roles: they stand at the y pixels and grow along x, so their base
    // comes from the x axis.
    case VAL_HORIZONTAL_BAR: bars(cr, py, px, bar_base(mx), false, box); break;
    default: break;
  }
  // Outlined markers would otherwise be drawn dashed and in the trace's width, and the dashes
  // would carry over into the next plot.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_line_width(cr, 1);
  // Marks every pointFrequency-th point from the first on; the minimum of 1 keeps a frequency of 0
  // from looping for ever. The margin of 4 pixels keeps markers that are centred just outside but
  // still reach into the plot area.
  for (size_t k = 0; k < n; k += static_cast<size_t>(std::max(1, p.pointFrequency)))
    if (px[k] > box.x0 - 4 && px[k] < box.x1 + 4 && py[k] > box.y0 - 4 && py[k] < box.y1 + 4) marker(cr, p.pointStyle, px[k], py[k]);
}

// Coordinates are relative to the control, so the caller must have moved the origin to its corner
// and set the clip. The x axis is shared by all plots, while the y axis is each plot's own.
// Segments, rectangles and arcs need two points in x and y, markers and labels one.
void draw_plot(Painter &pt, const Ctrl &c, const Plot &p, const Box &box) {
  cairo_t *cr = pt.cr;
  AxisMap mx = axis_map(c, VAL_XAXIS), my = axis_map(c, p.yAxis);
  switch (p.kind) {
    case PlotData: draw_data(cr, p, mx, my, box); break;
    case PlotSegment:
      set_colour(cr, p.color);
      cairo_set_line_width(cr, p.lineWidth);
      segment(cr, map_to_pixel(mx, p.x[0]), map_to_pixel(my, p.y[0]), map_to_pixel(mx, p.x[1]), map_to_pixel(my, p.y[1]), box);
      cairo_stroke(cr);
      break;
    case PlotMarker:
      set_colour(cr, p.color);
      marker(cr, p.pointStyle, map_to_pixel(mx, p.x[0]), map_to_pixel(my, p.y[0]));
      break;
    case PlotRect: {
      double ax = map_to_pixel(mx, p.x[0]), ay = map_to_pixel(my, p.y[0]), bx = map_to_pixel(mx, p.x[1]), by = map_to_pixel(my, p.y[1]);
      // Far ends stop just outside the plot area, so huge values draw like the edge.
      auto hold = [](double v, double lo, double hi) { return std::clamp(v, lo - 2, hi + 2); };
      // The corners may come in any order. Corners at 20.2 and 60.4 give x0 = 20 and x1 = 60: the
      // fill is 41 pixels wide, and the outline from 20.5 to 60.5 runs over the outermost of those
      // pixels.
      double x0 = std::floor(hold(std::min(ax, bx), box.x0, box.x1) + 0.5), x1 = std::floor(hold(std::max(ax, bx), box.x0, box.x1) + 0.5);
      double y0 = std::floor(hold(std::min(ay, by), box.y0, box.y1) + 0.5), y1 = std::floor(hold(std::max(ay, by), box.y0, box.y1) + 0.5);
      if (p.fillColor != static_cast<int>(VAL_TRANSPARENT)) {
        set_colour(cr, p.fillColor);
        cairo_rectangle(cr, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        cairo_fill(cr);
      }
      set_colour(cr, p.color);
      cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, x1 - x0, y1 - y0);
      cairo_stroke(cr);
      break;
    }
    case PlotArcKind: {
      double ax = map_to_pixel(mx, p.x[0]), ay = map_to_pixel(my, p.y[0]), bx = map_to_pixel(mx, p.x[1]), by = map_to_pixel(my, p.y[1]);
      double rx = std::fabs(bx - ax) / 2, ry = std::fabs(by - ay) / 2;
      // A radius of 0 would give a scale that cannot be inverted, which puts a cairo context into
      // an error state. Written so that NaN fails too.
      if (!(rx > 0 && ry > 0 && rx < 1e6 && ry < 1e6)) break;
      // The arc is laid out as a unit circle stretched to the two radii. The path survives the
      // restore, while the stretch does not, so the pen strokes the ellipse with an even width.
      cairo_save(cr);
      cairo_translate(cr, (ax + bx) / 2 + 0.5, (ay + by) / 2 + 0.5);
      cairo_scale(cr, rx, ry);
      // Angles count anticlockwise from the x axis, as on paper.
      double a0 = -p.beginAngle * M_PI / 1800, a1 = -(p.beginAngle + p.arcAngle) * M_PI / 1800;
      // Angles are in tenths of a degree, negated because y grows downwards on the panel. Begin 0
      // and arc 900 run from 0 to -pi/2: from the right side up to the top.
      cairo_arc_negative(cr, 0, 0, 1, a0, a1);
      cairo_restore(cr);
      if (p.fillColor != static_cast<int>(VAL_TRANSPARENT)) {
        set_colour(cr, p.fillColor);
        // Keeps the path for the outline. The fill closes an open arc with a straight line between
        // its ends, which the stroke does not draw.
        cairo_fill_preserve(cr);
      }
      set_colour(cr, p.color);
      cairo_set_line_width(cr, p.lineWidth);
      cairo_stroke(cr);
      break;
    }
    case PlotLabel: {
      double x = map_to_pixel(mx, p.x[0]), y = map_to_pixel(my, p.y[0]);
      if (!(std::fabs(x) < 1e6) || !(std::fabs(y) < 1e6)) break;
      std::string family = "Sans";
      int size = 13, bold = 0, italic = 0;
      cvi_meta_font(p.font.c_str(), &family, &size, &bold, &italic);
      // The background box is measured with the model's metrics, as the program does.
      int h = 0, w = 0;
      // The height also places the text: a point at y = 100 with h = 14 puts its top at 86.
      GetTextDisplaySize(p.text.c_str(), p.font.c_str(), &h, &w);
      // The point is the text's lower left corner.
      double tx = std::floor(x + 0.5), ty = std::floor(y + 0.5) - h;
      if (p.fillColor != static_cast<int>(VAL_TRANSPARENT)) {
        set_colour(cr, p.fillColor);
        cairo_rectangle(cr, tx, ty, w, h);
        cairo_fill(cr);
      }
      // Text needs smoothing to be legible; it goes off again because the plots that follow use
      // the same context.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
      draw_text(pt, tx, ty, p.text, family.c_str(), size, bold != 0, p.color, AlignLeft);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      break;
    }
  }
}

void draw_cursor(cairo_t *cr, const Ctrl &c, const Cursor &cur, const Box &box) {
  // Hides the whole cursor, its marker included.
  if (cur.color == static_cast<int>(VAL_TRANSPARENT)) return;
  double x = map_to_pixel(axis_map(c, VAL_XAXIS), cur.x), y = map_to_pixel(axis_map(c, cur.yAxis), cur.y);
  set_colour(cr, cur.color);
  cairo_set_line_width(cr, 1);
  // A long cross reaches far past the plot and is cut to the box by segment(), so it spans the
  // area. Other crosses reach 8 pixels each way.
  double reach = cur.crossHair == VAL_LONG_CROSS ? 1e6 : 8;
  if (cur.crossHair != VAL_NO_CROSS) {
    segment(cr, x, y - reach, x, y + reach, box);
    segment(cr, x - reach, y, x + reach, y, box);
    cairo_stroke(cr);
  }
  marker(cr, cur.pointStyle, x, y);
}

// A grid line across the plot area at pixel p of the axis.
void grid_line(cairo_t *cr, int axis, double p, const PlotArea &pa, int left, int top) {
  // Takes p relative to the control and adds the control's place itself. Like segment(), it only
  // adds to the path, from the middle of the area's first pixel to that of its last.
  if (axis == VAL_XAXIS) {
    cairo_move_to(cr, left + centre(p), top + pa.top + 0.5);
    cairo_line_to(cr, left + centre(p), top + pa.top + pa.height - 0.5);
  } else {
    cairo_move_to(cr, left + pa.left + 0.5, top + centre(p));
    cairo_line_to(cr, left + pa.left + pa.width - 0.5, top + centre(p));
  }
}

// Log axes without items show 2 ... 9 times each decade in the grid colour
// made 1.3 times brighter, the decades (drawn with the labels) in the grid colour.
void minor_log_grid(cairo_t *cr, const Ctrl &c, int axis, const PlotArea &pa, int left, int top) {
  double min, max;
  axis_range(c, axis, &min, &max);
  // Logarithms need both ends above zero; without that there are no decades to divide.
  if (!(min > 0 && max > 0)) return;
  if (min > max) std::swap(min, max);
  int grid = ctrl_attr_int(c, ATTR_GRID_COLOR), minor = 0;
  // Brightens each colour channel by itself and stops at 255, so none spills into the next: 128
  // becomes 166, 220 becomes 255.
  for (int shift : {16, 8, 0}) minor |= std::min(255, static_cast<int>(((grid >> shift) & 0xFF) * 1.3)) << shift;
  AxisMap m = axis_map(c, axis);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  set_colour(cr, minor);
  cairo_set_line_width(cr, 1);
  // Rounds outwards to whole decades, and the range check below drops what lies outside. An axis
  // from 30 starts with the decade of 10, where 20 is skipped and 30 is the first line. The loop's
  // limit of 400 decades bounds the work on extreme ranges.
  int first = static_cast<int>(std::floor(std::log10(min))), last = static_cast<int>(std::ceil(std::log10(max)));
  for (int k = first; k <= last && k - first < 400; k++)
    for (int n = 2; n <= 9; n++) {
      double v = n * std::pow(10.0, k);
      // The small tolerance keeps a line that belongs exactly on an axis end when rounding puts it
      // slightly beyond.
      if (v < min * (1 - 1e-12) || v > max * (1 + 1e-12)) continue;
      grid_line(cr, axis, map_to_pixel(m, v), pa, left, top);
    }
  cairo_stroke(cr);
}

// Where an x label starts: centred on its place, an end label moved in to
// stay inside the control.
double x_label_left(cairo_t *cr, const Ctrl &c, const std::string &text, double p, int left) {
  // Must measure in the face and size axis_texts draws x labels with, or centring and the overlap
  // test go wrong.
  const double w = measure_text(cr, text, "Sans", 11, false);
  // A label 40 wide at p = 290 in a control 300 wide would start at 270 and run past the edge, so
  // it is moved left. The inner maximum keeps the upper limit from falling below the lower one,
  // which std::clamp requires; a label wider than the control then starts at the left frame.
  return std::clamp(left + p - w / 2, left + GRAPH_FRAME + 0.0,
                    std::max(left + GRAPH_FRAME + 0.0, left + ctrl_attr_int(c, ATTR_WIDTH) - GRAPH_FRAME - w));
}

// Which x labels show: an end label moved in that would then stand on its
// neighbour, or closer to it than a character's width, is left out (its
// grid line stays).
std::vector<bool> x_labels_shown(cairo_t *cr, const Ctrl &c, const AxisMap &m, const std::vector<AxisLabel> &labels, int left) {
  const double kApart = 8;
  struct Placed {
    size_t index;
    double from, to;
    bool moved;
  };
  std::vector<Placed> placed;
  for (size_t k = 0; k < labels.size(); k++) {
    const double p = map_to_pixel(m, labels[k].value);
    // Labels off the axis take no part. They stay marked as shown, but axis_texts skips them by
    // the same test.
    if (!std::isfinite(p) || p < m.origin - 0.5 || p > m.origin + m.span + 0.5) continue;
    const double w = measure_text(cr, labels[k].text, "Sans", 11, false), x = x_label_left(cr, c, labels[k].text, p, left);
    placed.push_back({k, x, x + w, std::fabs(x - (left + p - w / 2)) > 0.5});
  }
  // Neighbours are judged by place, not by order in the list; index leads back to the label's own
  // entry.
  std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.from < b.from; });
  std::vector<bool> shown(labels.size(), true);
  for (size_t i = 0; i < placed.size(); i++) {
    // Labels standing centred on their place are kept however close they are; only one that was
    // moved in can give way.
    if (!placed[i].moved) continue;
    // If the neighbour ends at 250, a moved label starting at 255 is dropped, since 255 < 250 + 8.
    const bool nearLeft = i > 0 && placed[i].from < placed[i - 1].to + kApart;
    const bool nearRight = i + 1 < placed.size() && placed[i + 1].from < placed[i].to + kApart;
    if (nearLeft || nearRight) shown[placed[i].index] = false;
  }
  return shown;
}

// A value axis's labels stacked closer than a line of their text (a
// chart's rows, each named) are drawn at the size whose lines fit between
// them: lines over each other could not be read.
double y_label_size(cairo_t *cr, const AxisMap &m, const std::vector<AxisLabel> &labels) {
  std::vector<double> at;
  for (const AxisLabel &l : labels) {
    const double p = map_to_pixel(m, l.value);
    if (std::isfinite(p) && p >= m.origin - 0.5 && p <= m.origin + m.span + 0.5) at.push_back(p);
  }
  std::sort(at.begin(), at.end());
  // Stays this large when fewer than two separate labels are visible, which leaves them at the
  // full size of 11.
  double pitch = 1e9;
  for (size_t k = 1; k < at.size(); k++)
    if (at[k] - at[k - 1] > 0.5) pitch = std::min(pitch, at[k] - at[k - 1]);
  const double height = measure_line_height(cr, "Sans", 11, false);
  return pitch >= height ? 11 : std::max(7.0, std::floor(11 * pitch / height));
}

// Shared by graphs and strip charts, and called before their traces so that these lie over the
// grid. Sets the antialiasing as it goes and leaves it on, so callers must switch it off again for
// pixel-exact lines.
void axis_texts(Painter &pt, const Ctrl &c, const PlotArea &pa, int left, int top) {
  const GraphState &g = *graph_state(c);
  cairo_t *cr = pt.cr;
  int labelColour = ctrl_attr_int(c, ATTR_XLABEL_COLOR), gridColour = ctrl_attr_int(c, ATTR_GRID_COLOR);
  double bottom = top + pa.top + pa.height;
  for (int axis = VAL_XAXIS; axis <= VAL_RIGHT_YAXIS; axis++) {
    const Axis &a = g.axes[axis];
    AxisMap m = axis_map(c, axis);
    std::vector<AxisLabel> labels = axis_labels(c, axis);
    // The right axis draws a grid only when it has items of its own; with plain numbers its labels
    // stand without lines.
    bool grid = a.gridVisible && (axis != VAL_RIGHT_YAXIS || !a.items.empty());
    if (grid && a.mapMode == VAL_LOG && a.items.empty()) minor_log_grid(cr, c, axis, pa, left, top);
    // The labels of one axis carry its name, for the checks of their spacing.
    pt.role = "axis " + std::to_string(c.panel) + ":" + std::to_string(c.id) + ":" + std::to_string(axis);
    const std::vector<bool> shown = axis == VAL_XAXIS ? x_labels_shown(cr, c, m, labels, left) : std::vector<bool>(labels.size(), true);
    const double ySize = axis == VAL_XAXIS ? 11 : y_label_size(cr, m, labels);
    for (size_t k = 0; k < labels.size(); k++) {
      const AxisLabel &l = labels[k];
      double p = map_to_pixel(m, l.value);
      if (!std::isfinite(p) || p < m.origin - 0.5 || p > m.origin + m.span + 0.5) continue;
      // Set anew on each pass, because the label of the pass before switched smoothing on.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      if (grid) {
        set_colour(cr, gridColour);
        cairo_set_line_width(cr, 1);
        grid_line(cr, axis, p, pa, left, top);
        cairo_stroke(cr);
      }
      // Comes after the grid line, so a label that is hidden or left out for space still has its
      // line.
      if (!a.labelsVisible || !shown[k]) continue;
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
      // A y label's top is 7 pixels above its place at size 11, and less in proportion when
      // y_label_size has shrunk it: about 5 at size 8.
      if (axis == VAL_XAXIS) {
        draw_text(pt, x_label_left(cr, c, l.text, p, left), bottom + 4, l.text, "Sans", 11, false, labelColour, AlignLeft);
      }
      else if (axis == VAL_LEFT_YAXIS)
        draw_text(pt, left + pa.left - 4, top + p - 7 * ySize / 11, l.text, "Sans", ySize, false, labelColour, AlignRight);
      else
        draw_text(pt, left + pa.left + pa.width + 4, top + p - 7 * ySize / 11, l.text, "Sans", ySize, false, labelColour,
                  AlignLeft);
    }
  }
  // Names and titles drawn from here on must not be listed as labels of the last axis.
  pt.role.clear();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // The name moves down by a label's height only when labels are visible; otherwise it takes their
  // place below the plot area.
  const Axis &x = g.axes[VAL_XAXIS];
  if (x.nameVisible && !x.name.empty())
    draw_text(pt, left + pa.left + pa.width / 2.0, bottom + 4 + (x.labelsVisible ? LABEL_HEIGHT + 4 : 0), x.name, "Sans", 12,
              false, ctrl_attr_int(c, ATTR_XNAME_COLOR), AlignCenter);
  for (int axis : {VAL_LEFT_YAXIS, VAL_RIGHT_YAXIS}) {
    const Axis &a = g.axes[axis];
    if (!a.nameVisible || a.name.empty()) continue;
    // Names stand upright along their axis, at the control's outer edge.
    double nx = axis == VAL_LEFT_YAXIS ? left + GRAPH_FRAME + 2 : left + ctrl_attr_int(c, ATTR_WIDTH) - GRAPH_FRAME - NAME_HEIGHT + 2;
    cairo_save(cr);
    cairo_translate(cr, nx, top + pa.top + pa.height / 2.0);
    cairo_rotate(cr, -M_PI / 2);
    // Catches the record draw_text makes inside the rotation. Only its UTF-8 text is used, with a
    // position worked out below.
    Painter inner{cr, {}};
    draw_text(inner, 0, 0, a.name, "Sans", 12, false, ctrl_attr_int(c, ATTR_YNAME_COLOR), AlignCenter);
    cairo_restore(cr);
    // Recorded at the name's centre, in device space like every drawn text.
    double ux = nx, uy = top + pa.top + pa.height / 2.0;
    // Done after the restore, so that the rotation does not enter into the position.
    cairo_user_to_device(cr, &ux, &uy);
    pt.texts.push_back({ux, uy, inner.texts.empty() ? "" : inner.texts[0].utf8});
  }
}

// Centred on the whole control, not on the plot area. Leaves antialiasing on, as axis_texts does.
void draw_title(Painter &pt, const Ctrl &c, double left, double top) {
  if (!graph_title_shown(c)) return;
  cairo_set_antialias(pt.cr, CAIRO_ANTIALIAS_DEFAULT);
  draw_text(pt, left + ctrl_attr_int(c, ATTR_WIDTH) / 2.0, top + static_cast<int>(GRAPH_FRAME) + 2, ctrl_attr_text(c, ATTR_LABEL_TEXT), "Sans",
            ctrl_attr_int(c, ATTR_LABEL_POINT_SIZE), ctrl_attr_int(c, ATTR_LABEL_BOLD) != 0, ctrl_attr_int(c, ATTR_LABEL_COLOR),
            AlignCenter);
}

}  // namespace

// Paints from back to front: background, plot area, frame, grid with its texts, title, plots,
// cursors. The control must have a graph state, which is used without a check. The outer save and
// restore keep the clip, line cap and antialiasing from reaching the next control.
void draw_graph(Painter &pt, const Ctrl &c, double left, double top) {
  const GraphState &g = *graph_state(c);
  cairo_t *cr = pt.cr;
  PlotArea pa = plot_area(c);
  int width = ctrl_attr_int(c, ATTR_WIDTH), height = ctrl_attr_int(c, ATTR_HEIGHT);
  cairo_save(cr);
  cairo_rectangle(cr, left, top, width, height);
  cairo_clip(cr);
  set_colour(cr, ctrl_attr_int(c, ATTR_GRAPH_BGCOLOR));
  cairo_paint(cr);
  set_colour(cr, ctrl_attr_int(c, ATTR_PLOT_BGCOLOR));
  cairo_rectangle(cr, left + pa.left, top + pa.top, pa.width, pa.height);
  cairo_fill(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Square caps add half a pen's width at both ends. A line from 20.5 to 60.5 then covers pixels
  // 20 to 60 in full, where the default cap would stop halfway through the end pixels.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  set_colour(cr, VAL_BLACK);
  cairo_set_line_width(cr, 1);
  // The frame runs through the pixels just outside the plot area, so it takes none from the data.
  cairo_rectangle(cr, left + pa.left - 0.5, top + pa.top - 0.5, pa.width + 1, pa.height + 1);
  cairo_stroke(cr);
  axis_texts(pt, c, pa, static_cast<int>(left), static_cast<int>(top));
  draw_title(pt, c, left, top);
  // axis_texts and draw_title left smoothing on; the plots need it off to land on whole pixels.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  // An area without size would give a box whose ends are out of order, which the clamping in
  // clip() and bars() does not allow.
  if (pa.width > 0 && pa.height > 0) {
    cairo_save(cr);
    // The clip is set while coordinates still count from the panel's origin; only then does the
    // origin move to the control's corner, from which map_to_pixel counts.
    cairo_rectangle(cr, left + pa.left, top + pa.top, pa.width, pa.height);
    cairo_clip(cr);
    cairo_translate(cr, left, top);
    Box box{static_cast<double>(pa.left), static_cast<double>(pa.top), pa.left + pa.width - 1.0, pa.top + pa.height - 1.0};
    Painter inner{cr, {}};
    // Runs backwards, so the first plot in the list is painted last and ends up on top.
    for (auto it = g.plots.rbegin(); it != g.plots.rend(); ++it)
      if (it->visible) draw_plot(inner, c, *it, box);
    // Text plots were recorded in device space already.
    for (const DrawnText &t : inner.texts) pt.texts.push_back(t);
    // Cursors go over all plots, and the one with the lowest index over the others.
    for (int k = g.numCursors - 1; k >= 0; k--) draw_cursor(cr, c, g.cursors[k], box);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

// Unlike draw_graph it leaves the origin at the panel's, so left and top are part of the box and
// top is added to each mapped value. The traces are kept in bounds by segment() cutting to the
// box.
void draw_strip_chart(Painter &pt, const Ctrl &c, double left, double top) {
  const GraphState &g = *graph_state(c);
  cairo_t *cr = pt.cr;
  PlotArea pa = plot_area(c);
  cairo_save(cr);
  cairo_rectangle(cr, left, top, ctrl_attr_int(c, ATTR_WIDTH), ctrl_attr_int(c, ATTR_HEIGHT));
  cairo_clip(cr);
  set_colour(cr, ctrl_attr_int(c, ATTR_GRAPH_BGCOLOR));
  cairo_paint(cr);
  set_colour(cr, ctrl_attr_int(c, ATTR_PLOT_BGCOLOR));
  cairo_rectangle(cr, left + pa.left, top + pa.top, pa.width, pa.height);
  cairo_fill(cr);
  axis_texts(pt, c, pa, static_cast<int>(left), static_cast<int>(top));
  draw_title(pt, c, left, top);
  // Applied to each stored value before mapping: 12 with a gain of 0.5 and an offset of 3 is
  // plotted at 9.
  Value gain, offset;
  attr_get(c, ATTR_YAXIS_GAIN, &gain);
  attr_get(c, ATTR_YAXIS_OFFSET, &offset);
  AxisMap my = axis_map(c, VAL_LEFT_YAXIS);
  Box box{left + pa.left, top + pa.top, left + pa.left + pa.width - 1.0, top + pa.top + pa.height - 1.0};
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  // The first and last points stand on the area's edge pixels: 101 points in a width of 201 are
  // 200 / 100 = 2 pixels apart. With one point per screen the step is 0, which avoids dividing by
  // zero.
  double step = g.pointsPerScreen > 1 ? (pa.width - 1.0) / (g.pointsPerScreen - 1) : 0;
  for (const StripTrace &t : g.traces) {
    set_colour(cr, t.color);
    for (size_t k = 1; k < t.values.size(); k++)
      segment(cr, box.x0 + (k - 1) * step, top + map_to_pixel(my, t.values[k - 1] * gain.asDouble() + offset.asDouble()),
              box.x0 + k * step, top + map_to_pixel(my, t.values[k] * gain.asDouble() + offset.asDouble()), box);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Replays the recorded operations in order, so later ones cover earlier ones. Their rectangles
// count from the canvas's corner, hence the move of the origin after the clip. Adds nothing to the
// painter's list of texts.
void draw_canvas(Painter &pt, const Ctrl &c, double left, double top) {
  const GraphState &g = *graph_state(c);
  cairo_t *cr = pt.cr;
  cairo_save(cr);
  cairo_rectangle(cr, left, top, ctrl_attr_int(c, ATTR_WIDTH), ctrl_attr_int(c, ATTR_HEIGHT));
  cairo_clip(cr);
  cairo_translate(cr, left, top);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (const CanvasOp &op : g.canvasOps) {
    switch (op.kind) {
      case CanvasOp::Clear:
        set_colour(cr, VAL_WHITE);
        cairo_rectangle(cr, op.rect.left, op.rect.top, op.rect.width, op.rect.height);
        cairo_fill(cr);
        break;
      case CanvasOp::Rectangle:
        // The two mode tests are independent: a mode that is neither frame nor interior draws
        // both, the fill first so that the frame stays on top.
        if (op.drawMode != VAL_DRAW_FRAME && op.fillColor != static_cast<int>(VAL_TRANSPARENT)) {
          set_colour(cr, op.fillColor);
          cairo_rectangle(cr, op.rect.left, op.rect.top, op.rect.width, op.rect.height);
          cairo_fill(cr);
        }
        if (op.drawMode != VAL_DRAW_INTERIOR) {
          set_colour(cr, op.penColor);
          cairo_set_line_width(cr, op.penWidth);
          // With a pen of 1 the frame lies on the rectangle's own border pixels: left 10 and width
          // 20 run from 10.5 to 29.5, covering pixels 10 to 29.
          cairo_rectangle(cr, op.rect.left + 0.5, op.rect.top + 0.5, op.rect.width - 1, op.rect.height - 1);
          cairo_stroke(cr);
        }
        break;
      case CanvasOp::Bitmap: {
        Bitmap b;
        b.width = op.pixelWidth;
        b.height = op.pixelHeight;
        b.pixels = op.pixels;
        cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width, b.height);
        // Cairo asks for a flush before its pixels are written directly, and for the mark_dirty
        // call after the loop so that it notices the change.
        cairo_surface_flush(s);
        unsigned char *data = cairo_image_surface_get_data(s);
        // Rows must be stepped by cairo's stride, which may be larger than width * 4.
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < b.height; y++)
          for (int x = 0; x < b.width; x++) {
            // The bitmap keeps alpha in the top byte with plain colours, while cairo's ARGB32
            // expects colours already multiplied by alpha. A red of 200 at alpha 128 is stored as
            // 200 * 128 / 255 = 100.
            unsigned px = b.pixels[static_cast<size_t>(y * b.width + x)], a = px >> 24;
            unsigned r = ((px >> 16) & 0xFF) * a / 255, gg = ((px >> 8) & 0xFF) * a / 255, bb = (px & 0xFF) * a / 255;
            *reinterpret_cast<unsigned *>(data + y * stride + x * 4) = (a << 24) | (r << 16) | (gg << 8) | bb;
          }
        cairo_surface_mark_dirty(s);
        cairo_save(cr);
        // The clip confines painting to the target rectangle, so parts of the bitmap outside the
        // chosen source do not show around it.
        cairo_rectangle(cr, op.rect.left, op.rect.top, op.rect.width, op.rect.height);
        cairo_clip(cr);
        cairo_translate(cr, op.rect.left, op.rect.top);
        // A source 50 wide shown 100 wide is scaled by 2. The source's width and height are
        // divisors and must not be 0. The negative offset in the next call brings the source's
        // corner to the target's.
        cairo_scale(cr, static_cast<double>(op.rect.width) / op.source.width, static_cast<double>(op.rect.height) / op.source.height);
        cairo_set_source_surface(cr, s, -op.source.left, -op.source.top);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
        break;
      }
    }
  }
  (void)pt;
  cairo_restore(cr);
}

}  // namespace cvi
