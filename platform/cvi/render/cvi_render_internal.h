// What the print module shares with the file and bitmap renderer.
#pragma once

#include <cairo.h>

#include <functional>

#include "cvi_model.h"

namespace cvi {

cairo_surface_t *render_ctrl_image(const Ctrl &c, bool withLabel);
// The picture's size in pixels and how to draw it onto any context at its
// origin, for vector output.
struct Picture {
  int width = 1, height = 1;
  std::function<void(cairo_t *)> draw;
};
Picture ctrl_picture(const Ctrl &c, bool withLabel);
Picture panel_picture(const Panel &panel, int scope);
// scope VAL_VISIBLE_AREA: what the window shows at its scroll offsets;
// VAL_ENTIRE_OBJECT: for a panel with scroll bars, all that scrolling can
// bring into view (the bars left out), else the same as the visible area.
cairo_surface_t *render_panel_image(const Panel &panel, int scope = VAL_VISIBLE_AREA);
// A new bitmap handle from a rectangle of an image surface.
int bitmap_from_surface(cairo_surface_t *s, int x0, int y0, int width, int height);

}  // namespace cvi
