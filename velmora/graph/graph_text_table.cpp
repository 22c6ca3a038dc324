/*
 * Builds the section table of a graph panel as one growing string. GraphTable_Section takes the x
 * values, their type and the zoom window from the first diagram, then appends the note, the column
 * descriptions, the heading and the rows in that order. These steps agree on the columns because
 * descriptions and body both ask GraphTable_CurveVisible, and the heading uses the count that
 * descriptions returns. The number formats live in the shared g_formats, which is reset at the
 * start of a table, so two tables must not be built at the same time. print_tabelle chooses
 * between this table and the column table.
 */
#include "graph_text_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cvi_formatio.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_dates.h"
#include "graph_panel_ids.h"
#include "graph_panel_window.h"
#include "graph_table_text.h"
#include "graph_time_base.h"
#include "graph_titles.h"
#include "graph_values.h"
#include "shell/custom_memory.h"
#include "shell/custom_naming.h"
#include "shell/custom_numbers.h"
#include "shell/custom_strings.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"

namespace {
// Mask tested in a curve's status word for a row; one visible curve with it set marks the whole
// row.
const int kFlaggedBit = 0x10000;
const int kTripleXId = 18;  // buffer 0 holds three values per row
const int kAbsoluteTime = 3, kDuration = 5, kFeederGroups = 6, kFeederPhases = 7;

// Number formats of the columns, chosen once per table: 100 diagrams of 20
// buffers; [0][0] serves the x column. Columns beyond it are formatted
// anew, uncached.
const int kCacheDiagrams = 100, kCacheBuffers = 20;
// A value is multiplied by factor before format prints it. A factor of -1 means that no format has
// been chosen yet.
struct ColumnFormat {
  float factor;
  char format[20];
};
ColumnFormat g_formats[kCacheDiagrams][kCacheBuffers];

// Must run before a table's first cell, or columns would keep the formats chosen for an earlier
// table's values.
void forget_formats() {
  for (auto &row : g_formats)
    for (ColumnFormat &f : row) {
      f.factor = -1.0f;
      f.format[0] = '\0';
    }
}

ColumnFormat choose_format(float largest) {
  ColumnFormat f{};
  char format[32] = "";
  AusgabeFormatErmitteln(largest, &f.factor, format);
  CopyText(f.format, sizeof f.format, format);
  return f;
}

// The cached format of column [d][k], chosen from `largest()` on first use.
template <typename Largest>
ColumnFormat column_format(int d, int k, Largest largest) {
  // largest is a callable because finding the value scans the column: a cached column is scanned
  // once, one outside the cache again for each cell. Curves start at buffer 1, which leaves [0][0]
  // free for x.
  if (d < 0 || d >= kCacheDiagrams || k < 0 || k >= kCacheBuffers) return choose_format(largest());
  ColumnFormat &f = g_formats[d][k];
  if (f.factor == -1.0f) f = choose_format(largest());
  return f;
}

bool av_condition(const graph_datastruct *first) {
  // Only the first letter of each unit counts, so "A" against "V" passes while "mA" or "kV" does
  // not.
  return first->x_value_kind == 1 && first->y_value_kind == 1 && first->x_unit[0] == 'A' && first->y_unit[0] == 'V';
}

std::string msg(float number) { return LRST(number); }

std::string two_digit_label(float message, int n) {
  char text[32];
  // 7 gives "07" and 12 gives "12".
  std::snprintf(text, sizeof text, n < 10 ? "0%d" : "%d", n);
  return msg(message) + text;
}

// x caption width of the heading and the rows by the first diagram's kind.
int caption_width(int xAxisKind) {
  // The heading and body must pad to the same width, or the columns drift apart. 0 means no
  // caption in the heading of a plain table and no padding of its rows.
  switch (xAxisKind) {
    case 1: case 2: case 4: case 8: return 16;
    case kAbsoluteTime: return get_time_resolution_flag() ? 30 : 23;
    case kDuration: return 12;
    case kFeederGroups: case kFeederPhases: return 29;
    default: return 0;
  }
}

std::string first_word(const char *text) {
  char word[64] = "";
  if (std::sscanf(text, "%63s", word) != 1) return "";
  return word;
}

std::string cut(const std::string &text, size_t limit) { return text.substr(0, limit); }

std::string last_phase_label(const graph_panelstruct *ps, int p) {
  const graph_datastruct *last = ps->diagrams[ps->diagram_count - 1];
  return last ? GraphTable_PhaseLabel(last, p) : std::string();
}

int last_feeder(const graph_panelstruct *ps) {
  const graph_datastruct *last = ps->diagrams[ps->diagram_count - 1];
  char label[kNameSize] = "", unit[kNameSize] = "";
  int feeder = 0;
  if (last) MessGrosse_Einheit_Abgang_Ermitteln(last->name, label, unit, &feeder);
  return feeder;
}

// f counts from 0 while the key counts from 1: f = 0 reads "Aktiv1". A get_int result of 2 counts
// as not active, whatever the value holds.
bool feeder_active(const graph_datastruct *first, int f) {
  if (first->file_type_kind == 17) {
    const int *active = get_m4_aktiv(f);
    return active && *active == 1;
  }
  char key[32];
  std::snprintf(key, sizeof key, "Aktiv%d", f + 1);
  int value = 0;
  return services::get_int(key, 1, &value) != 2 && value == 1;
}

// Ten characters and the two parentheses exactly fill the 12 wide right column of pair_text.
std::string parenthesised(const std::string &phase) { return "(" + cut(phase, 10) + ")"; }

std::string pair_text(const std::string &left, const std::string &right) {
  char text[128];
  std::snprintf(text, sizeof text, "%-10s %-12s", left.c_str(), right.c_str());
  return text;
}

// Working state of one table. It borrows the panel record and the first diagram, which must
// outlive it, and its methods append to out, so the order of the calls is the order of the text.
struct SectionTable {
  const graph_panelstruct *ps;
  const graph_datastruct *first;
  int mode;
  // Value type code of the first diagram's x buffer. GraphTable_Section lets only 1, 3 and 4
  // through, and row_text relies on that.
  int xType;
  int rows;
  double xMin, xMax;
  std::string out;

