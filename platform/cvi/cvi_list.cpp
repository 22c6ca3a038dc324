// Items of rings, list boxes and check lists, and lines of text boxes.
// Item labels may carry inline codes ("\033fgRRGGBB" colour, "\033p<n>l" and
// "\033p<n>r" columns); they are kept as given and read by ParseListLabel.
#include <cstdlib>
#include <cstring>

#include "cvi_list_geometry.h"
#include "cvi_model.h"

using namespace cvi;

// Keeps the items and selected index of list controls, and the lines of text boxes, for callers
// that name a panel and control by number. Calls look the control up and check its style first,
// then run a lambda on it, so a wrong handle or style returns an error code before anything
// changes. Inserting and deleting items move the selected index along with its item; -1 stands for
// no selection. A text box holds one string, which is split into lines for a call and joined again
// after a change. ParseListLabel works on a label alone, without any control.
static int list_ctrl(int panel, int control, Ctrl **c) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  if (!is_list_style((*c)->style)) return fail(UIEInvalidType, "control %d of panel %d has no list", control, panel);
  return 0;
}

// Runs act on the list control, or passes the lookup's failure back.
template <typename Act>
static int with_list(int panel, int control, Act act) {
  // Set only when list_ctrl succeeds, so act must not run on a failed lookup.
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  return rc < 0 ? rc : act(*c);
}

static int index_outside(int index, size_t count) {
  return fail(UIEIndexOutOfRange, "item index %d outside the %zu items", index, count);
}

// Runs act on item index of the list control, or says why there is none.
template <typename Act>
static int with_item(int panel, int control, int index, Act act) {
  return with_list(panel, control, [&](Ctrl &c) {
    // The size is cast to int so that the comparison stays signed; a negative index must fail here
    // before the cast to size_t below.
    if (index < 0 || index >= static_cast<int>(c.items.size())) return index_outside(index, c.items.size());
    return act(c.items[static_cast<size_t>(index)]);
  });
}

int ClearListCtrl(int panel, int control) {
  return with_list(panel, control, [](Ctrl &c) {
    // The index has to go with the items, or it would point past the empty list.
    c.items.clear();
    c.index = -1;
    return 0;
  });
}

int GetNumListItems(int panel, int control, int *count) {
  return with_list(panel, control, [&](Ctrl &c) {
    *count = static_cast<int>(c.items.size());
    return 0;
  });
}

// Takes positions 0 to n, where n and -1 both append. A null label is stored as an empty one. The
// selection stays on the item it was on, and the first item put into an empty list becomes the
// selected one.
static int insert_item(int panel, int control, int index, const char *label, const Value &v) {
  return with_list(panel, control, [&](Ctrl &c) {
    int n = static_cast<int>(c.items.size());
    if (index == -1) index = n;
    if (index < 0 || index > n) return fail(UIEIndexOutOfRange, "item index %d outside 0..%d", index, n);
    ListItem li;
    li.label = label ? label : "";
    li.value = v;
    c.items.insert(c.items.begin() + index, li);
    // Inserting at or before the selected item pushes it one place down: with index 2 selected, an
    // insert at 1 makes it 3, while an insert at 3 leaves it at 2.
    if (c.index < 0) c.index = 0;
    else if (index <= c.index && n > 0) c.index++;
    return 0;
  });
}

int InsertListItem(int panel, int control, int index, const char *label, int value) {
  return insert_item(panel, control, index, label, Value::ofInt(value));
}
int InsertListItem(int panel, int control, int index, const char *label, long value) {
  // A long goes through ofInt like an int, so an item stored by one overload can be found by the
  // other.
  return insert_item(panel, control, index, label, Value::ofInt(value));
}
int InsertListItem(int panel, int control, int index, const char *label, double value) {
  return insert_item(panel, control, index, label, Value::ofDouble(value));
}
int InsertListItem(int panel, int control, int index, const char *label, const char *value) {
  // Null is turned into an empty text before the Value is built.
  return insert_item(panel, control, index, label, Value::ofText(value ? value : ""));
}

