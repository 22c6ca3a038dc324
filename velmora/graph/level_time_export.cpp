/*
 * Exports the diagrams of a graph panel as two files in the configured folder: a text with head
 * data, description and a legend row per diagram, and a bitmap of the graph on white. The whole
 * text is built in memory and written first; the picture follows only when that worked. Cells are
 * parted by "@", and CORVAN1K2K chooses between two layouts whose headings and legend rows must
 * agree in their columns. Both need a panel record with a diagram in slot 0.
 */
#include "level_time_export.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cvi_bitmap.h"
#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "graph_panel_window.h"
#include "graph_table_text.h"
#include "graph_titles.h"
#include "shell/custom_naming.h"
#include "shell/custom_strings.h"
#include "shell/custom_time.h"
#include "shell/messages.h"
#include "shell/printlst.h"
#include "shell/program_type.h"
#include "shell/shell_services.h"
#include "shell/shell_standins.h"
#include "shell/velmora_main.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"

namespace {
const int kPhasorPlane = 101;
const int kGmtFileType = 17;
const size_t kTextLimit = 100000, kLineLimit = 10000;
const int kDescriptionLines = 10, kDescriptionSize = 10000;
const int kWhite = 0xFFFFFF;
const char *const kReducedNames =
    "fmean; maxf; minf; nullsyst; rotsyst1; rotsyst2; Gegen/Mitsyst; Inullsyst; Irotsyst1; Irotsyst2; IGegen/Mitsyst";

std::string msg(float number) { return LRST(number); }

// The diagram's name without a leading "1" or "2" (the system prefix).
std::string bare_name(const graph_datastruct *d) {
  const char *name = d->name;
  if (name[0] == '1' || name[0] == '2') name++;
  return std::string(name, strnlen(name, sizeof d->name - 1));
}

// Puts a colour tag of six hex digits before the text; the mask drops what lies above 24 bits.
// 0xFF gives "{color#0000FF}".
std::string colour_cell(int colour, const std::string &text) {
  char cell[64];
  std::snprintf(cell, sizeof cell, "{color#%06X}", colour & 0xFFFFFF);
  return cell + text;
}

std::string date_text(int fileType, double seconds, const char *format) {
  char text[64] = "";
  const struct tm *broken = get_local_or_gmt(fileType, GraphTable_WholeSeconds(seconds));
  if (broken) std::strftime(text, sizeof text, format, broken);
  return text;
}

// Lines of at most kLineLimit characters into a text of at most kTextLimit.
struct ExportText {
  std::string text;
  void line(std::string l) {
    if (l.size() > kLineLimit - 1) l.resize(kLineLimit - 1);
    // A line that does not fit is left out whole, but a later, shorter one can still go in. With
    // 99990 characters held, a line of 8 plus its break fits and one of 9 does not.
    if (text.size() + l.size() + 1 > kTextLimit - 1) return;
    text += l + "\n";
  }
  void pair(const std::string &a, const std::string &b) { line(a + "@" + b); }
};

// The definition's description as export lines (at most ten).
void description_lines(const char *raw, ExportText *out) {
  std::string text;
  for (const char *c = raw; *c; c++) {
    if (*c == '\r') continue;
    if (c[0] == '\\' && c[1] == 'n') {
      text += '\n';
      c++;
      continue;
    }
    text += *c;
  }
  if (text.empty()) return;
  std::vector<std::string> lines;
  size_t start = 0;
  // start may equal the size, so that text ending in a line break yields a last empty line.
  while (start <= text.size() && static_cast<int>(lines.size()) < kDescriptionLines) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (std::string l : lines) {
    // Without an "@" of its own a line is split at its colon, which stays in the first cell:
    // "Site: North" becomes "Site:@North". A line without either gets an empty first cell, and
    // what follows a second "@" is dropped.
    if (l.find('@') == std::string::npos) ReplaceAllText(&l, ":", ":@");
    const size_t at = l.find('@');
    if (at == std::string::npos) {
      out->line("@" + graph_trimmed(l));
      continue;
    }
    std::string second = l.substr(at + 1);
    const size_t next = second.find('@');
    if (next != std::string::npos) second.erase(next);
    out->line(graph_trimmed(l.substr(0, at)) + "@" + graph_trimmed(second));
  }
}

void description_lines(ExportText *out) {
  static char raw[kDescriptionSize + 1];
  raw[0] = '\0';
  if (services::get_string("description", 0, raw, sizeof raw) != 0) raw[0] = '\0';
  raw[kDescriptionSize] = '\0';
  description_lines(raw, out);
}

// strstr also accepts a part of an entry as a match; the empty name is ruled out first because it
// would be found in every text.
bool reduced_heading(const graph_datastruct *first) {
  const std::string name = graph_trimmed(bare_name(first));
  if (!name.empty() && std::strstr(kReducedNames, name.c_str())) return true;
  const int kind = first->file_type_kind;
  return kind == 7 || kind == 8 || kind == 12 || kind == 13;
}

// Every variant ends up with seven cells, the empties filling up where there are fewer texts: 3
// texts have 2 separators and 4 empties add 4, which makes 6 in all.
std::string heading(bool edition14, int k, bool reduced) {
  std::vector<float> numbers;
  int empties = 0;
  const bool grouped = k == 6 || k == 7;
  if (edition14) {
    if (grouped) {
      numbers = {5.035f, 5.036f, 5.037f, 5.038f, 5.039f};
      empties = 2;
    } else if (reduced) {
      numbers = {5.027f, 5.028f, 5.029f};
      empties = 4;
    } else {
      numbers = {5.027f, 5.028f, 5.030f, 5.031f, 5.032f, 5.033f, 5.034f};
    }
  } else if (grouped) {
    numbers = {5.047f, 5.048f, 5.049f, 5.050f, 5.051f, 5.052f};
    empties = 1;
  } else {
    numbers = {5.040f, 5.041f, 5.042f, 5.043f, 5.044f, 5.045f, 5.046f};
  }
  std::string line;
  for (size_t i = 0; i < numbers.size(); i++) line += (i ? "@" : "") + msg(numbers[i]);
  for (int i = 0; i < empties; i++) line += "@";
  return line;
}

struct Legend {
  int panel;
  const graph_datastruct *first;
  bool edition14, reduced;

