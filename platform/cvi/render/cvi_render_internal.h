// What the print module shares with the file and bitmap renderer.
#pragma once

#include <cairo.h>

#include "cvi_model.h"

namespace cvi {

cairo_surface_t *render_ctrl_image(const Ctrl &c, bool withLabel);
// scope VAL_VISIBLE_AREA: what the window shows at its scroll offsets;
// VAL_ENTIRE_OBJECT: for a panel with scroll bars, all that scrolling can
// bring into view (the bars left out), else the same as the visible area.
cairo_surface_t *render_panel_image(const Panel &panel, int scope = VAL_VISIBLE_AREA);
// A new bitmap handle from a rectangle of an image surface.
int bitmap_from_surface(cairo_surface_t *s, int x0, int y0, int width, int height);

}  // namespace cvi
