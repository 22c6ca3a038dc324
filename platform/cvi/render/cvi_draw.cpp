// Drawing of panels and their controls. Plain controls are drawn simply (a
// frame, their value or label, LED and meter colours); graphs, strip charts,
// canvases and tables in full. Controls are stacked as the panel's z-order says.
#include "cvi_draw.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cvi_bitmap.h"
#include "cvi_bitmap_model.h"
#include "cvi_child_frame.h"
#include "cvi_graph_model.h"
#include "cvi_list_geometry.h"
#include "cvi_metrics.h"
#include "cvi_scroll_bar.h"
#include "cvi_table_model.h"
#include "cvi_text_convert.h"

namespace cvi {

// The light blue behind selected text.
constexpr int kSelectionHighlight = 0xCCE8FF;

int ctrl_attr_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

std::string ctrl_attr_text(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return v.kind == Value::Text ? v.s : std::string();
}

void set_colour(cairo_t *cr, int rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A pango layout of the text in the font; the caller unrefs it.
static PangoLayout *text_layout(cairo_t *cr, const std::string &utf8, const char *family, double pixelSize, bool bold) {
  PangoLayout *layout = pango_cairo_create_layout(cr);
  PangoFontDescription *font = pango_font_description_new();
  pango_font_description_set_family(font, family && *family ? family : "Sans");
  pango_font_description_set_absolute_size(font, pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  return layout;
}

double measure_text(cairo_t *cr, const std::string &cp1252, const char *family, double pixelSize, bool bold) {
  PangoLayout *layout = text_layout(cr, cp1252_to_utf8(cp1252), family, pixelSize, bold);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return w;
}

double measure_line_height(cairo_t *cr, const char *family, double pixelSize, bool bold) {
  PangoLayout *layout = text_layout(cr, "Xg", family, pixelSize, bold);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return h;
}

double draw_text(Painter &p, double x, double y, const std::string &cp1252, const char *family, double pixelSize,
                 bool bold, int colour, TextAlign align) {
  if (cp1252.empty()) return 0;
  std::string utf8 = cp1252_to_utf8(cp1252);
  PangoLayout *layout = text_layout(p.cr, utf8, family, pixelSize, bold);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  double left = align == AlignLeft ? x : align == AlignCenter ? x - w / 2.0 : x - w;
  if (colour != static_cast<int>(VAL_TRANSPARENT)) {
    set_colour(p.cr, colour);
    cairo_move_to(p.cr, left, y);
    pango_cairo_show_layout(p.cr, layout);
    double ux = left, uy = y;
    cairo_user_to_device(p.cr, &ux, &uy);
    p.texts.push_back({ux, uy, utf8, static_cast<double>(w), static_cast<double>(h), p.role});
  }
  g_object_unref(layout);
  return w;
}

static void frame(cairo_t *cr, double x, double y, double w, double h, int fill, int edge) {
  if (fill != static_cast<int>(VAL_TRANSPARENT)) {
    set_colour(cr, fill);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  }
  if (edge >= 0) {
    set_colour(cr, edge);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
  }
}

// A colour a quarter darker: the face of a pressed button.
static int darker(int rgb) {
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return (r * 3 / 4) << 16 | (g * 3 / 4) << 8 | (b * 3 / 4);
}

// A toggle button or switch shows the text of its state when the program
// gave one, else its label.
static std::string button_text(const Ctrl &c) {
  if (c.style == CTRL_TOGGLE_BUTTON || c.style == CTRL_BINARY_SWITCH) {
    std::string state = ctrl_attr_text(c, c.value.asInt() ? ATTR_ON_TEXT : ATTR_OFF_TEXT);
    if (!state.empty()) return state;
  }
  return ctrl_attr_text(c, ATTR_LABEL_TEXT);
}

// A numeric's value in its format: floating point with the control's
// precision, scientific, decimal (whole numbers) or hexadecimal.
static std::string numeric_text(const Ctrl &c) {
  const int format = ctrl_attr_int(c, ATTR_FORMAT), precision = std::clamp(ctrl_attr_int(c, ATTR_PRECISION), 0, 15);
  char buf[64];
  if (c.value.kind == Value::Double) {
    double v = c.value.d;
    if (format == VAL_SCIENTIFIC_FORMAT) snprintf(buf, sizeof buf, "%.*e", precision, v);
    else if (format == VAL_DECIMAL_FORMAT) snprintf(buf, sizeof buf, "%.0f", v);
    else if (format == VAL_HEX_FORMAT) snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(std::llround(v)));
    else snprintf(buf, sizeof buf, "%.*f", precision, v);
    return buf;
  }
  if (c.value.kind == Value::Int && format == VAL_HEX_FORMAT) {
    snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(c.value.i) & 0xFFFFFFFFull);
    return buf;
  }
  return c.value.asText();
}

// A line of a field or list: its text split at the column stops, each part
// with where it stands (pixels from the text's start) and how it aligns.
struct ShownPart {
  std::string text;
  int at = 0;
  char align = 'l';
};
struct ShownLine {
  std::vector<ShownPart> parts;
  int colour = -1;  // -1: the control's text colour
};

static ShownLine plain_line(const std::string &text) {
  ShownLine line;
  line.parts.push_back({text, 0, 'l'});
  return line;
}

static ShownLine list_line(const std::string &label) {
  std::vector<char> plain(label.size() + 1, '\0');
  ListLabelStyle style;
  if (ParseListLabel(label.c_str(), plain.data(), plain.size(), &style) < 0) return plain_line(label);
  ShownLine line;
  line.colour = style.textColor;
  ShownPart part;
  int stop = 0;
  for (const char *s = plain.data();; s++) {
    if (*s && *s != '\t') {
      part.text += *s;
      continue;
    }
    line.parts.push_back(part);
    if (!*s) break;
    part = ShownPart();
    if (stop < style.columnCount) {
      part.at = style.columnPixel[stop];
      part.align = style.columnAlign[stop];
    }
    stop++;
  }
  return line;
}

static void draw_line(Painter &p, const ShownLine &line, double x, double y, const char *family, double size, bool bold,
                      int colour) {
  for (const ShownPart &part : line.parts) {
    TextAlign align = part.align == 'r' ? AlignRight : part.align == 'c' ? AlignCenter : AlignLeft;
    draw_text(p, x + part.at, y, part.text, family, size, bold, line.colour >= 0 ? line.colour : colour, align);
  }
}

// The face of a control's text: a fixed-width one for the editor's font or
// a font made on a fixed-width typeface, else the dialogs' face.
const char *font_family(const std::string &font) {
  std::string typeface;
  int size = 0, bold = 0, italic = 0;
  if (font == VAL_EDITOR_META_FONT) return "Monospace";
  if (cvi_meta_font(font.c_str(), &typeface, &size, &bold, &italic))
    for (const char *fixed : {"Courier", "Monospace", "Lucida Console", "Consolas"})
      if (typeface.rfind(fixed, 0) == 0) return "Monospace";
  return "Sans";
}

static const char *text_family(const Ctrl &c) { return font_family(ctrl_attr_text(c, ATTR_TEXT_FONT)); }

// A bitmap at a pixel, its half-transparent pixels and more drawn, the rest left out.
static void draw_pixels(cairo_t *cr, const Bitmap &b, double left, double top) {
  for (int y = 0; y < b.height; y++)
    for (int x = 0; x < b.width; x++) {
      unsigned v = b.pixels[static_cast<size_t>(y * b.width + x)];
      if ((v >> 24) < 128) continue;
      set_colour(cr, static_cast<int>(v & 0xFFFFFF));
      cairo_rectangle(cr, left + x, top + y, 1, 1);
      cairo_fill(cr);
    }
}

// The button's picture file centred on it, washed out while the button is
// dimmed; false when it has none or the file cannot be read.
static bool draw_button_picture(cairo_t *cr, const Ctrl &c, double left, double top, int width, int height) {
  std::string file = ctrl_attr_text(c, ATTR_IMAGE_FILE);
  int bitmap = 0;
  if (file.empty() || GetBitmapFromFile(file.c_str(), &bitmap) < 0) return false;
  Bitmap b = *find_bitmap(bitmap);
  DiscardBitmap(bitmap);
  if (ctrl_attr_int(c, ATTR_DIMMED))
    for (unsigned &v : b.pixels) {
      unsigned grey = (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3;
      grey = (grey + 2 * 0xC0) / 3;  // towards the panel's grey
      v = (v & 0xFF000000u) | grey << 16 | grey << 8 | grey;
    }
  draw_pixels(cr, b, std::floor(left + (width - b.width) / 2.0), std::floor(top + (height - b.height) / 2.0));
  return true;
}

void draw_table(Painter &p, const Ctrl &c, double left, double top) {
  const TableState &t = *table_state(c);
  cairo_t *cr = p.cr;
  int width = ctrl_attr_int(c, ATTR_WIDTH), height = ctrl_attr_int(c, ATTR_HEIGHT);
  int grid = ctrl_attr_int(c, ATTR_TABLE_GRID_COLOR);
  cairo_save(cr);
  cairo_rectangle(cr, left, top, width, height);
  cairo_clip(cr);
  frame(cr, left, top, width, height, ctrl_attr_int(c, ATTR_TABLE_BGCOLOR), grid);
  int cellsLeft = table_cells_left(c), cellsTop = table_cells_top(c);
  // Column labels, then the rows from the first visible one down, each from
  // the first visible column across.
  size_t firstColumn = static_cast<size_t>(std::max(0, t.firstVisibleColumn - 1));
  double x = left + cellsLeft;
  for (size_t k = firstColumn; k < t.columns.size(); k++) {
    if (!t.columns[k].visible) continue;
    int w = t.columns[k].size;
    if (cellsTop > 0) {
      frame(cr, x, top, w, cellsTop, VAL_PANEL_GRAY, grid);
      char number[24];
      snprintf(number, sizeof number, "%zu", k + 1);
      draw_text(p, x + w / 2.0, top + 3, t.columns[k].useLabelText || !t.columns[k].label.empty() ? t.columns[k].label : number,
                "Sans", 11, true, VAL_BLACK, AlignCenter);
    }
    x += w;
  }
  double y = top + cellsTop;
  for (size_t r = static_cast<size_t>(std::max(0, t.firstVisibleRow - 1)); r < t.rows.size() && y < top + height; r++) {
    int h = t.rows[r].size;
    if (cellsLeft > 0) {
      frame(cr, left, y, cellsLeft, h, VAL_PANEL_GRAY, grid);
      char number[24];
      snprintf(number, sizeof number, "%zu", r + 1);
      draw_text(p, left + cellsLeft / 2.0, y + (h - 14) / 2.0, t.rows[r].label.empty() ? number : t.rows[r].label, "Sans", 11,
                true, VAL_BLACK, AlignCenter);
    }
    x = left + cellsLeft;
    for (size_t k = firstColumn; k < t.columns.size(); k++) {
      if (!t.columns[k].visible) continue;
      int w = t.columns[k].size;
      const Cell &cell = t.cells[r][k];
      int row = static_cast<int>(r) + 1, col = static_cast<int>(k) + 1;
      bool selected = row >= t.selection.top && row < t.selection.top + t.selection.height && col >= t.selection.left &&
                      col < t.selection.left + t.selection.width;
      frame(cr, x, y, w, h, selected ? 0xC0C0FF : cell.bgColor, grid);
      if (cell.type == VAL_CELL_PICTURE && cell.picture.width > 0) {
        // Pictures are centred in their cell.
        draw_pixels(cr, cell.picture, std::floor(x + (w - cell.picture.width) / 2.0), std::floor(y + (h - cell.picture.height) / 2.0));
      } else {
        // The cell being edited shows the typed text.
        const bool edited = t.editing && row == t.active.y && col == t.active.x;
        std::string text = edited ? t.editText : cell_text(cell);
        TextAlign align = cell.justify == VAL_RIGHT_JUSTIFIED ? AlignRight : cell.justify == VAL_CENTER_JUSTIFIED ? AlignCenter : AlignLeft;
        double tx = align == AlignLeft ? x + 3 : align == AlignCenter ? x + w / 2.0 : x + w - 3;
        // A text longer than its cell is cut at the cell's edges.
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        draw_text(p, tx, y + (h - 14) / 2.0, text, "Sans", 11, false, cell.dimmed ? VAL_GRAY : cell.textColor, align);
        cairo_restore(cr);
      }
      x += w;
    }
    y += h;
  }
  // Scroll bars over the cells' far edges, the thumb as long as the share of
  // the rows or columns that shows (the mouse reads the same geometry).
  TableScrollBars bars = table_scroll_bars(c);
  if (bars.vertical) {
    double x0 = left + width - bars.size;
    frame(cr, x0, top, bars.size, bars.rows.length, 0xE0E0E0, grid);
    frame(cr, x0 + 2, top + bars.rows.thumbAt, bars.size - 4, bars.rows.thumbLength, VAL_PANEL_GRAY, VAL_GRAY);
  }
  if (bars.horizontal) {
    double y0 = top + height - bars.size;
    frame(cr, left, y0, bars.columns.length, bars.size, 0xE0E0E0, grid);
    frame(cr, left + bars.columns.thumbAt, y0 + 2, bars.columns.thumbLength, bars.size - 4, VAL_PANEL_GRAY, VAL_GRAY);
  }
  cairo_restore(cr);
}

// The selected part of a text field (Ctrl+A selects it all) stands on a
// light highlight while the field has its panel's focus; the text itself is
// drawn once, over it.
static void draw_field_selection(cairo_t *cr, const Ctrl &c, double x, double y, const char *family, double size, bool bold) {
  const Panel *panel = find_panel(c.panel);
  const long long start = ctrl_attr_int(c, ATTR_TEXT_SELECTION_START), length = ctrl_attr_int(c, ATTR_TEXT_SELECTION_LENGTH);
  const std::string &text = c.value.s;
  if (!panel || panel->activeCtrl != c.id || length <= 0 || start < 0 || static_cast<size_t>(start) >= text.size()) return;
  const size_t from = static_cast<size_t>(start), count = std::min(static_cast<size_t>(length), text.size() - from);
  const double before = measure_text(cr, text.substr(0, from), family, size, bold);
  const double selected = measure_text(cr, text.substr(from, count), family, size, bold);
  set_colour(cr, kSelectionHighlight);
  cairo_rectangle(cr, x + before, y, selected, kListRowHeight);
  cairo_fill(cr);
}

static void draw_plain(Painter &p, const Ctrl &c, double left, double top, int width, int height) {
  cairo_t *cr = p.cr;
  int text = ctrl_attr_int(c, ATTR_TEXT_COLOR), bg = ctrl_attr_int(c, ATTR_TEXT_BGCOLOR);
  double size = ctrl_attr_int(c, ATTR_TEXT_POINT_SIZE);
  bool bold = ctrl_attr_int(c, ATTR_TEXT_BOLD) != 0;
  switch (c.style) {
    case CTRL_TEXT_MSG:
      frame(cr, left, top, width, height, bg, -1);
      draw_text(p, left, top, c.value.s, "Sans", size, bold, text, AlignLeft);
      break;
    case CTRL_COMMAND_BUTTON: case CTRL_TOGGLE_BUTTON: case CTRL_PICTURE_BUTTON: {
      // A toggle button that is on looks pressed in: darker, its edge doubled.
      const bool pressed = c.style != CTRL_COMMAND_BUTTON && c.value.asInt() != 0;
      int face = ctrl_attr_int(c, ATTR_CMD_BUTTON_COLOR);
      frame(cr, left, top, width, height, pressed ? darker(face) : face, VAL_BLACK);
      if (pressed) frame(cr, left + 1, top + 1, width - 2, height - 2, VAL_TRANSPARENT, VAL_GRAY);
      // A button with a picture (the tool bars') shows it in place of its label.
      if (draw_button_picture(cr, c, left, top, width, height)) break;
      cairo_save(cr);
      cairo_rectangle(cr, left + 1, top + 1, width - 2, height - 2);
      cairo_clip(cr);
      draw_text(p, left + width / 2.0, top + (height - size * 1.2) / 2, button_text(c), "Sans", size, bold,
                ctrl_attr_int(c, ATTR_DIMMED) ? VAL_GRAY : text, AlignCenter);
      cairo_restore(cr);
      break;
    }
    case CTRL_BINARY_SWITCH:
      // The switch shows the text of the state it is in.
      frame(cr, left, top, width, height, VAL_WHITE, VAL_BLACK);
      draw_text(p, left + width / 2.0, top + (height - size * 1.2) / 2, button_text(c), "Sans", size, bold, text,
                AlignCenter);
      break;
    case CTRL_COLOR_NUMERIC:
      // The colour itself, framed like a field.
      frame(cr, left, top, width, height, static_cast<int>(c.value.asInt()) & 0xFFFFFF, VAL_BLACK);
      break;
    case CTRL_LED: {
      int on = ctrl_attr_int(c, ATTR_ON_COLOR), off = ctrl_attr_int(c, ATTR_OFF_COLOR);
      set_colour(cr, c.value.asInt() ? on : off);
      cairo_arc(cr, left + width / 2.0, top + height / 2.0, std::min(width, height) / 2.0 - 1, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    }
    case CTRL_METER: case CTRL_SLIDE: {
      Value mn, mx;
      attr_get(c, ATTR_MIN_VALUE, &mn);
      attr_get(c, ATTR_MAX_VALUE, &mx);
      double f = mx.asDouble() > mn.asDouble() ? (c.value.asDouble() - mn.asDouble()) / (mx.asDouble() - mn.asDouble()) : 0;
      frame(cr, left, top, width, height, VAL_WHITE, VAL_BLACK);
      set_colour(cr, ctrl_attr_int(c, ATTR_FILL_COLOR));
      cairo_rectangle(cr, left + 1, top + 1, (width - 2) * std::clamp(f, 0.0, 1.0), height - 2);
      cairo_fill(cr);
      break;
    }
    case CTRL_DECORATION: frame(cr, left, top, width, height, VAL_TRANSPARENT, ctrl_attr_int(c, ATTR_FRAME_COLOR)); break;
    case CTRL_TIMER: break;
    case CTRL_STRING: case CTRL_NUMERIC: case CTRL_TEXT_BOX: case CTRL_RING: case CTRL_LIST_BOX: case CTRL_CHECK_LIST: {
      frame(cr, left, top, width, height, bg, VAL_GRAY);
      std::vector<ShownLine> lines;
      if (c.style == CTRL_TEXT_BOX) {
        // A text box holds its text as one value, its lines split at "\n".
        for (const std::string &line : text_lines(c.value.asText())) lines.push_back(plain_line(line));
      } else if (is_list_style(c.style)) {
        for (const ListItem &it : c.items) lines.push_back(list_line(it.label));
        if (c.style == CTRL_RING) lines = c.index >= 0 && c.index < static_cast<int>(lines.size()) ? std::vector<ShownLine>{lines[static_cast<size_t>(c.index)]} : std::vector<ShownLine>{};
      } else {
        lines.push_back(plain_line(c.style == CTRL_NUMERIC ? numeric_text(c) : c.value.asText()));
      }
      // A list box or a text box shows its rows from the first visible one,
      // beside a scroll bar when they do not all fit (the mouse and the keys
      // read the same geometry).
      ListGeometry list;
      if (c.style == CTRL_LIST_BOX || c.style == CTRL_CHECK_LIST || c.style == CTRL_TEXT_BOX) {
        list = list_geometry(c);
        lines.erase(lines.begin(), lines.begin() + std::min<size_t>(lines.size(), static_cast<size_t>(list.first)));
        // A text box scrolled across shows its lines from that column on.
        for (ShownLine &line : lines)
          if (c.style == CTRL_TEXT_BOX && !line.parts.empty()) line.parts[0].text.erase(0, static_cast<size_t>(list.firstColumn));
      }
      const int shownHeight = height - list.hbar;
      cairo_save(cr);
      cairo_rectangle(cr, left, top, width - list.bar, shownHeight);
      cairo_clip(cr);
      if (c.style == CTRL_STRING) draw_field_selection(cr, c, left + kListTextInset, top + kListFirstRowOffset, text_family(c), size, bold);
      for (size_t k = 0; k < lines.size() && 3 + k * 16 < static_cast<size_t>(shownHeight); k++)
        draw_line(p, lines[k], left + kListTextInset, top + kListFirstRowOffset + k * double(kListRowHeight), text_family(c), size,
                  bold, text);
      cairo_restore(cr);
      if (list.bar) {
        frame(cr, left + width - list.bar, top, list.bar, shownHeight, 0xE0E0E0, VAL_GRAY);
        frame(cr, left + width - list.bar + 2, top + list.thumbTop, list.bar - 4, list.thumbLength, VAL_PANEL_GRAY, VAL_GRAY);
      }
      if (list.hbar) {
        frame(cr, left, top + shownHeight, width - list.bar, list.hbar, 0xE0E0E0, VAL_GRAY);
        frame(cr, left + list.across.thumbAt, top + shownHeight + 2, list.across.thumbLength, list.hbar - 4, VAL_PANEL_GRAY, VAL_GRAY);
      }
      break;
    }
    case CTRL_PICTURE: {
      // The picture file, centred; a frame where it cannot be read.
      std::string file = ctrl_attr_text(c, ATTR_IMAGE_FILE);
      int bitmap = 0;
      if (file.empty() || GetBitmapFromFile(file.c_str(), &bitmap) < 0) {
        frame(cr, left, top, width, height, VAL_TRANSPARENT, VAL_GRAY);
        break;
      }
      const Bitmap *b = find_bitmap(bitmap);
      draw_pixels(cr, *b, std::floor(left + (width - b->width) / 2.0), std::floor(top + (height - b->height) / 2.0));
      DiscardBitmap(bitmap);
      break;
    }
    default:  // check boxes, switches: a frame with the state inside
      frame(cr, left, top, width, height, VAL_WHITE, VAL_BLACK);
      if (is_binary_style(c.style) && c.value.asInt()) {
        set_colour(cr, VAL_BLACK);
        cairo_rectangle(cr, left + 3, top + 3, width - 6, height - 6);
        cairo_fill(cr);
      }
  }
}

void draw_ctrl(Painter &p, const Ctrl &c, bool withLabel) {
  double left = ctrl_attr_int(c, ATTR_LEFT), top = ctrl_attr_int(c, ATTR_TOP);
  int width = ctrl_attr_int(c, ATTR_WIDTH), height = ctrl_attr_int(c, ATTR_HEIGHT);
  switch (c.style) {
    case CTRL_GRAPH: draw_graph(p, c, left, top); break;
    case CTRL_STRIP_CHART: draw_strip_chart(p, c, left, top); break;
    case CTRL_CANVAS: draw_canvas(p, c, left, top); break;
    case CTRL_TABLE: draw_table(p, c, left, top); break;
    default: draw_plain(p, c, left, top, width, height);
  }
  // Graphs and strip charts draw their label themselves, as their title.
  bool titled = c.style == CTRL_GRAPH || c.style == CTRL_STRIP_CHART;
  if (withLabel && ctrl_attr_int(c, ATTR_LABEL_VISIBLE) && c.style != CTRL_TEXT_MSG && !titled)
    draw_text(p, ctrl_attr_int(c, ATTR_LABEL_LEFT), ctrl_attr_int(c, ATTR_LABEL_TOP), ctrl_attr_text(c, ATTR_LABEL_TEXT), "Sans",
              ctrl_attr_int(c, ATTR_LABEL_POINT_SIZE), ctrl_attr_int(c, ATTR_LABEL_BOLD) != 0, ctrl_attr_int(c, ATTR_LABEL_COLOR),
              AlignLeft);
}

void panel_size(const Panel &panel, int *width, int *height) {
  Value w, h;
  panel_attr_get(panel, ATTR_WIDTH, &w);
  panel_attr_get(panel, ATTR_HEIGHT, &h);
  *width = std::max(1, static_cast<int>(w.asInt()));
  *height = std::max(1, static_cast<int>(h.asInt()));
}

static int panel_int(const Panel &panel, int attribute) {
  Value v;
  panel_attr_get(panel, attribute, &v);
  return static_cast<int>(v.asInt());
}

// A child panel's own menu bar lies along the top of its client area (the
// program lays its controls out below the menu height): the top menus'
// names on a strip, as a window's bar shows them. The live display lays its
// clickable bar over the same strip.
static void draw_menu_strip(Painter &p, const Panel &child, int width) {
  const MenuBar *mb = find_menu_bar(child.menuBar);
  const int height = panel_int(child, ATTR_MENU_HEIGHT);
  if (!mb || height <= 0 || !panel_int(child, ATTR_MENU_BAR_VISIBLE)) return;
  frame(p.cr, 0, 0, width, height, 0xF0F0F0, 0xC0C0C0);
  const std::string role = p.role;
  p.role = "menu " + std::to_string(child.handle);
  double x = 6;
  for (int top : mb->topMenus) {
    auto m = mb->menus.find(top);
    if (m == mb->menus.end()) continue;
    std::string name;
    for (size_t i = 0; i < m->second.name.size(); i++) {
      const char c = m->second.name[i];
      if (c == '&' && i + 1 < m->second.name.size() && m->second.name[i + 1] == '&') name += '&', i++;
      else if (c == '_' && i + 1 < m->second.name.size() && m->second.name[i + 1] == '_') i++;
      else if (c != '&') name += c;
    }
    x += draw_text(p, x, (height - 14) / 2.0, name, "Sans", 11, false, m->second.dimmed ? VAL_GRAY : VAL_BLACK, AlignLeft) + 14;
  }
  p.role = role;
}

// A child panel inside its parent's client area: frame, title bar with the
// title and the close box, then its own content clipped to its client area.
static void draw_child(Painter &p, const Panel &child) {
  cairo_t *cr = p.cr;
  int top = panel_int(child, ATTR_TOP), left = panel_int(child, ATTR_LEFT);
  int width, height;
  panel_size(child, &width, &height);
  const ChildFrame f = child_frame(child);
  set_colour(cr, 0x808080);
  cairo_rectangle(cr, f.left, f.top, f.width, f.height);
  cairo_fill(cr);
  if (f.titleHeight > 0) {
    const int title = f.titleHeight;
    set_colour(cr, 0x000080);
    cairo_rectangle(cr, left, top - title, width, title);
    cairo_fill(cr);
    Value t;
    panel_attr_get(child, ATTR_TITLE, &t);
    cairo_save(cr);
    cairo_rectangle(cr, left, top - title, (f.closeBox ? f.closeLeft : left + width) - left, title);
    cairo_clip(cr);
    draw_text(p, left + 4, top - title + (title - 14) / 2.0, t.asText(), "Sans", 11, true, VAL_WHITE, AlignLeft);
    cairo_restore(cr);
  }
  if (f.closeBox) {
    frame(cr, f.closeLeft, f.closeTop, f.closeSize, f.closeSize, VAL_PANEL_GRAY, VAL_BLACK);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    set_colour(cr, VAL_BLACK);
    cairo_set_line_width(cr, 2);
    const double inset = f.closeSize / 4.0;
    cairo_move_to(cr, f.closeLeft + inset, f.closeTop + inset);
    cairo_line_to(cr, f.closeLeft + f.closeSize - inset, f.closeTop + f.closeSize - inset);
    cairo_move_to(cr, f.closeLeft + f.closeSize - inset, f.closeTop + inset);
    cairo_line_to(cr, f.closeLeft + inset, f.closeTop + f.closeSize - inset);
    cairo_stroke(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  }
  cairo_save(cr);
  cairo_rectangle(cr, left, top, width, height);
  cairo_clip(cr);
  cairo_translate(cr, left, top);
  draw_panel(p, child);
  cairo_restore(cr);
}

void draw_panel(Painter &p, const Panel &panel, bool ownScrollBars) {
  Value bg;
  panel_attr_get(panel, ATTR_BACKCOLOR, &bg);
  set_colour(p.cr, static_cast<int>(bg.asInt()));
  cairo_paint(p.cr);
  // A child panel's menu strip lies under its controls: those the program
  // puts beside the menus (a window's own close and size buttons) show on it.
  if (panel.parent) {
    int width, height;
    panel_size(panel, &width, &height);
    draw_menu_strip(p, panel, width);
  }
  cairo_save(p.cr);
  cairo_translate(p.cr, -panel_int(panel, ATTR_HSCROLL_OFFSET), -panel_int(panel, ATTR_VSCROLL_OFFSET));
  // Back to front; "top 1000" and hidden controls do not show.
  for (auto it = panel.ctrlZOrder.rbegin(); it != panel.ctrlZOrder.rend(); ++it) {
    auto c = panel.ctrls.find(*it);
    if (c == panel.ctrls.end() || !ctrl_attr_int(*c->second, ATTR_VISIBLE)) continue;
    cairo_save(p.cr);
    draw_ctrl(p, *c->second, true);
    cairo_restore(p.cr);
  }
  // Child panels lie over the controls, the most recently raised in front.
  std::vector<const Panel *> children;
  for (int handle : panel.children)
    if (const Panel *child = find_panel(handle))
      if (child->visible) children.push_back(child);
  std::sort(children.begin(), children.end(), [](const Panel *a, const Panel *b) { return a->zOrder < b->zOrder; });
  for (const Panel *child : children) draw_child(p, *child);
  cairo_restore(p.cr);
  // The panel's own scroll bars over what lies at its far edges.
  if (!ownScrollBars) return;
  const PanelScrollBars bars = panel_scroll_bars(panel);
  const int grid = VAL_GRAY;
  if (bars.vertical) {
    const double x0 = bars.visibleWidth;
    frame(p.cr, x0, 0, bars.size, bars.rows.length, 0xE0E0E0, grid);
    frame(p.cr, x0 + 2, bars.rows.thumbAt, bars.size - 4, bars.rows.thumbLength, VAL_PANEL_GRAY, VAL_GRAY);
  }
  if (bars.horizontal) {
    const double y0 = bars.visibleHeight;
    frame(p.cr, 0, y0, bars.columns.length, bars.size, 0xE0E0E0, grid);
    frame(p.cr, bars.columns.thumbAt, y0 + 2, bars.columns.thumbLength, bars.size - 4, VAL_PANEL_GRAY, VAL_GRAY);
  }
  if (bars.vertical && bars.horizontal) frame(p.cr, bars.visibleWidth, bars.visibleHeight, bars.size, bars.size, VAL_PANEL_GRAY, -1);
}

}  // namespace cvi