// A null label keeps the old label, unlike in insert_item, where it gives an empty one. The value
// is replaced in either case, and the check mark and the selection stay as they are.
static int replace_item(int panel, int control, int index, const char *label, const Value &v) {
  return with_item(panel, control, index, [&](ListItem &li) {
    if (label) li.label = label;
    li.value = v;
    return 0;
  });
}

int ReplaceListItem(int panel, int control, int index, const char *label, int value) {
  return replace_item(panel, control, index, label, Value::ofInt(value));
}
int ReplaceListItem(int panel, int control, int index, const char *label, long value) {
  return replace_item(panel, control, index, label, Value::ofInt(value));
}
int ReplaceListItem(int panel, int control, int index, const char *label, double value) {
  return replace_item(panel, control, index, label, Value::ofDouble(value));
}
int ReplaceListItem(int panel, int control, int index, const char *label, const char *value) {
  return replace_item(panel, control, index, label, Value::ofText(value ? value : ""));
}

// A negative count, or one reaching past the end, deletes everything from index on. The index
// itself must name an existing item, so a call on an empty list fails.
int DeleteListItem(int panel, int control, int index, int count) {
  return with_list(panel, control, [&](Ctrl &c) {
    int n = static_cast<int>(c.items.size());
    if (index < 0 || index >= n) return index_outside(index, c.items.size());
    if (count < 0 || index + count > n) count = n - index;
    c.items.erase(c.items.begin() + index, c.items.begin() + index + count);
    // From here n is the number of items left, which the choice of the new index below relies on.
    n -= count;
    // A selection behind the gap moves up by count; one inside it goes to the item that took the
    // gap's place, or to the last item. Of five items with 4 selected, deleting 1 and 2 selects 2;
    // deleting from 3 to the end leaves three items, so index 3 is gone and 2 is selected.
    if (n == 0) c.index = -1;
    else if (c.index >= index + count) c.index -= count;
    else if (c.index >= index) c.index = index < n ? index : n - 1;
    return 0;
  });
}

int GetCtrlIndex(int panel, int control, int *index) {
  return with_list(panel, control, [&](Ctrl &c) {
    *index = c.index;
    return 0;
  });
}

// Refuses -1 like other indexes outside the list, so a selection cannot be cleared here. Just the
// index is stored; no callback is run from this function.
int SetCtrlIndex(int panel, int control, int index) {
  return with_list(panel, control, [&](Ctrl &c) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) return index_outside(index, c.items.size());
    c.index = index;
    return 0;
  });
}

int GetValueFromIndex(int panel, int control, int index, int *value) {
  return with_item(panel, control, index, [&](ListItem &li) { return value_out(li.value, value, "item " + std::to_string(index)); });
}
int GetValueFromIndex(int panel, int control, int index, double *value) {
  return with_item(panel, control, index, [&](ListItem &li) { return value_out(li.value, value, "item " + std::to_string(index)); });
}
int GetValueFromIndex(int panel, int control, int index, char *value) {
  return with_item(panel, control, index, [&](ListItem &li) { return value_out(li.value, value, "item " + std::to_string(index)); });
}
// Gives the label as it was stored, inline codes included; ParseListLabel takes them out.
int GetLabelFromIndex(int panel, int control, int index, char *label) {
  return with_item(panel, control, index, [&](ListItem &li) { return value_out(Value::ofText(li.label), label, "label"); });
}
// Counts the bytes of the stored label with its inline codes but without a terminating zero, so a
// buffer for the text needs one more.
int GetLabelLengthFromIndex(int panel, int control, int index, int *length) {
  return with_item(panel, control, index, [&](ListItem &li) {
    *length = static_cast<int>(li.label.size());
    return 0;
  });
}