  bool word() const { return mode == kTableModeWord; }
  void line(const std::string &text) { out += text + "\n"; }
  // Section markers appear in Word mode only; the other modes get the same lines without them.
  void section(const char *marker) {
    if (word()) line(marker);
  }
  const graph_datastruct *diagram(int d) const { return ps->diagrams[d]; }
  const graph_datastruct *last() const { return ps->diagrams[ps->diagram_count - 1]; }

  // A value that cannot be read counts as 0.
  double x_at(int r) const {
    double v = 0;
    graph_value_read(first->buffers[0].values, xType, r, &v);
    return v;
  }

  void flagging_note() {
    // Flag marks are written for absolute time only, so other tables need no explanation of them.
    if (first->x_axis_kind != kAbsoluteTime) return;
    section("{StartSection}");
    int deviceType = 0;
    if (services::get_int("DeviceType", 1, &deviceType) != 2 && deviceType == 4) {
      std::string note = msg(5.216f);
      ReplaceAllText(&note, "#flag#", std::string("'") + FlaggedCharacter() + "'");
      // A sentence, not a number: its points stay points when the table's
      // numbers take the decimal comma.
      for (char &c : note)
        if (c == '.') c = ';';
      line(note);
    }
    section("{EndSection}");
    line("");
  }

  std::string curve_line(const graph_datastruct *d, int k, const std::string &label, bool av) const {
    char text[kCurveNameSize];
    // In this case the name is put together here from the diagram's titles and message texts;
    // otherwise Graph_KurvenNamenErmitteln supplies it.
    if (CORVAN1K2K()) {
      if (d->x_axis_kind == kFeederGroups || d->x_axis_kind == kFeederPhases) {
        const std::string s = k == 1 ? msg(5.162f) : k == 2 ? std::string() : msg(5.163f);
        return label + ": " + d->title + " " + s + " [" + d->y_unit + "]";
      }
      const char *source = !av && d->buffers[0].id == 5 ? d->x_title : d->y_title;
      const std::string caption = GraphTable_CaptionBeforeUnit(source);
      // Buffer 0 holds x, so a count above 2 means several curves, and the phase label is needed
      // to tell them apart.
      if (d->buffer_count > 2)
        return label + ": " + caption + " " + GraphTable_PhaseLabel(d, k) + " [" + d->y_unit + "]";
      return label + ": " + caption + " [" + d->y_unit + "]";
    }
    if (d->x_axis_kind == kFeederGroups || d->x_axis_kind == kFeederPhases) {
      const int s = k == 1 ? 2 : k == 2 ? 0 : k == 3 ? 1 : 2;
      Graph_KurvenNamenErmitteln(d, -1, -1, s, 23, text);
    } else {
      Graph_KurvenNamenErmitteln(d, -1, k, -1, d->buffer_count > 2 ? 31 : 23, text);
    }
    return label + ": " + text;
  }