  // Gives the leading cells, each closed by "@": two in the edition14 layout, three in the other.
  // Only the second layout finds a feeder, which colours2 needs later; an empty y title gives no
  // cells at all.
  std::string names(const graph_datastruct *d, int *feeder) const {
    *feeder = 0;
    if (std::strspn(d->y_title, "[") == std::strlen(d->y_title)) return "";
    // The message for digit "2" follows the one for "1", so 0.001 is added: 5.053 and 5.054, or
    // 5.055 and 5.056.
    const float prefixMessage = edition14 ? 5.053f : 5.055f;
    std::string addition;
    if (d->name[0] == '1') addition = msg(prefixMessage);
    else if (d->name[0] == '2') addition = msg(prefixMessage + 0.001f);
    if (edition14) {
      const std::string source = d->buffers[0].id == 5 ? d->x_title : d->y_title;
      const size_t bracket = source.rfind('[');
      std::string unit = bracket == std::string::npos ? "" : graph_trimmed(source.substr(bracket));
      std::string caption = GraphTable_CaptionBeforeUnit(source.c_str());
      if (!addition.empty()) caption += " " + addition;
      return caption + "@" + unit + "@";
    }
    char label[kNameSize] = "", unit[kNameSize] = "";
    MessGrosse_Einheit_Abgang_Ermitteln(d->name, label, unit, feeder);
    std::string caption = label;
    if (!addition.empty()) caption += " " + addition;
    std::string third;
    // The first match decides the third cell: sum name, fixed text for x axis kind 7, then the
    // feeder's name; otherwise it stays empty.
    if (first->file_type_kind == 11 && bare_name(d).find("Line NoName") != std::string::npos) {
      char sum[kNameSize] = "";
      SummenAbgangName(d->feeder_sum_flags, 0, sum);
      third = sum;
    } else if (first->x_axis_kind == 7) {
      third = msg(5.057f);
    } else if (*feeder >= 1) {
      third = Abgang_Name(*feeder);
    }
    return caption + "@" + unit + "@" + third + "@";
  }

  // Five cells that bring the two from names to seven. A single curve takes the first cell under
  // the reduced heading and the last one otherwise; several curves fill up to four from the left.
  // With the gap, three curves give first, second, empty, third.
  std::string colours14(const graph_datastruct *d, const int *c, int n) const {
    const std::string t = msg(5.021f);
    if (n == 1) return reduced ? colour_cell(c[0], t) + "@@@@" : "@@@@" + colour_cell(c[0], t);
    const bool gap = n == 3 && std::strstr("PRms; QRms; CosP", bare_name(d).substr(0, 4).c_str()) &&
                     bare_name(d).size() >= 4;
    std::string cells;
    for (int j = 1; j <= 4; j++) {
      if (gap && j == 3) cells += "@";
      if (gap && j == 4) break;
      if (j <= n) cells += colour_cell(c[j - 1], t);
      cells += "@";
    }
    return cells;
  }

