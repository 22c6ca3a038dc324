// Controls and panels to PNG and SVG files and to bitmaps. SVG files carry
// the drawn texts also as invisible text elements, so that the words of an
// export can be searched and copied like those of a PDF.
#include "cvi_render.h"

#include <cairo-svg.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cvi_bitmap_model.h"
#include "cvi_draw.h"
#include "cvi_render_internal.h"

namespace cvi {

// Picks the rectangle a control picture covers. With the label, GetCtrlBoundingRect supplies it,
// in its own argument order of top, left, height, width; without it, the control's own attributes
// do, with width and height raised to at least 1.
static void bounds_of(const Ctrl &c, bool withLabel, int *left, int *top, int *width, int *height) {
  if (withLabel) {
    GetCtrlBoundingRect(c.panel, c.id, top, left, height, width);
    return;
  }
  *left = ctrl_attr_int(c, ATTR_LEFT);
  *top = ctrl_attr_int(c, ATTR_TOP);
  *width = std::max(1, ctrl_attr_int(c, ATTR_WIDTH));
  *height = std::max(1, ctrl_attr_int(c, ATTR_HEIGHT));
}

// Shifts the drawing so that the panel position (left, top) lands on the origin of the picture:
// with left 40 and top 25, a point at (50, 30) of the panel comes out at (10, 5). The save and
// restore pair gives the caller its own transform back.
void paint_ctrl(Painter &p, const Ctrl &c, bool withLabel, int left, int top) {
  cairo_save(p.cr);
  cairo_translate(p.cr, -left, -top);
  draw_ctrl(p, c, withLabel);
  cairo_restore(p.cr);
}

// Nothing is drawn here: the result is a size and a function that draws later, on whatever context
// it is given. The function refers to the control itself, so the control must outlive the picture.
// The position is fixed now, while the control is drawn as it stands at the time of the call.
Picture ctrl_picture(const Ctrl &c, bool withLabel) {
  int left, top, width, height;
  bounds_of(c, withLabel, &left, &top, &width, &height);
  Picture pic;
  pic.width = std::max(1, width);
  pic.height = std::max(1, height);
  // The captured pic is a copy taken before draw is assigned, so it serves for its width and
  // height and does not contain the function itself.
  pic.draw = [&c, withLabel, left, top, pic](cairo_t *cr) {
    Painter p{cr, {}};
    if (withLabel) {  // what lies around the control belongs to its panel
      Value bg;
      if (Panel *panel = find_panel(c.panel)) panel_attr_get(*panel, ATTR_BACKCOLOR, &bg);
      set_colour(cr, static_cast<int>(bg.asInt()));
      cairo_rectangle(cr, 0, 0, pic.width, pic.height);
      cairo_fill(cr);
    }
    paint_ctrl(p, c, withLabel, left, top);
  };
  return pic;
}

// Runs the deferred drawing on a new image, which starts fully transparent, so places the drawing
// leaves out keep alpha 0. The caller owns the surface and must destroy it.
static cairo_surface_t *render_picture(const Picture &pic) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.width, pic.height);
  cairo_t *cr = cairo_create(s);
  pic.draw(cr);
  cairo_destroy(cr);
  return s;
}

cairo_surface_t *render_ctrl_image(const Ctrl &c, bool withLabel) { return render_picture(ctrl_picture(c, withLabel)); }

static int panel_int(const Panel &panel, int attribute) {
  Value v;
  panel_attr_get(panel, attribute, &v);
  return static_cast<int>(v.asInt());
}

