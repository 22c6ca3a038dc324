// The graph printout: an information block laid out from the diagram's
// information text ("TmpData.txt" in the export temp folder) as framed text
// fields, the graph copied below it with the panel's free texts, printed as
// one panel. The layout stops wherever the text ends.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "custom_strings.h"
#include "cvi_graph.h"
#include "cvi_render.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "printlst.h"
#include "program_type.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "vlm695.h"

namespace {

// druck_info has the diagram exported, reads the information text, lets druck_info_layout build a
// printout panel, prints it and discards it. The layout pulls lines through Lines and places them
// through Printout, whose cursor TextFeldLaden moves after each field. Fields and frames are
// copies of two template controls on the printout panel. The free texts are put into the source
// graph before it is copied and must be taken out again after the print.
enum { kJustifyLeft = 0, kJustifyCentre = 2 };  // the run-time's text justification
const int kGraphGap = 45, kTitleHeight = 37, kTitlePointSize = 25, kInfoGraphKind = 101;
const double kLabelColumn = 0.24, kGraphHeightRatio = 0.625, kInfoGraphScale = 1.2;

// Column widths of the table as fractions of the width, by program type;
// the last column takes what is left.
const double kColumnsType2[] = {0.146, 0.077, 0.192, 0.146, 0.146, 0.146};
// These six add up to 0.871, which leaves about 0.129 for the seventh column.
const double kColumnsOther[] = {0.267, 0.088, 0.129, 0.129, 0.129, 0.129};
const int kTableColumns = 7;

// Corner of the last field placed, kept for calls that pass -1; it is shared by all panels.
int g_previousLeft = kPrintoutMargin, g_previousTop = kPrintoutMargin;

int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

// template_of fills this by position, so the order of the members must match its list.
struct Template {
  int height, width, pointSize, bold, colour;
};
Template template_of(int panel) {
  return {ctrl_attr(panel, kPrintoutText, ATTR_HEIGHT), ctrl_attr(panel, kPrintoutText, ATTR_WIDTH),
          ctrl_attr(panel, kPrintoutText, ATTR_TEXT_POINT_SIZE), ctrl_attr(panel, kPrintoutText, ATTR_TEXT_BOLD),
          ctrl_attr(panel, kPrintoutText, ATTR_TEXT_COLOR)};
}

// A string of nothing but blanks has no first character to start from and gives an empty string.
std::string trimmed(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The information text line by line, never past its end.
class Lines {
 public:
  // A null text gives no lines at all; next then returns false at once.
  Lines(const char *text, size_t length) : at_(text), end_(text ? text + length : text) {}
  // Takes the text up to the next newline or the end and drops one carriage return: "a\r\nb" gives
  // "a" and "b". A newline at the very end adds no further empty line. At the end the caller's
  // string is left as it was.
  bool next(std::string *line) {
    if (!at_ || at_ >= end_) return false;
    const char *stop = static_cast<const char *>(std::memchr(at_, '\n', static_cast<size_t>(end_ - at_)));
    if (!stop) stop = end_;
    line->assign(at_, stop);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    at_ = stop < end_ ? stop + 1 : end_;
    return true;
  }

 private:
  const char *at_, *end_;
};

// One printout under construction: the cursor and the field values that
// TextFeldLaden takes by reference.
struct Printout {
  int panel;
  Template t;
  int left = 0, top = 0;
  bool gap = false;  // an empty row before the next row, once there is one
  // A negative argument stands for the template's value. TextFeldLaden writes back through its
  // pointers, so sizes and font go in as locals, while left and top are the members themselves and
  // move on with each field.
  int field(int width, const std::string &text, int pointSize = -1, int bold = -1, int style = 0, int colour = -1,
            int height = -1) {
    int frame = 1, w = width, h = height < 0 ? t.height : height, pt = pointSize < 0 ? t.pointSize : pointSize;
    int b = bold < 0 ? t.bold : bold, c = colour < 0 ? t.colour : colour;
    return TextFeldLaden(panel, &frame, &left, &top, &w, &h, &pt, &b, &style, &c, text.c_str());
  }
  // Left 0 means the margin to TextFeldLaden. The gap is used up by the first row after it, so a
  // section without rows leaves no double space.
  void startRow() {
    if (gap) top += t.height;
    gap = false;
    left = 0;
  }
  void labelRow(const std::string &label, const std::string &value) {
    startRow();
    int rowTop = top;
    // 0.24 of 796 is 191, which leaves 605 for the value.
    int labelWidth = static_cast<int>(kLabelColumn * kPrintoutWidth);
    field(labelWidth, label);
    // The label field has moved the cursor down as well as right; without going back the value
    // would stand one row lower.
    top = rowTop;
    field(kPrintoutWidth - labelWidth, value);
  }
};

// Splits at the first '@' only: "a@b@c" gives "a" and "b@c". Without an '@' the whole line comes
// before and nothing after.
void split_at(const std::string &line, std::string *before, std::string *after) {
  size_t at = line.find('@');
  *before = line.substr(0, at);
  *after = at == std::string::npos ? std::string() : line.substr(at + 1);
}

// "{color#RRGGBB}" anywhere in a cell gives its text colour; the braces go.
std::string cell_text(const std::string &cell, int *colour) {
  // "{color#FF0000}12" gives the text "12" and colour 0xFF0000. Braces with other content are
  // removed too but leave the colour alone, and an unclosed brace keeps the cell as it is.
  size_t open = cell.find('{'), close = open == std::string::npos ? open : cell.find('}', open);
  if (close == std::string::npos) return cell;
  unsigned value = 0;
  if (std::sscanf(cell.c_str() + open + 1, "color#%06X", &value) == 1) *colour = static_cast<int>(value & 0xFFFFFF);
  return cell.substr(0, open) + cell.substr(close + 1);
}

void table_row(Printout &p, const std::string &line) {
  const double *fractions = Get_ProgrammType() == 2 ? kColumnsType2 : kColumnsOther;
  std::vector<std::string> cells;
  // Empty cells count, so that later cells keep their column: "a@@b" gives three cells.
  for (size_t from = 0;;) {
    size_t at = line.find('@', from);
    cells.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  p.startRow();
  int rowTop = p.top, used = 0;
  for (int k = 0; k < static_cast<int>(cells.size()) && k < kTableColumns; k++) {
    // The last column takes the rest, so rounding down leaves no ragged edge. In the second width
    // set the columns are 212, 70 and four times 102, together 690, and the last gets 106. Cells
    // beyond the seventh are dropped.
    int width = k < kTableColumns - 1 ? static_cast<int>(fractions[k] * kPrintoutWidth) : kPrintoutWidth - used;
    used += width;
    int colour = -1;
    std::string text = cell_text(cells[static_cast<size_t>(k)], &colour);
    p.top = rowTop;
    p.field(width, text, -1, -1, k > 0 ? kPrintStyleCentred : 0, colour);
  }
}

// The block from the information text; false once the text has ended.
bool layout_block(Printout &p, Lines &in) {
  // The text is read strictly in order: header, title, three label rows, a section of label rows,
  // two label rows, a section of table rows. Each early return keeps the rows placed so far.
  std::string line, a, b;
  if (!in.next(&line) || !in.next(&line)) return false;  // the header line, then the title
  p.field(kPrintoutWidth, line, kTitlePointSize, 1, kPrintStyleCentred, -1, kTitleHeight);
  p.gap = true;
  for (int row = 0; row < 3; row++) {
    if (!in.next(&line)) return false;
    split_at(line, &a, &b);
    p.labelRow(a, b);
  }
  p.gap = true;
  if (!in.next(&line)) return false;  // the section's opening line
  while (in.next(&line) && trimmed(line) != "{EndSection}") {
    size_t first = line.find('@');
    // Only lines with exactly one '@' are label and value; others in this section are skipped.
    if (first == std::string::npos || line.find('@', first + 1) != std::string::npos) continue;
    split_at(line, &a, &b);
    if (trimmed(a).empty() && trimmed(b).empty()) continue;
    p.labelRow(a, b);
  }
  p.gap = true;
  for (int row = 0; row < 2; row++) {
    if (!in.next(&line)) return false;
    split_at(line, &a, &b);
    p.labelRow(a, b);
  }
  p.gap = true;
  // Skips the opening line of the table section.
  if (!in.next(&line)) return false;
  while (in.next(&line) && trimmed(line) != "{EndSection}") table_row(p, line);
  return true;
}

// Size and visibility are set on the copy, so it shows whatever the state of its source. A
// negative result means no copy was made.
int duplicate(int from, int control, int to, int top, int left, int height, int width) {
  int copy = DuplicateCtrl(from, control, to, nullptr, top, left);
  if (copy < 0) return copy;
  SetCtrlAttribute(to, copy, ATTR_HEIGHT, height);
  SetCtrlAttribute(to, copy, ATTR_WIDTH, width);
  SetCtrlAttribute(to, copy, ATTR_VISIBLE, 1);
  return copy;
}

}  // namespace

int TextFeldLaden(int panel, int *frame, int *left, int *top, int *width, int *height, int *pointSize, int *bold,
                  int *style, int *colour, const char *text) {
  int l = *left == 0 ? kPrintoutMargin : *left == -1 ? g_previousLeft : *left;
  int t = *top == 0 ? kPrintoutMargin : *top == -1 ? g_previousTop : *top;
  int w = *width, h = *height;
  if (*frame) duplicate(panel, kPrintoutFrame, panel, t, l, h, w);
  // The text lies one unit inside the frame on every side, hence the size less 2.
  int field = duplicate(panel, kPrintoutText, panel, t + 1, l + 1, h - 2, w - 2);
  if (field >= 0) {
    SetCtrlAttribute(panel, field, ATTR_TEXT_POINT_SIZE, *pointSize);
    SetCtrlAttribute(panel, field, ATTR_TEXT_BOLD, *bold);
    SetCtrlAttribute(panel, field, ATTR_TEXT_COLOR, *colour);
    SetCtrlAttribute(panel, field, ATTR_TEXT_JUSTIFY, *style == kPrintStyleCentred ? kJustifyCentre : kJustifyLeft);
    SetCtrlVal(panel, field, trimmed(text ? text : "").c_str());
    // The size is set again after font and text, so that it holds even if these changed it.
    SetCtrlAttribute(panel, field, ATTR_HEIGHT, h - 2);
    SetCtrlAttribute(panel, field, ATTR_WIDTH, w - 2);
  }
  // Stores the resolved position, not the 0 or -1 passed in, so a following -1 has a real place to
  // refer to.
  g_previousLeft = l;
  g_previousTop = t;
  *left = l + w;
  *top = t + h;
  // The next call starts from the template again, without a frame; a caller must set anything
  // special anew for each field.
  Template tp = template_of(panel);
  *width = tp.width;
  *height = tp.height;
  *pointSize = tp.pointSize;
  *bold = tp.bold;
  *style = 0;
  *colour = tp.colour;
  *frame = 0;
  return field;
}

bool druck_info_read_text(const char *path, char *text, size_t size, size_t *length) {
  *length = 0;
  if (size) text[0] = '\0';
  std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return false;
  size_t room = size > 0 ? size - 1 : 0;
  // One byte is kept for the closing zero, and the limit holds however large the buffer is.
  if (room > kInfoTextMax) room = kInfoTextMax;
  size_t n = std::fread(text, 1, room, file);
  // Reading one more byte tells a file that just fits from a longer one: 10000 bytes stay whole,
  // 10001 are cut back to the last newline.
  bool more = n == room && std::fgetc(file) != EOF;
  std::fclose(file);
  if (more) {
    // A longer text keeps only its whole lines.
    while (n > 0 && text[n - 1] != '\n') n--;
  }
  text[n] = '\0';
  *length = n;
  return true;
}

int druck_info_layout(int panel, int graph, const char *text, size_t length) {
  int out = LoadPanel(0, "printlst.uir", kPrintoutPanel);
  if (out < 0) return out;
  Printout p{out, template_of(out)};
  int graphTop = kPrintoutMargin;
  if (text) {
    Lines in(text, length);
    layout_block(p, in);
    // The cursor is still 0 when no title was found, and the graph then starts at the margin.
    // After a title alone it is 39, so the graph starts at 84.
    if (p.top > 0) graphTop = p.top + kGraphGap;
  }
  int kind = 0, graphHeight = 0, graphWidth = 0;
  GetCtrlAttribute(panel, graph, ATTR_HEIGHT, &graphHeight);
  GetCtrlAttribute(panel, graph, ATTR_WIDTH, &graphWidth);
  int width = kPrintoutWidth, height = static_cast<int>(kGraphHeightRatio * kPrintoutWidth), left = kPrintoutMargin;
  if (services::GetGraphAttribute(panel, 2, &kind) == 0 && kind == kInfoGraphKind) {
    width = static_cast<int>(kInfoGraphScale * graphWidth);
    height = static_cast<int>(kInfoGraphScale * graphHeight);
    // Centres the enlarged graph: a width of 500 becomes 600 and starts at 2 + 98 = 100.
    left = kPrintoutMargin + (kPrintoutWidth - width) / 2;
  }
  // Must come before the copy, which would otherwise lack the free texts.
  insert_text_into_graph(panel, graph);
  int copy = duplicate(panel, graph, out, graphTop, left, height, width);
  if (copy >= 0) {
    SetCtrlAttribute(out, copy, ATTR_PLOT_BGCOLOR, VAL_WHITE);
    duplicate(out, kPrintoutFrame, out, graphTop, left, height, width);
  }
  // The panel is cut to its content because the whole panel is printed and its shape decides the
  // page orientation. Without a block the height is 2 + 497 + 2 + 1 = 502 at the standard graph
  // size.
  SetPanelAttribute(out, ATTR_HEIGHT, graphTop + height + kPrintoutMargin + 1);
  SetPanelAttribute(out, ATTR_WIDTH, kPrintoutWidth + 2 * kPrintoutMargin + 1);
  return out;
}

int druck_info(int panel, int graph, int bitmap) {
  SetWaitCursor(1);
  services::DateiPfadInfoErstellen(0);
  char folder[kIniValueMax + 1] = "", path[MAX_PATHNAME_LEN] = "";
  ReadAppIniFile("EXPORT", "TempPath", folder, "", 0);
  MakePathname(folder, "TmpData.txt", path);
  // The export comes before the reading of the text file.
  services::PegelZeitDiagramExportieren(panel, graph, kPrintoutWidth);
  static char text[kInfoTextMax + 1];
  size_t length = 0;
  bool found = druck_info_read_text(path, text, sizeof text, &length);
  // Without the file the graph is still printed, just with no block.
  int out = druck_info_layout(panel, graph, found ? text : nullptr, length);
  int rc = out;
  if (out >= 0) {
    set_printer_attributes(out);
    // Has to follow set_printer_attributes, which always switches bitmap printing on.
    SetPrintAttribute(ATTR_BITMAP_PRINTING, bitmap ? 1 : 0);
    rc = PrintPanel(out, "", 1, VAL_ENTIRE_OBJECT, 0);
    DiscardPanel(out);
  }
  remove_text_from_graph(panel, graph);
  SetWaitCursor(0);
  return rc < 0 ? rc : 0;
}
