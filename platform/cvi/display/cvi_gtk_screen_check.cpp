// The screen as a person sees it, checked against the model: each shown
// window of the program must be found on the screen and show, where no
// other window lies over it, what the renderer draws of its panel (a window
// whose place, drawing or windows over it cannot be found fails, named), but for the child panels' menu bars
// (the display's own widgets over the strips the renderer leaves for them,
// and only there); and the labels of a horizontal axis stand 8 pixels
// apart, those of a vertical one do not overlap. A menu bar drawn over
// another window, or anything else the model does not draw, shows as pixels
// that differ from the renderer's.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cvi_child_frame.h"
#include "cvi_gtk.h"
#include "cvi_gtk_internal.h"
#include "cvi_draw.h"
#include "cvi_list_geometry.h"
#include "cvi_render.h"
#include "cvi_render_internal.h"
#include "cvi_table_model.h"
#include "cvi_text_convert.h"

namespace cvi::gtk {
namespace {

const int kChannelStep = 24;    // a pixel differs beyond anti-aliasing
const double kLabelGap = 8;     // pixels between two labels along a horizontal axis
// Labels stacked along a vertical axis are lines of text: their boxes (each
// with its line's leading) must not overlap.
const double kStackedLabelGap = 0;

struct Image {
  cairo_surface_t *s = nullptr;
  explicit Image(cairo_surface_t *surface) : s(surface) { cairo_surface_flush(s); }
  ~Image() { cairo_surface_destroy(s); }
  bool ok() const { return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(s); }
  int height() const { return cairo_image_surface_get_height(s); }
  unsigned at(int x, int y) const {
    return *reinterpret_cast<const unsigned *>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) +
                                               x * 4) &
           0xFFFFFF;
  }
};

bool differ(unsigned a, unsigned b) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kChannelStep) return true;
  return false;
}

struct Box {
  int top, left, height, width;
  bool holds(int y, int x) const { return y >= top && y < top + height && x >= left && x < left + width; }
};

std::string box_text(const Box &b) {
  return std::to_string(b.width) + " x " + std::to_string(b.height) + " at (" + std::to_string(b.left) + ", " +
         std::to_string(b.top) + ")";
}

// The display's own menu bars over child strips, whose pixels are GTK's: a
// bar over its child's uncovered strip is its place; one that reaches over
// another window (or beyond what its parents show) is a fault, and its
// pixels count as what the program does not draw.
std::vector<Box> own_bars(const PanelWindow &w, std::vector<std::string> *faults) {
  std::vector<Box> bars;
  for (const auto &kv : w.childBars) {
    GtkWidget *bar = kv.second.menuBar;
    const Panel *child = find_panel(kv.first);
    if (!bar || !child || !gtk_widget_get_visible(bar)) continue;
    const int height = gtk_widget_get_height(bar), width = gtk_widget_get_width(bar);
    if (child_box_hidden(*child, 0, 0, height, width)) {
      faults->push_back("the menu bar of panel " + (child->constantName.empty() ? std::to_string(child->handle) : child->constantName) +
                        " shows over another window or beyond its own");
      continue;
    }
    bars.push_back({gtk_widget_get_margin_top(bar), gtk_widget_get_margin_start(bar), height, width});
  }
  return bars;
}

std::string window_name(const Panel &p) {
  return "window of panel " + (p.constantName.empty() ? std::to_string(p.handle) : p.constantName);
}

void check_pixels(const PanelWindow &w, const Panel &p, const Image &grab, std::vector<std::string> *faults) {
  // What cannot be compared is no match: the window is named with why.
  int top = 0, left = 0;
  if (!area_on_screen(w, &top, &left))
    return faults->push_back(window_name(p) + ": is not found on the screen (its area has no place there)");
  Image model(render_panel_image(p));
  if (!model.ok()) return faults->push_back(window_name(p) + ": the program's drawing of it cannot be made");
  const std::vector<Box> bars = own_bars(w, faults);
  // The windows over this one, to the pixel (their frames' edges too).
  std::vector<ScreenBox> over;
  if (!windows_over(w, &over))
    return faults->push_back(window_name(p) + ": its frame is not found among the screen's windows");
  const int height = std::min(model.height(), w.height), width = std::min(model.width(), w.width);
  Box differing{0, 0, 0, 0};
  long count = 0, onScreen = 0;
  int minY = 1 << 30, minX = 1 << 30, maxY = -1, maxX = -1;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const int gy = top + y, gx = left + x;
      if (gy < 0 || gx < 0 || gy >= grab.height() || gx >= grab.width()) continue;
      onScreen++;
      bool hidden = false;
      for (const ScreenBox &b : over) hidden = hidden || b.holds(gy, gx);
      for (const Box &b : bars) hidden = hidden || b.holds(y, x);
      if (hidden || !differ(model.at(x, y), grab.at(gx, gy))) continue;
      count++;
      minY = std::min(minY, y), minX = std::min(minX, x), maxY = std::max(maxY, y), maxX = std::max(maxX, x);
    }
  if (onScreen == 0)
    return faults->push_back(window_name(p) + ": is not found on the screen (its area lies outside it, at (" +
                             std::to_string(left) + ", " + std::to_string(top) + "))");
  // A few pixels of a caret or a hover mark are no fault; a bar or a window is.
  if (count <= std::max(40L, static_cast<long>(width) * height / 2000)) return;
  differing = Box{minY, minX, maxY - minY + 1, maxX - minX + 1};
  faults->push_back(window_name(p) + ": the screen shows what the program does not draw (" + std::to_string(count) +
                    " pixels in " + box_text(differing) + " of its area)");
}