  // The cells after the three from names. A single curve goes to the fourth; the fourth of several
  // carries no closing "@", as it ends the row. Flag m puts phase names and message 5.059 in place
  // of the common text.
  std::string colours2(const graph_datastruct *d, const int *c, int n, int feeder) const {
    const std::string t = msg(5.021f);
    if (n == 1) {
      const bool withUnit = d->buffers[1].unit[0] && d->file_type_kind == 11;
      return "@@@" + colour_cell(c[0], withUnit ? msg(5.058f) : t);
    }
    const bool m = d->file_type_kind == 11 && first->x_axis_kind != 6 && first->x_axis_kind != 7;
    std::string cells;
    for (int j = 1; j <= n; j++) {
      if (j == 4) cells += colour_cell(c[j - 1], m ? msg(5.059f) : t);
      else cells += colour_cell(c[j - 1], m ? std::string(Phase_Name(feeder, j)) : t) + "@";
    }
    return cells;
  }

  // names must run first, because it finds the feeder that colours2 needs for the phase names. A
  // negative count is treated as no curves.
  std::string line(int index, const graph_datastruct *d) const {
    int colours[kGraphBuffers] = {0};
    int n = GetGraphDatastrAttribute(panel, index, 107, colours);
    if (n < 0) n = 0;
    int feeder = 0;
    std::string l = names(d, &feeder);
    return l + (edition14 ? colours14(d, colours, n) : colours2(d, colours, n, feeder));
  }
};

// Diagram 0 supplies the period, the tag text and the choice of heading, so both callers check
// that slot first.
std::string export_text(int panel, const graph_panelstruct *ps) {
  const graph_datastruct *first = ps->diagrams[0];
  const bool edition14 = CORVAN1K2K() != 0;
  ExportText out;
  out.line(edition14 ? "{DiagramExport7100}" : "{DiagramExport7140}");
  int prepKind = 0;
  GetGraphAttribute(panel, 100, &prepKind);
  out.line(msg(static_cast<float>(findlabelforauswertung(prepKind))));
  out.pair(msg(5.022f), date_text(kGmtFileType, cvi_time(nullptr), "%d.%m.%Y"));
  out.pair(msg(5.023f), Get_Version_Informationstring(2));
  std::string definition = g_DefFileName;
  const size_t slash = definition.find_last_of("/\\");
  if (slash != std::string::npos) definition.erase(0, slash + 1);
  out.pair(msg(5.024f), definition.empty() ? msg(5.215f) : definition);
  out.line("{StartSection}");
  description_lines(&out);
  out.line("{EndSection}");
  out.pair(msg(5.025f), date_text(first->file_type_kind, first->start_time, "%d.%m.%Y  %H:%M:%S") + " - " +
                            date_text(first->file_type_kind, first->end_time, "%d.%m.%Y  %H:%M:%S"));
  out.pair(msg(5.026f), std::string(first->tag_text, strnlen(first->tag_text, sizeof first->tag_text)));
  out.line("{StartSection}");
  const bool reduced = edition14 && reduced_heading(first);
  out.line(heading(edition14, first->x_axis_kind, reduced));
  const Legend legend{panel, first, edition14, reduced};
  // Empty slots are skipped, but i still counts them, since Legend::line asks for the colours by
  // slot number.
  for (int i = 0; i < ps->diagram_count; i++)
    if (ps->diagrams[i]) out.line(legend.line(i, ps->diagrams[i]));
  out.line("{EndSection}");
  return out.text;
}

// Text file with CR LF line ends; false (nothing left) when it fails.
bool write_text(const std::string &path, const std::string &text) {
  // Binary mode keeps the run-time from adding line ends of its own, as the CR is written here.
  FILE *file = std::fopen(path.c_str(), "w+b");
  if (!file) return false;
  bool ok = true;
  for (char c : text) {
    if (c == '\n' && std::fputc('\r', file) == EOF) ok = false;
    if (std::fputc(c, file) == EOF) ok = false;
  }
  // Buffered data may fail to be written only at the close, so its result counts too; the removal
  // has to wait until the file is closed.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

void show_text_failure(const std::string &path) {
  char text[kMessageResultSize + 300];
  const std::string message = msg(5.241f);
  FillMessagePlaceholder(text, sizeof text, message.c_str(), "%s", path.c_str());
  const std::string title = msg(2.028f);
  MessagePopup(title.c_str(), text);
}

int ctrl_attr(int panel, int graph, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, graph, attribute, &value);
  return value;
}

// The graph as drawn on white with its bottom and right edge lines, in the
// export size, saved as a bitmap; the graph is as before afterwards.
void save_bitmap(int panel, int graph, int width, const graph_panelstruct *ps, const std::string &path) {
  // Inserted first and removed last, so that the texts are in the picture and gone from the graph
  // afterwards.
  insert_text_into_graph(panel, graph);
  const int background = ctrl_attr(panel, graph, ATTR_PLOT_BGCOLOR);
  const int oldWidth = ctrl_attr(panel, graph, ATTR_WIDTH), oldHeight = ctrl_attr(panel, graph, ATTR_HEIGHT);
  SetCtrlAttribute(panel, graph, ATTR_PLOT_BGCOLOR, kWhite);
  // The phasor plane keeps its size, because a new one could spoil its square plot area. Others
  // get a height of 0.625 of the width, 500 for 800.
  if (ps->graph_kind != kPhasorPlane) {
    SetCtrlAttribute(panel, graph, ATTR_WIDTH, width);
    SetCtrlAttribute(panel, graph, ATTR_HEIGHT, static_cast<int>(width * 0.625));
  }
  SetPanelAttribute(panel, ATTR_VISIBLE, 0);
  ProcessSystemEvents();
  int mode = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &xMin, &xMax);
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &yMin, &yMax);
  const int grid = ctrl_attr(panel, graph, ATTR_GRID_COLOR);
  const int bottom = PlotLine(panel, graph, xMin, yMin, xMax, yMin, grid);
  const int right = PlotLine(panel, graph, xMax, yMin, xMax, yMax, grid);
  RefreshGraph(panel, graph);
  int bitmap = 0;
  // The bitmap belongs to the caller and must be discarded. A failure here does not return early,
  // because the steps below restore the graph.
  if (GetCtrlDisplayBitmap(panel, graph, 0, &bitmap) >= 0 && bitmap > 0) {
    SaveBitmapToFile(path.c_str(), bitmap);
    DiscardBitmap(bitmap);
  }
  if (bottom > 0) DeleteGraphPlot(panel, graph, bottom, VAL_DELAYED_DRAW);
  if (right > 0) DeleteGraphPlot(panel, graph, right, VAL_DELAYED_DRAW);
  SetCtrlAttribute(panel, graph, ATTR_WIDTH, oldWidth);
  SetCtrlAttribute(panel, graph, ATTR_HEIGHT, oldHeight);
  SetCtrlAttribute(panel, graph, ATTR_PLOT_BGCOLOR, background);
  SetPanelAttribute(panel, ATTR_VISIBLE, 1);
  ProcessSystemEvents();
  remove_text_from_graph(panel, graph);
}
}  // namespace