// Searches from the top, so of several items with equal values the first is reported. When none
// matches, *index is left as it was.
static int index_of(int panel, int control, int *index, const Value &v) {
  return with_list(panel, control, [&](Ctrl &c) {
    for (size_t k = 0; k < c.items.size(); k++)
      if (c.items[k].value == v) {
        *index = static_cast<int>(k);
        return 0;
      }
    return fail(UIEValueNotFound, "control %d has no item of value %s", control, v.asText().c_str());
  });
}

int GetIndexFromValue(int panel, int control, int *index, int value) {
  return index_of(panel, control, index, Value::ofInt(value));
}
int GetIndexFromValue(int panel, int control, int *index, long value) {
  return index_of(panel, control, index, Value::ofInt(value));
}
int GetIndexFromValue(int panel, int control, int *index, double value) {
  return index_of(panel, control, index, Value::ofDouble(value));
}
int GetIndexFromValue(int panel, int control, int *index, const char *value) {
  return index_of(panel, control, index, Value::ofText(value ? value : ""));
}

int IsListItemChecked(int panel, int control, int index, int *checked) {
  return with_item(panel, control, index, [&](ListItem &li) {
    *checked = li.checked ? 1 : 0;
    return 0;
  });
}
int CheckListItem(int panel, int control, int index, int checked) {
  return with_item(panel, control, index, [&](ListItem &li) {
    li.checked = checked != 0;
    return 0;
  });
}
// The count is set to 0 inside the lambda, so a failed lookup leaves the caller's number
// untouched.
int GetNumCheckedItems(int panel, int control, int *count) {
  return with_list(panel, control, [&](Ctrl &c) {
    *count = 0;
    for (const auto &li : c.items) *count += li.checked ? 1 : 0;
    return 0;
  });
}

// Walks the label once, copying ordinary characters and turning codes into style fields. A
// malformed code ends the call with UIEInvalidArgument before either output is written. Both
// outputs are optional, and textColor stays -1 when the label sets no colour.
int ParseListLabel(const char *label, char *plainText, size_t plainSize, ListLabelStyle *style) {
  if (!label) return UIEInvalidArgument;
  ListLabelStyle st;
  st.textColor = -1;
  st.columnCount = 0;
  std::string plain;
  for (const char *s = label; *s;) {
    if (*s != '\033') {
      plain += *s++;
      continue;
    }
    if (std::strncmp(s + 1, "fg", 2) == 0) {
      char hex[7] = {0};
      // At most six characters are copied into the zeroed array, so a label that ends early gives
      // a shorter string, which the length check refuses.
      std::strncpy(hex, s + 3, 6);
      char *end;
      long v = std::strtol(hex, &end, 16);
      if (std::strlen(hex) != 6 || *end) return UIEInvalidArgument;
      st.textColor = static_cast<int>(v);
      // Skips the escape, the two letters and six digits: "\033fgFF0000Hi" sets textColor to
      // 0xFF0000 and goes on at "Hi".
      s += 9;
    } else if (s[1] == 'p') {
      char *end;
      long px = std::strtol(s + 2, &end, 10);
      // At least one character must have been read as the number, and an alignment letter must
      // follow it; 'c' is accepted besides 'l' and 'r'. "\033p100r" gives pixel 100 with alignment
      // 'r'.
      if (end == s + 2 || (*end != 'l' && *end != 'r' && *end != 'c')) return UIEInvalidArgument;
      // Columns after the sixteenth are not recorded but still put a tab into the plain text, so
      // it may hold more tabs than columnCount.
      if (st.columnCount < 16) {
        st.columnPixel[st.columnCount] = static_cast<int>(px);
        st.columnAlign[st.columnCount] = *end;
        st.columnCount++;
      }
      plain += '\t';  // a column stop reads as a tab in the plain text
      s = end + 1;
    } else {
      return UIEInvalidArgument;
    }
  }
  if (plainText && plainSize) {
    // A text too long for the buffer is cut to plainSize - 1 bytes; strncpy then writes no
    // terminator, so the next line does. A size of 0 skips the copy and keeps the subtraction from
    // wrapping round.
    std::strncpy(plainText, plain.c_str(), plainSize - 1);
    plainText[plainSize - 1] = '\0';
  }
  if (style) *style = st;
  return 0;
}

