// Drawing of model objects onto a cairo context, in panel pixels. Texts drawn
// are also listed (position and UTF-8), so that vector outputs can carry them
// as text.
#pragma once

#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "cvi_model.h"

namespace cvi {

struct DrawnText {
  DrawnText(double x_, double y_, std::string utf8_, double width_ = 0, double height_ = 0, std::string role_ = {})
      : x(x_), y(y_), utf8(std::move(utf8_)), width(width_), height(height_), role(std::move(role_)) {}
  double x, y;
  std::string utf8;
  double width, height;
  std::string role;  // what the text belongs to (cvi_render_panel_texts)
};

struct Painter {
  explicit Painter(cairo_t *cr_, std::vector<DrawnText> texts_ = {}) : cr(cr_), texts(std::move(texts_)) {}
  cairo_t *cr;
  std::vector<DrawnText> texts;
  std::string role;  // given to the texts drawn while it is set
};

enum TextAlign { AlignLeft, AlignCenter, AlignRight };

void set_colour(cairo_t *cr, int rgb);
// Draws Windows-1252 text with its top at y, aligned at x; returns its width.
double draw_text(Painter &p, double x, double y, const std::string &cp1252, const char *family, double pixelSize,
                 bool bold, int colour, TextAlign align);
double measure_text(cairo_t *cr, const std::string &cp1252, const char *family, double pixelSize, bool bold);
// The face a control's text font (its name, or a meta font's) is drawn in.
const char *font_family(const std::string &font);
// The height of a line of text in that face and size.
double measure_line_height(cairo_t *cr, const char *family, double pixelSize, bool bold);
// A control at its place in the panel (the context's origin is the panel's).
void draw_ctrl(Painter &p, const Ctrl &c, bool withLabel);
void draw_graph(Painter &p, const Ctrl &c, double left, double top);
void draw_strip_chart(Painter &p, const Ctrl &c, double left, double top);
void draw_canvas(Painter &p, const Ctrl &c, double left, double top);
void draw_table(Painter &p, const Ctrl &c, double left, double top);
// The panel with its controls and child panels; its own scroll bars unless
// the whole content is drawn (they would stand in its middle).
void draw_panel(Painter &p, const Panel &panel, bool ownScrollBars = true);
void panel_size(const Panel &panel, int *width, int *height);
int ctrl_attr_int(const Ctrl &c, int attribute);
std::string ctrl_attr_text(const Ctrl &c, int attribute);  // "" for a number

}  // namespace cvi