  // Column descriptions; the number of columns.
  int descriptions(bool av) {
    // Numbers the visible curves from 1 across all diagrams. heading repeats these numbers, and
    // body writes its cells in the same order of diagrams and buffers.
    section("{StartSection}");
    int columns = 0;
    bool anyTitle = false;
    std::string previous;
    for (int di = 0; di < ps->diagram_count; di++) {
      const graph_datastruct *d = diagram(di);
      if (!d) continue;
      std::string title;
      if (av) {
        title = d->title;
      } else {
        char text[kGraphTitleSize] = "";
        GraphTitel(d, d->buffers[0].id, text);
        title = text;
      }
      // Neighbouring diagrams with the same title share one title line; a title that returns after
      // a different one is written again.
      if (!anyTitle || title != previous) line(title);
      anyTitle = true;
      previous = title;
      // With A against V the x quantity is described as a numbered column of its own, ahead of the
      // curves.
      if (av) {
        columns++;
        line(msg(5.160f) + "0" + std::to_string(columns) + ": " + GraphTable_CaptionBeforeUnit(d->x_title) + " [" +
             d->x_unit + "]");
      }
      for (int k = 1; k < d->buffer_count && k < kGraphBuffers; k++) {
        if (!GraphTable_CurveVisible(ps, d, k)) continue;
        columns++;
        line(curve_line(d, k, two_digit_label(5.161f, columns), av));
      }
    }
    section("{EndSection}");
    line("");
    // This section holds the heading and the rows; GraphTable_Section closes it after body.
    section("{StartSection}");
    return columns;
  }

  void heading(int columns, bool av, int width) {
    const std::string caption = first_word(last()->x_title);
    char cell[256];
    if (word()) {
      out += caption;
    } else if (width > 0) {
      std::snprintf(cell, sizeof cell, "%-*s", width, caption.c_str());
      out += cell;
    }
    // Body reserves a matching flag cell in its rows, under the same condition.
    if (first->x_axis_kind == kAbsoluteTime) out += word() ? std::string("@") + FlaggedCaption() : std::string(" ") + FlaggedCaption() + " ";
    auto heading_cell = [&](const std::string &text) {
      if (word()) {
        out += "@" + text;
      } else {
        // The same 12 characters as a cell in cell_text. In Word mode "@" separates the cells
        // instead of padding.
        std::snprintf(cell, sizeof cell, "%12s", text.c_str());
        out += cell;
      }
    };
    if (av) {
      heading_cell(GraphTable_CaptionBeforeUnit(last()->y_title));
    } else {
      for (int n = 1; n <= columns; n++) heading_cell(two_digit_label(5.164f, n));
    }
    out += "\n";
  }