void check_axes(const Panel &p, std::vector<std::string> *faults) {
  std::vector<CviDrawnText> texts;
  if (cvi_render_panel_texts(p.handle, &texts) < 0) return;
  std::map<std::string, std::vector<std::pair<double, double>>> axes;
  for (const CviDrawnText &t : texts) {
    if (t.role.rfind("axis ", 0) != 0) continue;
    const bool across = t.role.size() >= 2 && t.role.compare(t.role.size() - 2, 2, ":0") == 0;
    axes[t.role].push_back(across ? std::make_pair(t.left, t.left + t.width) : std::make_pair(t.top, t.top + t.height));
  }
  for (auto &[role, along] : axes) {
    std::sort(along.begin(), along.end());
    const bool across = role.size() >= 2 && role.compare(role.size() - 2, 2, ":0") == 0;
    for (size_t k = 1; k < along.size(); k++)
      if (along[k].first - along[k - 1].second < (across ? kLabelGap : kStackedLabelGap))
        faults->push_back("labels of " + role + " stand " + std::to_string(static_cast<int>(along[k].first - along[k - 1].second)) +
                          " pixels apart");
  }
}

// The control's last line (a text box's, a list's last item, a table's last
// row's cells) with whether its rows show it now: "" with why when they
// do not.
std::vector<std::string> last_line(const Ctrl &c, std::string *why) {
  std::vector<std::string> texts;
  if (c.style == CTRL_TABLE) {
    const TableState *t = table_state(c);
    const int count = t ? static_cast<int>(t->cells.size()) : 0;
    if (count == 0) return *why = "holds no row", texts;
    const int last = t->firstVisibleRow + table_visible_rows(c) - 1;
    if (last < count)
      return *why = "shows rows " + std::to_string(t->firstVisibleRow) + " to " + std::to_string(last) + " of " +
                    std::to_string(count) + ", not its last",
             texts;
    for (const Cell &cell : t->cells.back())
      if (!cell_text(cell).empty()) texts.push_back(cell_text(cell));
    // A last row with empty cells (a form's spare rows) is seen by its label.
    if (texts.empty() && table_cells_left(c) > 0)
      texts.push_back(t->rows.back().label.empty() ? std::to_string(count) : t->rows.back().label);
    return texts;
  }
  const ListGeometry g = list_geometry(c);
  if (g.count == 0) return *why = "holds no line", texts;
  if (g.first + g.rows < g.count)
    return *why = "shows lines " + std::to_string(g.first + 1) + " to " + std::to_string(g.first + g.rows) + " of " +
                  std::to_string(g.count) + ", not its last",
           texts;
  if (c.style == CTRL_TEXT_BOX) {
    // Blank lines at the end show nothing to find: the last line with text.
    const std::vector<std::string> lines = text_lines(c.value.asText());
    for (auto line = lines.rbegin(); line != lines.rend() && texts.empty(); ++line)
      if (line->find_first_not_of(" \t\r") != std::string::npos) texts.push_back(*line);
  } else if (!c.items.empty()) {
    texts.push_back(c.items.back().label);
  }
  return texts;
}

std::string trimmed(const std::string &text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace
}  // namespace cvi::gtk