// As in ctrl_picture, the drawing is deferred and refers to the panel, which must still exist when
// it runs. Without scroll bars an entire object is the same picture as the visible area.
Picture panel_picture(const Panel &panel, int scope) {
  Picture pic;
  panel_size(panel, &pic.width, &pic.height);
  int bars = panel_int(panel, ATTR_SCROLL_BARS);
  bool entire = scope == VAL_ENTIRE_OBJECT && bars != VAL_NO_SCROLL_BARS;
  if (entire) {
    int barSize = panel_int(panel, ATTR_SCROLL_BAR_SIZE);
    // The strip under a scroll bar is taken off and the farthest scroll offset added. A panel 400
    // wide with a vertical bar of 16 and a largest horizontal offset of 200 gives 400 - 16 + 200 =
    // 584. The vertical bar costs width, the horizontal one height.
    pic.width = std::max(1, pic.width - ((bars & VAL_VERT_SCROLL_BAR) ? barSize : 0) + panel_int(panel, ATTR_HSCROLL_OFFSET_MAX));
    pic.height = std::max(1, pic.height - ((bars & VAL_HORIZ_SCROLL_BAR) ? barSize : 0) + panel_int(panel, ATTR_VSCROLL_OFFSET_MAX));
  }
  pic.draw = [&panel, entire, pic](cairo_t *cr) {
    Painter p{cr, {}};
    cairo_save(cr);
    // The clip is set before the scroll shift below, so it stays on the picture's own rectangle
    // and keeps content from spilling over, for instance onto the margins of a printed page.
    cairo_rectangle(cr, 0, 0, pic.width, pic.height);
    cairo_clip(cr);
    // The whole content starts at its origin, whatever the window scrolled to.
    if (entire) cairo_translate(cr, panel_int(panel, ATTR_HSCROLL_OFFSET), panel_int(panel, ATTR_VSCROLL_OFFSET));
    draw_panel(p, panel, !entire);
    cairo_restore(cr);
  };
  return pic;
}

cairo_surface_t *render_panel_image(const Panel &panel, int scope) { return render_picture(panel_picture(panel, scope)); }

// Copies a rectangle of a 32-bit image surface into a new bitmap; the surface stays the caller's.
// The size is cut at the right and bottom edges, but x0 and y0 are used as given and must not be
// negative.
int bitmap_from_surface(cairo_surface_t *s, int x0, int y0, int width, int height) {
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(s);
  int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  Bitmap b;
  b.width = std::max(0, std::min(width, sw - x0));
  b.height = std::max(0, std::min(height, sh - y0));
  b.pixels.resize(static_cast<size_t>(b.width) * static_cast<size_t>(b.height));
  for (int y = 0; y < b.height; y++)
    for (int x = 0; x < b.width; x++) {
      unsigned px = *reinterpret_cast<const unsigned *>(data + (y + y0) * stride + (x + x0) * 4), a = px >> 24;
      // cairo keeps colours premultiplied; bitmaps do not.
      unsigned r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, bl = px & 0xFF;
      // A half transparent red stored as 64 with alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0
      // is left out because it would divide by zero, and alpha 255 needs no change.
      if (a && a < 255) {
        r = r * 255 / a;
        g = g * 255 / a;
        bl = bl * 255 / a;
      }
      b.pixels[static_cast<size_t>(y * b.width + x)] = (a << 24) | (r << 16) | (g << 8) | bl;
    }
  return add_bitmap(std::move(b));
}

static std::string xml_escape(const std::string &s) {
  std::string out;
  for (char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 forbids most control characters, so they become spaces. The unsigned cast
        // matters: where char is signed, the bytes of multi-byte UTF-8 characters would count as
        // below 0x20 and be lost.
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n') out += ' ';
        else out += ch;
    }
  }
  return out;
}

// Adds the texts, invisible, before the end of the SVG document.
static int add_svg_text_layer(const char *fileName, const std::vector<DrawnText> &texts) {
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string svg = ss.str();
  // The last closing tag is the one that ends the whole document. A file that could not be read
  // gives an empty string and fails here too.
  size_t end = svg.rfind("</svg>");
  if (end == std::string::npos) return fail(UIEIOError, "\"%s\" is no SVG document", fileName);
  std::string layer = "<g fill-opacity=\"0\" font-family=\"sans-serif\" font-size=\"11\">\n";
  for (const DrawnText &t : texts) {
    char pos[64];
    // SVG places text by its baseline, so the font size of 11 is added to the top: a text at y 20
    // is written at 31.0.
    snprintf(pos, sizeof pos, "<text x=\"%.1f\" y=\"%.1f\">", t.x, t.y + 11);
    layer += pos + xml_escape(t.utf8) + "</text>\n";
  }
  layer += "</g>\n";
  svg.insert(end, layer);
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out << svg;
  return out ? 0 : fail(UIEIOError, "cannot write \"%s\"", fileName);
}

// Takes over the surface and destroys it whether or not the write succeeds, so callers can pass a
// fresh rendering straight in.
static int write_png(cairo_surface_t *s, const char *fileName) {
  cairo_status_t st = cairo_surface_write_to_png(s, fileName);
  cairo_surface_destroy(s);
  return st == CAIRO_STATUS_SUCCESS ? 0 : fail(UIEIOError, "cannot write \"%s\": %s", fileName, cairo_status_to_string(st));
}