// ---- text boxes: the value is the whole text, lines split at '\n' ----------

static int text_box(int panel, int control, Ctrl **c) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  if ((*c)->style != CTRL_TEXT_BOX) return fail(UIEInvalidType, "control %d of panel %d is no text box", control, panel);
  return 0;
}

namespace cvi {
// Empty text has no lines, while "\n" has one empty line. "a\nb" and "a\nb\n" both give two lines,
// as a final line feed opens no further one.
std::vector<std::string> text_lines(const std::string &text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, eol - pos));
    pos = eol + 1;
  }
  return lines;
}
}  // namespace cvi

// Ends every line with a line feed, the last too, so that a last line that is empty survives the
// next split: one empty line becomes "\n", not an empty text.
static std::string join_lines(const std::vector<std::string> &lines) {
  std::string out;
  for (const auto &l : lines) out += l + "\n";
  return out;
}

// Runs act on the text box's lines; when it changes them (change true) and
// succeeds, they become the box's text.
template <typename Act>
static int with_lines(int panel, int control, bool change, Act act) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  auto lines = text_lines(c->value.s);
  rc = act(lines);
  // Reading calls pass change as false and leave the string untouched; joining would add a final
  // line feed to a text without one, as "a\nb" would become "a\nb\n".
  if (rc == 0 && change) c->value.s = join_lines(lines);
  return rc;
}

// Runs act on one existing line of the text box.
template <typename Act>
static int with_line(int panel, int control, int line, bool change, Act act) {
  return with_lines(panel, control, change, [&](std::vector<std::string> &lines) {
    if (line < 0 || line >= static_cast<int>(lines.size()))
      return fail(UIEIndexOutOfRange, "line %d outside the %zu lines", line, lines.size());
    return act(lines, static_cast<size_t>(line));
  });
}

int ResetTextBox(int panel, int control, const char *text) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  // The text is stored as given, without the split and join, so no final line feed is added.
  c->value = Value::ofText(text ? text : "");
  return 0;
}

// Takes 0 to n, with -1 or n appending. Text with a line feed inside goes in as one entry but
// counts as several lines from the next call on, because the joined string is split afresh.
int InsertTextBoxLine(int panel, int control, int line, const char *text) {
  return with_lines(panel, control, true, [&](std::vector<std::string> &lines) {
    int n = static_cast<int>(lines.size());
    if (line == -1) line = n;
    if (line < 0 || line > n) return fail(UIEIndexOutOfRange, "line %d outside 0..%d", line, n);
    lines.insert(lines.begin() + line, text ? text : "");
    return 0;
  });
}

int ReplaceTextBoxLine(int panel, int control, int line, const char *text) {
  return with_line(panel, control, line, true, [&](std::vector<std::string> &lines, size_t k) {
    lines[k] = text ? text : "";
    return 0;
  });
}

int DeleteTextBoxLine(int panel, int control, int line) {
  return with_line(panel, control, line, true, [&](std::vector<std::string> &lines, size_t k) {
    lines.erase(lines.begin() + static_cast<long>(k));
    return 0;
  });
}

// The lines are counted by splitting the whole text on each call; no count is kept.
int GetNumTextBoxLines(int panel, int control, int *count) {
  return with_lines(panel, control, false, [&](std::vector<std::string> &lines) {
    *count = static_cast<int>(lines.size());
    return 0;
  });
}

int GetTextBoxLine(int panel, int control, int line, char *text) {
  return with_line(panel, control, line, false, [&](std::vector<std::string> &lines, size_t k) {
    return value_out(Value::ofText(lines[k]), text, "line");
  });
}

// Gives the line's bytes without its line feed or a terminating zero.
int GetTextBoxLineLength(int panel, int control, int line, int *length) {
  return with_line(panel, control, line, false, [&](std::vector<std::string> &lines, size_t k) {
    *length = static_cast<int>(lines[k].size());
    return 0;
  });
}
