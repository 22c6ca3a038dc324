// What the print module shares with the file and bitmap renderer.
#pragma once

#include <cairo.h>

#include "cvi_model.h"

namespace cvi {

cairo_surface_t *render_ctrl_image(const Ctrl &c, bool withLabel);
cairo_surface_t *render_panel_image(const Panel &panel);
// A new bitmap handle from a rectangle of an image surface.
int bitmap_from_surface(cairo_surface_t *s, int x0, int y0, int width, int height);

}  // namespace cvi