  std::string x_format_text(double x) {
    const ColumnFormat f = column_format(0, 0, [&] {
      double largest = 0;
      // Takes in all rows, not just the zoomed ones, so zooming does not change the scale or the
      // decimals of the x column.
      for (int r = 0; r < rows; r++) largest = std::fmax(largest, std::fabs(x_at(r)));
      return static_cast<float>(largest);
    });
    char number[128] = "", text[160];
    Fmt(number, f.format, x * f.factor);
    std::snprintf(text, sizeof text, "%-12s", number);
    return text;
  }

  // Returns the x text of row r. An empty result tells body to leave out the whole row, which is
  // how inactive feeders and the outer rows of the feeder kinds disappear.
  std::string row_text(int r, double x) {
    const int kind = first->x_axis_kind;
    const bool floating = xType == 3 || xType == 4;
    if ((kind == kAbsoluteTime || kind == kDuration) && floating) {
      char text[64] = "";
      x_string_create(ps, x, xMin, xMax, text);
      return text;
    }
    if ((kind == 2 || kind == 8) && xType == 1) {
      char text[64];
      // Counts on from the first x value instead of reading the row's own: a first value of 5
      // gives 5, 6, 7.
      std::snprintf(text, sizeof text, "%-3d         ", static_cast<int>(x_at(0)) + r);
      return text;
    }
    if (kind == kFeederPhases) {
      // The first and the last row are left out: of 8 rows, 1 to 6 remain.
      if (r < 1 || r > rows - 2) return "";
      // x numbers the phases through all feeders, three to each: v = 5 gives f = 1 and p = 2, the
      // second phase of the second feeder.
      const int v = static_cast<int>(x), f = (v - 1) / 3, p = (v - 1) % 3 + 1;
      if (v < 1 || !feeder_active(first, f)) return "";
      std::string phase = Phase_Name(f + 1, p);
      if (phase.empty()) phase = last_phase_label(ps, p);
      return pair_text(cut(Abgang_Name(f + 1), 10), parenthesised(phase));
    }
    if (kind == kFeederGroups) {
      if (r < 1 || r > rows - 2) return "";
      const int v = static_cast<int>(x), p = (v - 1) % 3 + 1;
      if (v < 1) return "";
      // Each x type has its own run of seven group messages, three x values to a group. With xType
      // 1, v = 1 to 3 take 5.182 and v = 19 to 21 take 5.188; a higher v gets an empty group name,
      // which keeps it out of the next run.
      const float base = xType == 1 ? 5.182f : xType == 3 ? 5.166f : 5.174f;
      const std::string group = v <= 21 ? msg(base + ((v - 1) / 3) / 1000.0f) : std::string();
      const int feeder = last_feeder(ps);
      std::string phase;
      if (xType == 1) {
        // Here a phase name of the feeder is used as it is, even when empty; the other branch
        // falls back to the label of the last diagram.
        phase = Get_ProgrammType() == 2 ? Phase_Name(feeder, p) : last_phase_label(ps, p);
      } else {
        phase = Phase_Name(feeder, p);
        if (phase.empty()) phase = last_phase_label(ps, p);
      }
      return pair_text(group, parenthesised(phase));
    }
    if (floating) return x_format_text(x);
    // An int32 x of a kind not handled above has no text, so its rows are dropped.
    return "";
  }

  std::string cell_text(int di, const graph_datastruct *d, int k, int r) {
    const graph_bufstruct &b = d->buffers[k];
    // The scale comes from the largest absolute value among the table's rows, so a column keeps
    // one factor and one format from top to bottom.
    const ColumnFormat f =
        column_format(di, k, [&] { return AbsolutMaxWertErmitteln(d, di, k, rows); });
    const float value = GraphTable_CurveValue(b, r);
    char number[128] = "", text[160];
    Fmt(number, f.format, static_cast<double>(value * f.factor));
    if (word()) return std::string("@") + number;
    std::snprintf(text, sizeof text, "%12s", number);
    return text;
  }

