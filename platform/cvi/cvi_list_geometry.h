// Where a list box shows its rows, or a text box its lines, and their scroll
// bars, shared by the renderer and the user's mouse and keys so a press lands
// on the row that is drawn there: rows of 16 pixels from 2 below the top,
// from the first visible item (ATTR_FIRST_VISIBLE_ITEM) or line
// (ATTR_FIRST_VISIBLE_LINE) on; a vertical bar of the scroll-bar size at the
// right edge when they do not all fit (a text box: when its ATTR_SCROLL_BARS
// has one), its thumb as long as the visible share (the arithmetic of every
// scroll bar, cvi_scroll_bar.h). A text box whose ATTR_SCROLL_BARS has a
// horizontal bar shows its lines from a character column on
// (ATTR_FIRST_VISIBLE_COLUMN, from 0) with that bar along its bottom edge
// while its widest line is wider than the box; the columns that fit are
// counted with a character width a little above the face's own, so that the
// last column scrolled to always shows.
#pragma once

#include <string>
#include <vector>

#include "cvi_model.h"
#include "cvi_scroll_bar.h"

namespace cvi {

struct ListGeometry {
  int top = 0, left = 0, width = 0, height = 0;  // the control, panel pixels
  int count = 0, rows = 1, first = 0;             // items or lines, rows shown, first shown
  int bar = 0;                                    // width of the scroll bar, 0 without
  double thumbTop = 0, thumbLength = 0;           // from the control's top
  ScrollBar scroll;                               // along the control's height
  // A text box's columns: characters of the widest line, how many fit, the
  // first shown, the horizontal bar's height (0 without) and its track.
  int columns = 0, columnsShown = 1, firstColumn = 0;
  int hbar = 0;
  ScrollBar across;
};

constexpr int kListRowHeight = 16;
constexpr int kListFirstRowOffset = 2;
constexpr int kListTextInset = 3;  // a row's text from the control's left edge

// List boxes, check lists and text boxes.
ListGeometry list_geometry(const Ctrl &c);
// The first visible item that keeps the rows filled: 0 .. count - rows.
int list_first_limit(const ListGeometry &g);
// The first shown column that still shows the widest line's end.
int list_first_column_limit(const ListGeometry &g);
// The width counted per character of a text box's text.
int text_column_width(const Ctrl &c);
// The attribute that holds the first row shown.
int list_first_attribute(const Ctrl &c);
// A text's lines, split at "\n" (a last line feed ends the last line).
std::vector<std::string> text_lines(const std::string &text);

// A key moving through a text box (cvi_scroll_keys.cpp): true when it moved
// the caret, the rows shown following it.
bool text_box_key(Ctrl &c, int key);
// The item a key moving through a list box chooses: -1 for none there, -2
// for a key that does not move.
int list_key_target(const Ctrl &c, int key);
// The rows shown move as little as brings the item into sight.
void list_show_item(Ctrl &c, int index);

}  // namespace cvi
