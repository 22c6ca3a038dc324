// Cursor read-outs. A snapped cursor's point index is turned into the index
// of the sample it shows (the piece's first sample plus the index inside
// the piece, less the leading interval of a step line) and read only when
// it lies inside the curve; a free cursor's position is mapped back through
// the left diagram's y map. Times are unsigned 32-bit seconds of the
// run-time's time base.
#include "graph_readouts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "axis_numbers.h"
#include "cvi_analysis.h"
#include "cvi_graph.h"
#include "graph_colours.h"
#include "graph_dates.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_ids.h"
#include "graph_time_base.h"
#include "graph_titles.h"
#include "graph_tools.h"
#include "graph_values.h"
#include "shell/custom_naming.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/custom_textbox.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/shell_standins.h"

namespace {
// In this graph kind x and y are the two components of a phasor: the x field shows the magnitude,
// the y field the angle, and the axis kinds of the diagram are not consulted.
const int kPhasorPlane = 101;
// A curve name wider than its field goes into the smaller dialog size.
const int kDialogPoints = 13, kSmallDialogPoints = 10;

// Control numbers of the five read-out fields that belong to one cursor.
struct CursorFields {
  int name, date, x, y, status;
};
// Row 0 is a filler so that the cursor number, 1 or 2, indexes the table directly; a cursor number
// has to be checked before it is used here.
const CursorFields kFields[3] = {{0, 0, 0, 0, 0},
                                 {kReadName1, kReadDate1, kReadX1, kReadY1, kReadStatus1},
                                 {kReadName2, kReadDate2, kReadX2, kReadY2, kReadStatus2}};

// The bound is the size of the slot array, not diagram_count, and a slot inside it may still be
// null, so callers test the result.
graph_datastruct *diagram_at(graph_panelstruct *ps, int n) {
  if (!ps || n < 0 || n >= kGraphDiagramSlots) return nullptr;
  return ps->diagrams[n];
}

// The size is fixed, so every buffer passed in must hold kReadoutTextSize characters.
void put(char *out, const std::string &text) { CopyText(out, kReadoutTextSize, text.c_str()); }

// The reference goes to the converter beside the value: callers pass either the value itself or a
// fixed negative number such as -99.999.
std::string number_text(double value, double reference) {
  char text[64] = "";
  ConvertFloatToString(value, reference, text);
  return text;
}

// "mantissa prefix+unit" with an SI prefix.
std::string si_text(double value, const char *unit) {
  // A unit that takes no prefix follows the unscaled number; an empty unit adds nothing, so no
  // blank is left at the end.
  if (!unit_takes_prefix(unit)) return number_text(value, value) + (*unit ? std::string(" ") + unit : "");
  double mantissa = 0;
  char prefix[8] = "";
  SI_nummer(value, &mantissa, prefix);
  return number_text(mantissa, mantissa) + " " + prefix + unit;
}

std::string duration_text(double seconds) {
  char text[64] = "";
  time_to_string(seconds, text);
  return text;
}

// The phasor's angle as the display counts it: from the vertical, clockwise.
double phasor_degrees(double x, double y) {
  double magnitude = 0, phase = 0;
  ToPolar(x, y, &magnitude, &phase);
  // ToPolar counts from the x axis counter-clockwise, so the subtraction both moves the zero and
  // turns the direction: (0, 1) gives 0, (1, 0) gives 90, and (-1, 0) gives -90, which the next
  // step lifts to 270 degrees.
  double angle = M_PI / 2 - phase;
  // The small tolerance keeps a vertical phasor, whose angle may come out a rounding error below
  // zero, at about 0 instead of jumping to 360 degrees.
  if (angle < -1e-7) angle += 2 * M_PI;
  return angle * 180.0 / M_PI;
}

// Where a snapped cursor stands; -1 means not found. The index is the point number within the plot
// as the graph control counts it, while sample counts within the curve's buffer; the two differ
// for step lines and for curves drawn in pieces.
struct Snap {
  int diagram = -1, buffer = -1, plot = -1, index = -1, sample = -1;
};

// The sample under a snapped cursor; false when the cursor is free or on no
// sample of a curve.
bool snapped_sample(int panel, graph_panelstruct *ps, int cursor, Snap *s) {
  if (GetGraphCursorIndex(panel, kGrGraph, cursor, &s->plot, &s->index) < 0 || s->plot <= 0) return false;
  int key = 0;
  for (int n = 0; n < ps->diagram_count && n < kGraphDiagramSlots; n++) {
    if (!ps->diagrams[n]) continue;
    // The lookup writes the key only when it finds a piece that has one, so it starts at 0 for
    // each diagram; a curve drawn as a single plot then counts from sample 0.
    key = 0;
    int b = GetPhaseOfSnappedCursor(ps->diagrams[n], s->plot, &key);
    if (b > 0) {
      s->diagram = n;
      s->buffer = b;
      break;
    }
  }
  if (s->diagram < 0) return false;
  int index = s->index, style = 0;
  GetPlotAttribute(panel, kGrGraph, s->plot, ATTR_TRACE_STYLE, &style);
  if (style == VAL_THIN_STEP) {
    // Every piece of a step line begins with its leading interval, which
    // shows no sample of its own: the cursor moves on to the first sample.
    if (index == 0) {
      // Reading has a side effect here: the cursor itself is moved on the graph. The local index
      // stays 0, so the sample is the piece's first one, the same as for a cursor already at point
      // 1.
      SetGraphCursorIndex(panel, kGrGraph, cursor, s->plot, 1);
      s->index = 1;
    } else if (index > 0) {
      index--;
    }
  }
  const graph_datastruct *d = ps->diagrams[s->diagram];
  // With a piece that starts at sample 100, point 5 of an ordinary line is sample 105, but point 5
  // of a step line is sample 104.
  s->sample = key + index;
  // The Snap is already filled in when this check fails, so its members may be used only after a
  // true result; the read functions rely on the range checked here.
  return index >= 0 && s->sample >= 0 && s->sample < d->buffers[s->buffer].count && d->buffers[s->buffer].values;
}

// Element of buffer 0 that holds the x value of a curve's sample.
bool x_element(const graph_datastruct *d, int buffer, int sample, long *element) {
  // x_offset is divided by the value size, so it counts bytes: an offset of 800 with 8-byte values
  // and sample 5 gives element 105. A size of 0 must be refused first, or the division would fail.
  const int size = graph_value_size(d->attr[2]);
  if (size == 0) return false;
  *element = d->buffers[buffer].x_offset / size + sample;
  return d->buffers[0].values && *element >= 0 && *element < d->buffers[0].count;
}

// A double curve with x values of its own is read from those; otherwise x comes from the shared
// buffer 0 through x_element. The first way has no range check, so the caller must pass a sample
// below the curve's count.
bool read_x(const graph_datastruct *d, int buffer, int sample, double *x) {
  const int type = d->attr[2];
  if (type == VAL_DOUBLE && d->buffers[buffer].x_values) {
    *x = d->buffers[buffer].x_values[sample];
    return true;
  }
  if (type != VAL_INTEGER && type != VAL_FLOAT && type != VAL_DOUBLE) return false;
  long element = 0;
  return x_element(d, buffer, sample, &element) && graph_value_read(d->buffers[0].values, type, element, x);
}

// The sample is not checked against the count here; both callers have bounded it before. Unlike x,
// y may also be a short integer.
bool read_y(const graph_datastruct *d, int buffer, int sample, double *y) {
  const int type = d->attr[3];
  if (type != VAL_INTEGER && type != VAL_SHORT_INTEGER && type != VAL_FLOAT && type != VAL_DOUBLE) return false;
  return graph_value_read(d->buffers[buffer].values, type, sample, y);
}

// The value of the diagram's first curve at the sample nearest to x (its
// x read as the snapped read-out reads it); false when no curve holds one.
bool curve_value_at(const graph_datastruct *d, double x, double *y) {
  // Starting at infinity lets the first readable sample win. All curves are searched, and the
  // strict comparison keeps the earlier one on a tie, so among curves with the same x values the
  // lowest buffer supplies the y.
  double best = INFINITY;
  int bestBuffer = -1, bestSample = -1;
  for (int b = 1; b < d->buffer_count && b < kGraphBuffers; b++)
    for (int s = 0; s < d->buffers[b].count; s++) {
      double sx = 0;
      // The comparison is negated as a whole so that a NaN distance, for which it is false, skips
      // the sample too.
      if (!read_x(d, b, s, &sx) || !(std::fabs(sx - x) < best)) continue;
      best = std::fabs(sx - x);
      bestBuffer = b;
      bestSample = s;
    }
  return bestBuffer > 0 && read_y(d, bestBuffer, bestSample, y);
}

// Absolute time of x on the panel's time base, as unsigned 32-bit seconds.
double absolute_seconds(graph_panelstruct *ps, graph_datastruct *d, double x) {
  // The divisor is applied as a factor that turns axis units into seconds. With start_time 1000, a
  // divisor of 60, no block offset, x 50 and x_default_min 20 the result is 1000 + 60 * 30 = 2800.
  double divisor = 1.0;
  xaxistime_divisor(d->file_type_kind, &divisor);
  return ps->start_time + divisor * (TimeOffset_BlockStartTimeAndFirstTimeStamp(d, ps) + x - ps->x_default_min);
}

cvi_time_t as_time_value(double seconds) {
  // floor rounds down for negative times too, where a plain cast would round toward zero. Going
  // through long long matters because converting a negative double straight to an unsigned type is
  // undefined, while the integer conversion wraps.
  return static_cast<cvi_time_t>(static_cast<long long>(std::floor(seconds)));
}

std::string formatted_time(int fileTypeKind, double seconds, const char *format) {
  struct tm *t = get_local_or_gmt(fileTypeKind, as_time_value(seconds));
  char text[64] = "";
  // A time that cannot be broken down gives an empty text rather than a null access in strftime.
  if (t) std::strftime(text, sizeof text, format, t);
  return text;
}

// The x text by the diagram's x value kind; false for a kind without text.
bool x_text(graph_panelstruct *ps, graph_datastruct *d, double x, double y, std::string *date, std::string *text) {
  if (ps->graph_kind == kPhasorPlane) {
    double magnitude = 0, phase = 0;
    ToPolar(x, y, &magnitude, &phase);
    *text = number_text(magnitude, magnitude) + " " + d->y_unit;
    return true;
  }
  double divisor = 1.0;
  xaxistime_divisor(d->file_type_kind, &divisor);
  // Only kind 3, absolute time, fills the date; for the others the caller's date text stays empty.
  switch (d->x_axis_kind) {
    case 1: *text = si_text(x, d->x_unit); return true;
    case 2: *text = number_text(x, x); return true;
    case 3: {
      const double seconds = absolute_seconds(ps, d, x);
      *date = formatted_time(d->file_type_kind, seconds, "%d.%m.%Y");
      *text = formatted_time(d->file_type_kind, seconds, "%H:%M:%S");
      // The fraction is taken from the unrounded seconds, since the formatted time has already
      // dropped it.
      if (get_time_resolution_flag()) *text += graph_time_fraction(seconds);
      return true;
    }
    case 4: *text = number_text(x, -99.999) + " %"; return true;
    case 5: *text = duration_text(divisor * x); return true;
    case 6: {
      // Positions 1 to 21 form seven groups of three, each with one message: 1 to 3 give 5.134, 4
      // to 6 give 5.135 and 19 to 21 give 5.140. Other positions give an empty text but still
      // count as known.
      const int v = static_cast<int>(x);
      *text = v >= 1 && v <= 21 ? LRST(5.134f + ((v - 1) / 3) / 1000.0f) : "";
      return true;
    }
    case 7: {
      // Positions 1 to 3 give 0 and 4 to 6 give 1. The two name functions count differently:
      // m4_get_abgang_name gets this number from zero, Abgang_Name gets it plus one.
      const int n = static_cast<int>((x - 1) / 3);
      if (d->file_type_kind == 17) {
        char name[kNameSize] = "";
        m4_get_abgang_name(n, name);
        *text = name;
      } else {
        *text = Abgang_Name(n + 1);
      }
      return true;
    }
    case 8: *text = number_text(x, -99999); return true;
    default: return false;
  }
}

bool y_text(graph_panelstruct *ps, graph_datastruct *d, double x, double y, std::string *text) {
  if (ps->graph_kind == kPhasorPlane) {
    const double degrees = phasor_degrees(x, y);
    *text = number_text(degrees, -999.99) + " \xB0";
    return true;
  }
  switch (d->y_axis_kind) {
    case 1: *text = si_text(y, d->y_unit); return true;
    // A folded y axis uses a fixed reference in place of the value itself, and the difference
    // read-out makes the same choice.
    case 2: *text = number_text(y, d->y_folded ? -9.9999 : y); return true;
    case 4: *text = number_text(y, -99.999) + " %"; return true;
    default: return false;
  }
}

// The four labels are message numbers looked up from buffer 0 and the diagram name; an entry
// outside 1 to 4 or without a positive number gives an empty text.
std::string phase_label(const graph_datastruct *d, int entry) {
  int labels[4] = {0, 0, 0, 0};
  get_phase_label(d->buffers[0].aux, d->buffers[0].name, d->name, labels);
  if (entry < 1 || entry > 4 || labels[entry - 1] <= 0) return "";
  return LRST(static_cast<float>(labels[entry - 1]));
}

// The group of three an x position of kinds 6 and 7 falls into: its phase.
int phase_of_position(double x) {
  // Positions count from 1, so the remainder 0 stands for the third of a group: 1, 2, 3, 4 give 1,
  // 2, 3, 1.
  const int p = static_cast<int>(x) % 3;
  return p == 0 ? 3 : p;
}

std::string curve_name(const graph_datastruct *d, int buffer, double x) {
  const bool grouped = d->x_axis_kind == 6 || d->x_axis_kind == 7;
  // The program type selects the way a name is built: type 2 asks Graph_KurvenNamenErmitteln,
  // types 1 and 4 assemble it from the diagram titles below, and others get no name.
  const int type = Get_ProgrammType();
  if (type == 2) {
    char name[kCurveNameSize] = "";
    if (grouped) {
      const int feeder = d->x_axis_kind == 7 ? static_cast<int>((x - 1) / 3) + 1 : -1;
      const int side = buffer == 1 ? 2 : buffer == 2 ? 0 : 1;
      Graph_KurvenNamenErmitteln(d, feeder, phase_of_position(x), side, 29, name);
    } else {
      Graph_KurvenNamenErmitteln(d, -1, buffer, 0, d->buffer_count < 3 ? 21 : 29, name);
    }
    return graph_trimmed(name);
  }
  if (type != 1 && type != 4) return "";
  // The y title is the normal base. A diagram with both value kinds 1, x in a unit starting with A
  // and y in one starting with V uses its own title instead.
  const char *base = d->y_title;
  if (d->x_value_kind == 1 && d->y_value_kind == 1 && d->x_unit[0] == 'A' && d->y_unit[0] == 'V') base = d->title;
  else if (d->buffers[0].id == 5) base = d->x_title;
  std::string caption = base;
  // Everything from the bracket on is cut, so a title "U [kV]" contributes only "U" once trimmed.
  size_t bracket = caption.find('[');
  if (bracket != std::string::npos) caption.resize(bracket);
  char withHarmonic[kHarmonicTextSize] = "";
  CopyText(withHarmonic, sizeof withHarmonic, graph_trimmed(caption).c_str());
  MessGrosse_ZusatzTextHarmonischeAnfugen(d, withHarmonic);
  std::string out = withHarmonic;
  if (grouped) {
    const std::string side = buffer == 1 ? LRST(5.009f) : buffer == 2 ? "" : LRST(5.010f);
    out += " " + phase_label(d, phase_of_position(x)) + " " + side;
  } else {
    const std::string system = d->name[0] == '1' ? graph_message_cut(5.007f, kSystemTextLimit)
                               : d->name[0] == '2' ? graph_message_cut(5.008f, kSystemTextLimit)
                                                   : "";
    // buffer_count includes the x buffer 0, so below 3 there is at most one curve and no phase
    // label is needed to tell curves apart.
    if (d->buffer_count < 3) out += " " + system;
    else out += " " + phase_label(d, buffer) + " " + system;
  }
  return graph_trimmed(out);
}

void colour_fields(int panel, int cursor, int colour) {
  const CursorFields &f = kFields[cursor];
  for (int field : {f.name, f.date, f.x, f.y, f.status}) SetCtrlAttribute(panel, field, ATTR_TEXT_COLOR, colour);
}

// A curve name that does not fit its field is shown smaller.
void fit_name(int panel, int field, const char *name) {
  // The larger size is set again before measuring, since the field may still have the small size
  // from an earlier, longer name.
  SetCtrlAttribute(panel, field, ATTR_TEXT_POINT_SIZE, kDialogPoints);
  int width = 0;
  GetCtrlAttribute(panel, field, ATTR_WIDTH, &width);
  // Six is kept free around the text: a name 95 wide in a field 100 wide gives 101 and is shown
  // small.
  if (TextWidth(panel, field, name) + 6 > width) SetCtrlAttribute(panel, field, ATTR_TEXT_POINT_SIZE, kSmallDialogPoints);
  SetCtrlVal(panel, field, name);
}
}  // namespace

