// The keys that move through a text box's lines and a list box's items, as
// on a desktop, the rows shown following: in a text box the arrows move the
// caret a character or a line, Home and End to its line's ends, Page Up and
// Page Down a page of lines (the rows shown a page with it), Ctrl+Home and
// Ctrl+End to the text's start and end; a caret out of sight starts from the
// first line shown; the columns shown follow the caret across. In a list box the same keys choose the item a row, a
// page or all the way up or down (value changed, then commit).
#include <algorithm>

#include "cvi_list_geometry.h"
#include "cvi_table.h"

namespace cvi {

namespace {

struct Caret {
  int line = 0;
  long long column = 0;
};

// Where each line starts in the text.
std::vector<long long> line_starts(const std::vector<std::string> &lines) {
  std::vector<long long> starts;
  long long at = 0;
  for (const std::string &l : lines) {
    starts.push_back(at);
    at += static_cast<long long>(l.size()) + 1;
  }
  return starts;
}

Caret caret_of(long long at, const std::vector<std::string> &lines, const std::vector<long long> &starts) {
  Caret c;
  for (size_t k = 0; k < starts.size() && starts[k] <= at; k++) c.line = static_cast<int>(k);
  if (lines.empty()) return c;
  c.column = at - starts[static_cast<size_t>(c.line)];
  const long long length = static_cast<long long>(lines[static_cast<size_t>(c.line)].size());
  // Past the line feed that ends the text: the empty line after the last.
  if (c.column > length) return Caret{static_cast<int>(lines.size()), 0};
  c.column = std::max<long long>(0, c.column);
  return c;
}

int stored_int(const Ctrl &c, int attribute) {
  Value v;
  attr_get(c, attribute, &v);
  return static_cast<int>(v.asInt());
}

// The rows shown move as little as keeps the line in sight.
int first_showing(int first, int line, int rows) {
  if (line < first) return line;
  if (line >= first + rows) return line - rows + 1;
  return first;
}

}  // namespace

bool text_box_key(Ctrl &c, int key) {
  const int bare = key & ~VAL_MENUKEY_MODIFIER;
  const bool ctrl = (key & VAL_MENUKEY_MODIFIER) != 0;
  const bool moves = bare == VAL_UP_ARROW_VKEY || bare == VAL_DOWN_ARROW_VKEY || bare == VAL_LEFT_ARROW_VKEY ||
                     bare == VAL_RIGHT_ARROW_VKEY || bare == VAL_PAGE_UP_VKEY || bare == VAL_PAGE_DOWN_VKEY ||
                     bare == VAL_HOME_VKEY || bare == VAL_END_VKEY;
  if (!moves || (ctrl && bare != VAL_HOME_VKEY && bare != VAL_END_VKEY)) return false;
  const std::string &text = c.value.s;
  const std::vector<std::string> lines = text_lines(text);
  const std::vector<long long> starts = line_starts(lines);
  const ListGeometry g = list_geometry(c);
  const long long size = static_cast<long long>(text.size());
  long long at = std::clamp<long long>(stored_int(c, ATTR_TEXT_SELECTION_START), 0, size);
  Caret caret = caret_of(at, lines, starts);
  int first = g.first;
  const bool byLines = bare == VAL_UP_ARROW_VKEY || bare == VAL_DOWN_ARROW_VKEY || bare == VAL_PAGE_UP_VKEY ||
                       bare == VAL_PAGE_DOWN_VKEY;
  const int last = std::max(0, static_cast<int>(lines.size()) - 1);
  const int seen = std::min(caret.line, last);  // the empty line after the last shows with it
  if (byLines && !lines.empty() && (seen < first || seen >= first + g.rows)) caret = Caret{first, 0};
  auto to_line = [&](int line) {
    line = std::clamp(line, 0, last);
    const long long length = lines.empty() ? 0 : static_cast<long long>(lines[static_cast<size_t>(line)].size());
    at = lines.empty() ? 0 : starts[static_cast<size_t>(line)] + std::min(caret.column, length);
  };
  if (ctrl) {
    at = bare == VAL_HOME_VKEY ? 0 : size;
  } else if (bare == VAL_LEFT_ARROW_VKEY) {
    at = std::max<long long>(0, at - 1);
  } else if (bare == VAL_RIGHT_ARROW_VKEY) {
    at = std::min(size, at + 1);
  } else if (bare == VAL_HOME_VKEY || bare == VAL_END_VKEY) {
    caret.column = bare == VAL_HOME_VKEY ? 0 : size;
    to_line(caret.line);
  } else if (bare == VAL_UP_ARROW_VKEY || bare == VAL_DOWN_ARROW_VKEY) {
    to_line(caret.line + (bare == VAL_DOWN_ARROW_VKEY ? 1 : -1));
  } else {
    const int page = bare == VAL_PAGE_DOWN_VKEY ? g.rows : -g.rows;
    first = std::clamp(first + page, 0, list_first_limit(g));
    to_line(caret.line + page);
  }
  c.attrs[ATTR_TEXT_SELECTION_START] = Value::ofInt(at);
  c.attrs[ATTR_TEXT_SELECTION_LENGTH] = Value::ofInt(0);
  const Caret moved = caret_of(at, lines, starts);
  const int shownLine = std::min(moved.line, last);
  c.attrs[ATTR_FIRST_VISIBLE_LINE] = Value::ofInt(std::clamp(first_showing(first, shownLine, g.rows), 0, list_first_limit(g)));
  // Across, the columns shown follow the caret too.
  if (g.hbar) {
    const int column = static_cast<int>(std::min<long long>(moved.column, g.columns));
    c.attrs[ATTR_FIRST_VISIBLE_COLUMN] =
        Value::ofInt(std::clamp(first_showing(g.firstColumn, column, g.columnsShown), 0, list_first_column_limit(g)));
  }
  return true;
}

int list_key_target(const Ctrl &c, int key) {
  const int n = static_cast<int>(c.items.size());
  if (n == 0) return -1;
  const int rows = list_geometry(c).rows;
  const int bare = key & ~VAL_MENUKEY_MODIFIER;
  switch (bare) {
    case VAL_UP_ARROW_VKEY: return c.index - 1;
    case VAL_DOWN_ARROW_VKEY: return c.index + 1;
    case VAL_PAGE_UP_VKEY: return std::max(0, c.index - rows);
    case VAL_PAGE_DOWN_VKEY: return std::min(n - 1, c.index + rows);
    case VAL_HOME_VKEY: return 0;
    case VAL_END_VKEY: return n - 1;
    default: return -2;
  }
}

void list_show_item(Ctrl &c, int index) {
  const ListGeometry g = list_geometry(c);
  c.attrs[ATTR_FIRST_VISIBLE_ITEM] = Value::ofInt(std::clamp(first_showing(g.first, index, g.rows), 0, list_first_limit(g)));
}

}  // namespace cvi