std::string LevelTimeExport_DescriptionLines(const char *description) {
  ExportText out;
  description_lines(description ? description : "", &out);
  return out.text;
}

std::string LevelTimeExport_Text(int panel) {
  const graph_panelstruct *ps = GraphPanel_Record(panel);
  if (!ps || ps->diagram_count <= 0 || !ps->diagrams[0]) return "";
  return export_text(panel, ps);
}

// A failure to write the text ends the export with -1 before any picture is made. The wait cursor
// has to be switched off on both ways out.
int PegelZeitDiagramExportieren(int panel, int graph, int width) {
  const graph_panelstruct *ps = GraphPanel_Record(panel);
  if (!ps || ps->diagram_count <= 0 || !ps->diagrams[0]) return -1;
  SetWaitCursor(1);
  const std::string text = export_text(panel, ps);
  services::DateiPfadInfoErstellen(0);
  char folder[kIniValueMax + 1] = "", path[MAX_PATHNAME_LEN] = "";
  ReadAppIniFile("EXPORT", "TempPath", folder, "", 0);
  MakePathname(folder, "TmpData.txt", path);
  if (!write_text(path, text)) {
    // A stale file would hand the macro or the printout an old diagram.
    std::remove(path);
    // Switched off before the message, which waits for the user.
    SetWaitCursor(0);
    show_text_failure(path);
    return -1;
  }
  MakePathname(folder, "TmpPicture.bmp", path);
  save_bitmap(panel, graph, width, ps, path);
  SetWaitCursor(0);
  return 0;
}