// Returns the buffer whose curve owns the plot, either as its single plot or as one of its pieces,
// or -1. Buffer 0 is left out because it holds x values. The key is written only for a piece with
// segment_keys, so the caller must preset it.
int GetPhaseOfSnappedCursor(const graph_datastruct *diagram, int plot, int *key) {
  if (!diagram || plot <= 0) return -1;
  for (int b = 1; b < diagram->buffer_count && b < kGraphBuffers; b++) {
    const graph_bufstruct &buf = diagram->buffers[b];
    if (buf.plot_handle == plot) return b;
    if (!buf.segment_plots) continue;
    // The list of pieces has no count; a handle of 0 ends it.
    for (int k = 0; buf.segment_plots[k]; k++)
      if (buf.segment_plots[k] == plot) {
        if (key && buf.segment_keys) *key = buf.segment_keys[k];
        return b;
      }
  }
  return -1;
}

// Anything but cursor 2 is reported as 1, also when the query fails, so the result can index the
// read-out tables; the status of the query is still passed on.
int MyGetActiveGraphCursor(int panel, int *cursor) {
  int active = 1;
  int status = GetActiveGraphCursor(panel, kGrGraph, &active);
  *cursor = active == 2 ? 2 : 1;
  return status;
}

int cursor_aktual(int panel, graph_panelstruct *ps, int *diagram, int cursor, char *name, char *date, char *xText,
                  char *yText, double *x, double *y, char *yUnit, unsigned *status) {
  // Outputs are cleared first so that each early return leaves empty texts and zero values. The
  // diagram number is not reset; it is set only for a free cursor or a successful snapped read.
  name[0] = date[0] = xText[0] = yText[0] = yUnit[0] = '\0';
  *x = *y = 0;
  *status = 0;
  if (!ps || (cursor != 1 && cursor != 2)) return -1;
  const CursorFields &f = kFields[cursor];
  int mode = 0;
  GetCursorAttribute(panel, kGrGraph, cursor, ATTR_CURSOR_MODE, &mode);
  int cursorColour = 0;
  GetCursorAttribute(panel, kGrGraph, cursor, ATTR_CURSOR_COLOR, &cursorColour);
  graph_datastruct *d = nullptr;
  std::string nameText;
  // Mode 0 is the free cursor. It belongs to no curve, so its name stays empty and the name field
  // is dimmed.
  if (mode == 0) {
    SetCtrlAttribute(panel, f.name, ATTR_DIMMED, 1);
    *diagram = ps->left_diagram;
    d = diagram_at(ps, ps->left_diagram);
    if (!d) return -1;
    GetGraphCursor(panel, kGrGraph, cursor, x, y);
    // Undoes the drawing scale: with offset 10 and factor 2 a cursor at height 50 reads 20. A
    // factor of 0 leaves the position as it is. In the phasor plane x is the other component on
    // the same scale and is mapped back the same way.
    if (d->y_scale_factor != 0) {
      *y = (*y - d->y_scale_offset) / d->y_scale_factor;
      if (ps->graph_kind == kPhasorPlane) *x = (*x - d->y_scale_offset) / d->y_scale_factor;
    }
    // Over time a free cursor reads the curve at its time, not its own height.
    double atCursor = 0;
    if (ps->graph_kind != kPhasorPlane && (d->x_axis_kind == 3 || d->x_axis_kind == 5) && curve_value_at(d, *x, &atCursor))
      *y = atCursor;
    colour_fields(panel, cursor, cursorColour);
  } else {
    SetCtrlAttribute(panel, f.name, ATTR_DIMMED, 0);
    Snap s;
    if (!snapped_sample(panel, ps, cursor, &s)) return -1;
    d = ps->diagrams[s.diagram];
    // x may already have been read when y fails, so both are set back before leaving.
    if (!read_x(d, s.buffer, s.sample, x) || !read_y(d, s.buffer, s.sample, y)) {
      *x = *y = 0;
      return -1;
    }
    *diagram = s.diagram;
    const graph_bufstruct &b = d->buffers[s.buffer];
    *status = b.status ? b.status[s.sample] : 0;
    int curveColour = 0;
    GetPlotAttribute(panel, kGrGraph, s.plot, ATTR_TRACE_COLOR, &curveColour);
    colour_fields(panel, cursor, m_CursorColorsForText == 1 ? cursorColour : curveColour);
    nameText = curve_name(d, s.buffer, *x);
  }
  std::string dateText, xt, yt;
  // Both texts are built before the result is decided, so an axis kind without text on one side
  // does not lose the other; the function returns 0 only when both are known.
  const bool xKnown = x_text(ps, d, *x, *y, &dateText, &xt);
  const bool yKnown = y_text(ps, d, *x, *y, &yt);
  put(name, nameText);
  put(date, dateText);
  put(xText, xt);
  put(yText, yt);
  CopyText(yUnit, kReadoutUnitSize, d->y_unit);
  return xKnown && yKnown ? 0 : -1;
}