int cvi_gtk_last_line_on_screen(const char *grabPng, int panel, int control, std::string *line, std::string *why) {
  using namespace cvi;
  using namespace cvi::gtk;
  const Ctrl *c = find_ctrl(panel, control);
  if (!c) return *why = "does not exist", -1;
  const std::vector<std::string> wanted = last_line(*c, why);
  if (wanted.empty()) return why->empty() ? (*why = "holds no line with text", -1) : -1;
  // The window the control shows in, and the control's box in its pixels.
  const Panel *top = find_panel(panel);
  while (top && top->parent) top = find_panel(top->parent);
  PanelWindow *w = top ? window_of(top->handle) : nullptr;
  int areaTop = 0, areaLeft = 0, panelTop = 0, panelLeft = 0, windowTop = 0, windowLeft = 0;
  if (!w || !w->shown || !area_on_screen(*w, &areaTop, &areaLeft) || cvi_gtk_panel_origin(panel, &panelTop, &panelLeft) < 0 ||
      cvi_gtk_panel_origin(top->handle, &windowTop, &windowLeft) < 0)
    return *why = "does not show on the screen", -1;
  const double boxTop = panelTop - windowTop + ctrl_attr_int(*c, ATTR_TOP);
  const double boxLeft = panelLeft - windowLeft + ctrl_attr_int(*c, ATTR_LEFT);
  const double boxBottom = boxTop + ctrl_attr_int(*c, ATTR_HEIGHT), boxRight = boxLeft + ctrl_attr_int(*c, ATTR_WIDTH);
  std::vector<CviDrawnText> texts;
  if (cvi_render_panel_texts(top->handle, &texts) < 0) return *why = "cannot be drawn", -1;
  // The last line as drawn: the lowest text in the control's box that is
  // the line, or the part of it a narrower box shows.
  const CviDrawnText *drawn = nullptr;
  for (const CviDrawnText &t : texts) {
    if (t.top < boxTop - 1 || t.left < boxLeft - 1 || t.top + t.height > boxBottom + 1 || t.left > boxRight) continue;
    const std::string shown = trimmed(t.text);
    bool matches = false;
    for (const std::string &text : wanted) {
      const std::string whole = trimmed(cp1252_to_utf8(text));
      matches = matches || (!shown.empty() && whole.find(shown) != std::string::npos && shown.size() * 2 >= std::min<size_t>(whole.size(), 20));
    }
    if (matches && (!drawn || t.top > drawn->top)) drawn = &t;
  }
  *line = trimmed(cp1252_to_utf8(wanted.front()));
  if (!drawn) return *why = "does not draw its last line \"" + *line + "\" in its box", -1;
  // A window inside the main one drawn over the line hides it.
  const Panel *own = find_panel(panel);
  if (own->parent && child_box_hidden(*own, static_cast<int>(drawn->top) - (panelTop - windowTop),
                                      static_cast<int>(drawn->left) - (panelLeft - windowLeft),
                                      static_cast<int>(drawn->height), static_cast<int>(drawn->width)))
    return *why = "has its last line \"" + *line + "\" covered or outside what its window shows", -1;
  Image grab(cairo_image_surface_create_from_png(grabPng ? grabPng : ""));
  if (!grab.ok()) return *why = std::string("has no grab \"") + (grabPng ? grabPng : "") + "\" to be seen in", -1;
  Image model(render_panel_image(*top));
  if (!model.ok()) return *why = "cannot be drawn", -1;
  // The line's pixels on the screen are the renderer's, and hold its ink.
  const int y0 = static_cast<int>(drawn->top), x0 = static_cast<int>(drawn->left);
  const int y1 = std::min(static_cast<int>(drawn->top + drawn->height), model.height());
  const int x1 = std::min(static_cast<int>(drawn->left + drawn->width), model.width());
  long ink = 0, differing = 0, pixels = 0;
  for (int y = std::max(0, y0); y < y1; y++)
    for (int x = std::max(0, x0); x < x1; x++) {
      const int gy = areaTop + y, gx = areaLeft + x;
      if (gy < 0 || gx < 0 || gy >= grab.height() || gx >= grab.width() || !window_on_top_at(*w, gy, gx))
        return *why = "has its last line \"" + *line + "\" covered or off the screen", -1;
      pixels++;
      ink += differ(model.at(x, y), model.at(std::max(0, x0), std::max(0, y0)));
      differing += differ(model.at(x, y), grab.at(gx, gy));
    }
  if (ink < 10) return *why = "draws no ink for its last line \"" + *line + "\"", -1;
  if (differing > pixels / 50)
    return *why = "shows other pixels than the renderer's where its last line \"" + *line + "\" is drawn (" +
                  std::to_string(differing) + " of " + std::to_string(pixels) + ")",
           -1;
  return 0;
}

std::vector<std::string> cvi_gtk_check_screen(const char *grabPng) {
  using namespace cvi::gtk;
  std::vector<std::string> faults;
  Image grab(cairo_image_surface_create_from_png(grabPng ? grabPng : ""));
  if (!grab.ok()) return {std::string("the grab \"") + (grabPng ? grabPng : "") + "\" cannot be read"};
  for (auto &kv : windows()) {
    PanelWindow &w = kv.second;
    const cvi::Panel *p = cvi::find_panel(w.panel);
    if (!p || !w.shown || !p->visible) continue;
    check_pixels(w, *p, grab, &faults);
    check_axes(*p, &faults);
  }
  return faults;
}
