// The screen as a person sees it, checked against the model: each shown
// window of the program must show, where no other window lies over it,
// what the renderer draws of its panel, but for the child panels' menu bars
// (the display's own widgets over the strips the renderer leaves for them,
// and only there); and the labels of one axis stand 8 pixels apart. A menu
// bar drawn over another window, or anything else the model does not draw,
// shows as pixels that differ from the renderer's.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cvi_child_frame.h"
#include "cvi_gtk.h"
#include "cvi_gtk_internal.h"
#include "cvi_render.h"
#include "cvi_render_internal.h"

namespace cvi::gtk {
namespace {

const int kChannelStep = 24;    // a pixel differs beyond anti-aliasing
const double kLabelGap = 8;     // pixels between two labels of one axis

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

void check_pixels(const PanelWindow &w, const Panel &p, const Image &grab, std::vector<std::string> *faults) {
  int top = 0, left = 0;
  if (!area_on_screen(w, &top, &left)) return;
  Image model(render_panel_image(p));
  if (!model.ok()) return;
  const std::vector<Box> bars = own_bars(w, faults);
  // The windows over this one, to the pixel (their frames' edges too).
  std::vector<ScreenBox> over;
  if (!windows_over(w, &over)) return;
  const int height = std::min(model.height(), w.height), width = std::min(model.width(), w.width);
  Box differing{0, 0, 0, 0};
  long count = 0;
  int minY = 1 << 30, minX = 1 << 30, maxY = -1, maxX = -1;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const int gy = top + y, gx = left + x;
      if (gy < 0 || gx < 0 || gy >= grab.height() || gx >= grab.width()) continue;
      bool hidden = false;
      for (const ScreenBox &b : over) hidden = hidden || b.holds(gy, gx);
      for (const Box &b : bars) hidden = hidden || b.holds(y, x);
      if (hidden || !differ(model.at(x, y), grab.at(gx, gy))) continue;
      count++;
      minY = std::min(minY, y), minX = std::min(minX, x), maxY = std::max(maxY, y), maxX = std::max(maxX, x);
    }
  // A few pixels of a caret or a hover mark are no fault; a bar or a window is.
  if (count <= std::max(40L, static_cast<long>(width) * height / 2000)) return;
  differing = Box{minY, minX, maxY - minY + 1, maxX - minX + 1};
  faults->push_back("window of panel " + (p.constantName.empty() ? std::to_string(p.handle) : p.constantName) +
                    ": the screen shows what the program does not draw (" + std::to_string(count) + " pixels in " +
                    box_text(differing) + " of its area)");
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
    for (size_t k = 1; k < along.size(); k++)
      if (along[k].first - along[k - 1].second < kLabelGap)
        faults->push_back("labels of " + role + " stand " + std::to_string(static_cast<int>(along[k].first - along[k - 1].second)) +
                          " pixels apart");
  }
}

}  // namespace
}  // namespace cvi::gtk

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