// The left diagram decides how the x difference is written, the first cursor's diagram how the y
// difference is. The second diagram and the panel are not used.
int differenz_aktual(int, graph_panelstruct *ps, int diagram1, int, char *dxText, char *dyText, const char *unit,
                     int sameUnit, double x1, double x2, double y1, double y2) {
  dxText[0] = dyText[0] = '\0';
  graph_datastruct *left = diagram_at(ps, ps ? ps->left_diagram : -1);
  if (!left) return -1;
  // This writes into the diagram record itself, so the unit "1" remains for every later read of
  // it.
  if (!left->x_unit[0]) CopyText(left->x_unit, sizeof left->x_unit, "1");
  const double dx = std::fabs(x1 - x2), dy = std::fabs(y1 - y2);
  std::string xt;
  if (ps->graph_kind == kPhasorPlane) {
    // In the phasor plane the x field gets the distance between the two tips: differences of 3 and
    // 4 give 5.
    const double distance = std::sqrt(dx * dx + dy * dy);
    xt = number_text(distance, distance) + " " + (unit ? unit : "");
  } else {
    switch (left->x_axis_kind) {
      case 1: xt = si_text(dx, left->x_unit); break;
      case 2: xt = number_text(dx, dx); break;
      case 3: case 5: xt = duration_text(dx); break;
      case 4: xt = number_text(dx, -99.999) + " %"; break;
      case 8: xt = number_text(dx, -99999); break;
      default: break;
    }
  }
  put(dxText, xt);
  // With different units the y difference has no meaning and only the x text remains. In the
  // phasor plane it is the reverse: the distance is dropped, while the angle between the phasors
  // is still shown.
  if (!sameUnit) {
    if (ps->graph_kind != kPhasorPlane) return -1;
    dxText[0] = '\0';
  }
  graph_datastruct *d = diagram_at(ps, diagram1);
  if (!d) d = left;
  std::string yt;
  if (ps->graph_kind == kPhasorPlane) {
    const double angle = std::fabs(phasor_degrees(x1, y1) - phasor_degrees(x2, y2));
    yt = number_text(angle, -999.99) + " \xB0";
  } else {
    switch (d->y_axis_kind) {
      case 1: yt = si_text(dy, d->y_unit); break;
      case 2: yt = number_text(dy, d->y_folded ? -9.9999 : dy); break;
      case 4: yt = number_text(dy, -99.999) + " %"; break;
      default: return -1;
    }
  }
  put(dyText, yt);
  return 0;
}