  void body(int width) {
    const bool absolute = first->x_axis_kind == kAbsoluteTime;
    for (int r = 0; r < rows; r++) {
      const double x = x_at(r);
      // Both edges of the zoom window belong to the table.
      if (x < xMin || x > xMax) continue;
      std::string text = row_text(r, x);
      if (text.empty()) continue;
      if (word()) {
        std::string trimmed = graph_trimmed(text);
        out += trimmed;
      } else if (width > 0) {
        char padded[256];
        std::snprintf(padded, sizeof padded, "%-*s", width, text.c_str());
        out += padded;
      } else {
        out += text;
      }
      // The flag cell comes before the curve cells, but whether the row is flagged is known only
      // after they are read. Its position is kept, and the mark is put in afterwards.
      size_t flagCell = std::string::npos;
      if (absolute) {
        flagCell = out.size();
        out += word() ? "@ " : "   ";
      }
      bool flagged = false;
      for (int di = 0; di < ps->diagram_count; di++) {
        const graph_datastruct *d = diagram(di);
        if (!d) continue;
        for (int k = 1; k < d->buffer_count && k < kGraphBuffers; k++) {
          const graph_bufstruct &b = d->buffers[k];
          if (!GraphTable_CurveVisible(ps, d, k) || b.count <= r || !b.values) continue;
          out += cell_text(di, d, k, r);
          // Only curves that pass the visibility test above can flag a row.
          if (absolute && b.status && (b.status[r] & kFlaggedBit)) flagged = true;
        }
      }
      const char *mark = FlaggedCharacter();
      // Offset 1 is the blank after "@" in Word mode and the middle of the three blanks otherwise,
      // so the row keeps its length.
      if (flagged && flagCell != std::string::npos && mark && mark[0]) out[flagCell + 1] = mark[0];
      out += "\n";
    }
  }
};
}  // namespace

bool GraphTable_CurveVisible(const graph_panelstruct *ps, const graph_datastruct *d, int k) {
  // Buffer 0 is refused because it holds the x values, not a curve.
  if (!ps || !d || k < 1 || k >= kGraphBuffers) return false;
  const int plot = d->buffers[k].plot_handle;
  // A curve without a plot handle on the graph counts as hidden, as does one whose attribute
  // cannot be read.
  if (plot <= 0) return false;
  int visible = 0;
  if (GetPlotAttribute(ps->panel, kGrGraph, plot, ATTR_TRACE_VISIBLE, &visible) < 0) return false;
  return visible != 0;
}

float AbsolutMaxWertErmitteln(const graph_datastruct *diagram, int, int k, int n) {
  if (!diagram || k < 0 || k >= kGraphBuffers) return 0.0f;
  const graph_bufstruct &b = diagram->buffers[k];
  // A curve shorter than the table is searched only as far as it goes. Without values the result
  // is 0, and fmax passes over NaN elements.
  if (n > b.count) n = b.count;
  if (!b.values) n = 0;
  float largest = 0.0f;
  for (int i = 0; i < n; i++) largest = std::fmax(largest, std::fabs(GraphTable_CurveValue(b, i)));
  return largest;
}