// The draw function receives a Painter, which gathers the texts while it draws; they are then
// added to the finished file as the text layer.
template <typename Draw>
static int write_svg(const char *fileName, int width, int height, Draw draw) {
  cairo_surface_t *s = cairo_svg_surface_create(fileName, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return fail(UIEIOError, "cannot write \"%s\"", fileName);
  }
  cairo_t *cr = cairo_create(s);
  Painter p{cr, {}};
  draw(p);
  cairo_destroy(cr);
  // Finishing writes out the rest of the document. It must come before the status check, which
  // then covers those writes, and before the text layer reads the file back.
  cairo_surface_finish(s);
  cairo_status_t st = cairo_surface_status(s);
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) return fail(UIEIOError, "cannot write \"%s\"", fileName);
  return add_svg_text_layer(fileName, p.texts);
}

}  // namespace cvi

using namespace cvi;

int cvi_render_ctrl_png(int panel, int control, const char *fileName) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  return write_png(render_ctrl_image(*c, false), fileName);
}

int cvi_render_ctrl_svg(int panel, int control, const char *fileName) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  int left = ctrl_attr_int(*c, ATTR_LEFT), top = ctrl_attr_int(*c, ATTR_TOP);
  // Paints directly instead of through ctrl_picture, whose function uses a Painter of its own and
  // would drop the texts that write_svg needs.
  return write_svg(fileName, ctrl_attr_int(*c, ATTR_WIDTH), ctrl_attr_int(*c, ATTR_HEIGHT),
                   [&](Painter &pt) { paint_ctrl(pt, *c, false, left, top); });
}

int cvi_render_panel_png(int panel, const char *fileName) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  return write_png(render_panel_image(*p), fileName);
}

int cvi_render_panel_svg(int panel, const char *fileName) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  int width, height;
  panel_size(*p, &width, &height);
  return write_svg(fileName, width, height, [&](Painter &pt) { draw_panel(pt, *p); });
}

// Draws the panel onto an image that is thrown away, just to have the Painter gather the texts. An
// unknown panel leaves the caller's list untouched; otherwise its old entries are replaced.
int cvi_render_panel_texts(int panel, std::vector<CviDrawnText> *texts) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  int width, height;
  panel_size(*p, &width, &height);
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t *cr = cairo_create(s);
  Painter pt{cr, {}};
  draw_panel(pt, *p);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  texts->clear();
  for (const DrawnText &t : pt.texts) texts->push_back({t.x, t.y, t.width, t.height, t.utf8, t.role});
  return 0;
}

int GetCtrlDisplayBitmap(int panel, int control, int includeLabel, int *bitmap) {
  Panel *p;
  Ctrl *c;
  int rc = lookup_ctrl(panel, control, &p, &c);
  if (rc < 0) return rc;
  cairo_surface_t *s = render_ctrl_image(*c, includeLabel != 0);
  *bitmap = bitmap_from_surface(s, 0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
  cairo_surface_destroy(s);
  return 0;
}

int GetPanelDisplayBitmap(int panel, int scope, Rect area, int *bitmap) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  if (scope != VAL_ENTIRE_OBJECT && scope != VAL_VISIBLE_AREA) return fail(UIEInvalidArgument, "scope %d", scope);
  cairo_surface_t *s = render_panel_image(*p, scope);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // A rectangle without a positive width and height selects the whole picture, and its left and
  // top are ignored.
  if (area.width > 0 && area.height > 0) {
    // Only the starting corner is checked, which keeps the offsets valid for bitmap_from_surface.
    // A rectangle that runs over the edge is cut there: left 350 and width 100 in a picture 400
    // wide give 50 columns.
    if (area.left < 0 || area.top < 0 || area.left >= w || area.top >= h) {
      cairo_surface_destroy(s);
      return fail(UIEInvalidArgument, "rectangle outside the panel");
    }
    *bitmap = bitmap_from_surface(s, area.left, area.top, area.width, area.height);
  } else {
    *bitmap = bitmap_from_surface(s, 0, 0, w, h);
  }
  cairo_surface_destroy(s);
  return 0;
}