int anzeige_aktual(int panel, graph_panelstruct *ps) {
  // The arrays have three entries so that cursor numbers 1 and 2 index them directly; entry 0 is
  // unused.
  char name[3][kReadoutTextSize], date[3][kReadoutTextSize], xt[3][kReadoutTextSize], yt[3][kReadoutTextSize];
  char unit[3][kReadoutUnitSize];
  double x[3] = {0, 0, 0}, y[3] = {0, 0, 0};
  unsigned status[3] = {0, 0, 0};
  int diagram[3] = {-1, -1, -1}, result[3] = {-1, -1, -1};
  for (int c = 1; c <= 2; c++) {
    result[c] = cursor_aktual(panel, ps, &diagram[c], c, name[c], date[c], xt[c], yt[c], &x[c], &y[c], unit[c],
                              &status[c]);
    // Only the name and x text are blanked on failure; a date or y text that was found is still
    // shown.
    if (result[c] < 0) name[c][0] = xt[c][0] = '\0';
  }
  char dx[kReadoutTextSize] = "", dy[kReadoutTextSize] = "";
  // Unless both cursors read well, the difference texts stay empty and clear their fields below. A
  // null record fails for both cursors, so it is not dereferenced here.
  if (result[1] == 0 && result[2] == 0) {
    int same = std::strcmp(unit[1], unit[2]) == 0;
    // Phasor differences count as comparable only when the shared unit also contains a V.
    if (ps->graph_kind == kPhasorPlane) same = same && std::strchr(unit[1], 'V') != nullptr;
    differenz_aktual(panel, ps, diagram[1], diagram[2], dx, dy, unit[1], same, x[1], x[2], y[1], y[2]);
  }
  for (int c = 1; c <= 2; c++) {
    const CursorFields &f = kFields[c];
    fit_name(panel, f.name, name[c]);
    SetCtrlVal(panel, f.date, date[c]);
    SetCtrlVal(panel, f.x, xt[c]);
    SetCtrlVal(panel, f.y, yt[c]);
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X", status[c]);
    SetCtrlVal(panel, f.status, word);
  }
  SetCtrlVal(panel, kReadDiffX, dx);
  SetCtrlVal(panel, kReadDiffY, dy);
  return 0;
}