int x_string_create(const graph_panelstruct *ps, double x, double xMin, double xMax, char *text) {
  text[0] = '\0';
  const graph_datastruct *first = ps && ps->diagram_count > 0 ? ps->diagrams[0] : nullptr;
  if (!first) return 0;
  if (first->x_axis_kind == kAbsoluteTime) {
    double divisor = 1.0;
    xaxistime_divisor(first->file_type_kind, &divisor);
    // x is relative to the diagram's start time; the sum is the time that gets broken down into
    // date and clock.
    const double t = x * divisor + first->start_time;
    const struct tm *broken = get_local_or_gmt(first->file_type_kind, GraphTable_WholeSeconds(t));
    // Takes 19 characters and the terminator. The semicolons keep the date apart from decimal
    // points, which convert_points_format changes.
    if (broken) std::strftime(text, 28, "%d;%m;%Y %H:%M:%S", broken);
    if (get_time_resolution_flag()) std::strcat(text, graph_time_fraction(t).c_str());
    return 0;
  }
  if (first->x_axis_kind == kDuration) {
    // The width of the window, not x itself, sets the precision, so rows of one table match: a
    // width of 0.5 gives six decimals, 50 five, 500 four, and 1000 or more a clock time.
    const double width = xMax - xMin;
    if (width < 1) {
      std::sprintf(text, "%8.6f", x);
    } else if (width < 100) {
      std::sprintf(text, "%8.5f", x);
    } else if (width < 1000) {
      std::sprintf(text, "%8.4f", x);
    } else {
      // The time from the start on a clock's face: x is no calendar time,
      // so neither the run-time's time base nor the zone may move it.
      const std::uint32_t seconds = static_cast<std::uint32_t>(GraphTable_WholeSeconds(x)) % 86400u;
      // 3725.8 gives 01:02:05. The clock starts again after a day, so 90000 gives 01:00:00.
      std::snprintf(text, 28, "%02u:%02u:%02u", seconds / 3600u, seconds / 60u % 60u, seconds % 60u);
    }
    return 0;
  }
  std::snprintf(text, 40, "%f", x);
  return 0;
}

// Clears the outputs first, so each early -1 leaves the caller with a null text and length 0. On
// success the return value is the first diagram's axis kind.
int GraphTable_Section(const graph_panelstruct *ps, int mode, char **text, int *length) {
  if (text) *text = nullptr;
  if (length) *length = 0;
  if (!ps || ps->diagram_count <= 0 || !ps->diagrams[0]) return -1;
  // The values follow the order in which SectionTable declares its members; moving a member there
  // means changing this line too.
  SectionTable t{ps, ps->diagrams[0], mode, ps->diagrams[0]->attr[2], 0, 0, 0, std::string()};
  if (t.xType != 1 && t.xType != 3 && t.xType != 4) return -1;
  forget_formats();
  const graph_bufstruct &x = t.first->buffers[0];
  // With three values per row, a count of 9 makes 3 rows, and x_at reads the first 3 elements.
  t.rows = x.values ? (x.id == kTripleXId ? x.count / 3 : x.count) : 0;
  // A zoom depth outside the stored levels falls back to level 0.
  const int depth = ps->zoom_depth >= 0 && ps->zoom_depth < kGraphZoomLevels ? ps->zoom_depth : 0;
  t.xMin = ps->zoom_x_min[depth];
  t.xMax = ps->zoom_x_max[depth];

  if (mode == kTableModeWord || mode == kTableModeExcel) t.line("{AsciiTableType1}");
  t.line(GraphTable_DefinitionName(false));
  t.line("");
  t.flagging_note();
  const bool av = av_condition(t.first);
  // Must run before heading, which needs the column count.
  const int columns = t.descriptions(av);
  const int width = caption_width(t.first->x_axis_kind);
  t.heading(columns, av, width);
  t.body(width);
  t.section("{EndSection}");
  GraphTable_HandOut(t.out, text, length);
  return t.first->x_axis_kind;
}

int tabelle_text_create(int mode, char **text, int *length) {
  return GraphTable_Section(GraphPanel_ActiveRecord(), mode, text, length);
}

int print_tabelle(int mode, char **text, int *length, int *xAxisKind) {
  const graph_panelstruct *ps = GraphPanel_ActiveRecord();
  if (text) *text = nullptr;
  if (length) *length = 0;
  if (!ps) return -1;
  if (ps->table_layout) {
    GraphTable_Column(ps, text, length);
    // *xAxisKind is not written on this path, so a caller that reads it must set it beforehand.
    return 1;
  }
  const int kind = GraphTable_Section(ps, mode, text, length);
  if (xAxisKind) *xAxisKind = kind;
  // 0 is returned even when the section table failed; the caller sees that from the null text or
  // the -1 in *xAxisKind.
  return 0;
}