// Reads the x_values of buffer 0, not those of the curve, at the element matching the sample. The
// panel's callback data must be a graph record. On failure the value is left untouched; like every
// snapped read, it may move a cursor off a step line's leading interval.
int GetGraphSecondXCorrespondingCursor(int panel, int cursor, double *value) {
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  auto *ps = static_cast<graph_panelstruct *>(data);
  Snap s;
  if (!ps || !snapped_sample(panel, ps, cursor, &s)) return -1;
  const graph_datastruct *d = ps->diagrams[s.diagram];
  long element = 0;
  if (!d->buffers[0].x_values || !x_element(d, s.buffer, s.sample, &element)) return -1;
  *value = d->buffers[0].x_values[element];
  return 0;
}

// Hands out the raw sample under a snapped cursor. The values are copied as bytes in their stored
// type, so the caller provides up to 8 bytes for each and reads them by the returned type. Nothing
// is written when the result is -1.
int GetGraphDataCorrespondingCursor(int panel, int cursor, char *name, int *fileTypeKind, void *xValue, int *xType,
                                    int *xArgA, int *sampleIndex, void *yValue, int *yType, int *yArgA,
                                    int *cursorIndex, int *curveIndex) {
  void *data = nullptr;
  GetPanelAttribute(panel, ATTR_CALLBACK_DATA, &data);
  auto *ps = static_cast<graph_panelstruct *>(data);
  Snap s;
  if (!ps || !snapped_sample(panel, ps, cursor, &s)) return -1;
  const graph_datastruct *d = ps->diagrams[s.diagram];
  const graph_bufstruct &b = d->buffers[s.buffer];
  const int xSize = graph_value_size(d->attr[2]), ySize = graph_value_size(d->attr[3]);
  long element = 0;
  // The sizes are settled before any copying, as they are also the byte counts; 2-byte values are
  // accepted for y only.
  if ((xSize != 4 && xSize != 8) || (ySize != 2 && ySize != 4 && ySize != 8) ||
      !x_element(d, s.buffer, s.sample, &element))
    return -1;
  // The caller's name buffer must hold 26 characters, including the terminator.
  CopyText(name, 26, d->name);
  *fileTypeKind = d->file_type_kind;
  std::memcpy(xValue, static_cast<const char *>(d->buffers[0].values) + element * xSize, xSize);
  *xType = d->attr[2];
  *xArgA = d->buffers[0].arg_a;
  *sampleIndex = static_cast<int>(element);
  std::memcpy(yValue, static_cast<const char *>(b.values) + static_cast<long>(s.sample) * ySize, ySize);
  *yType = d->attr[3];
  *yArgA = b.arg_a;
  *cursorIndex = s.index;
  *curveIndex = b.index;
  return 0;
}
