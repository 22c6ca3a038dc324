// Items of rings, list boxes and check lists, and lines of text boxes.
// Item labels may carry inline codes ("\033fgRRGGBB" colour, "\033p<n>l" and
// "\033p<n>r" columns); they are kept as given and read by ParseListLabel.
#include <cstdlib>
#include <cstring>

#include "cvi_model.h"

using namespace cvi;

static int list_ctrl(int panel, int control, Ctrl **c) {
  Panel *p;
  int rc = lookup_ctrl(panel, control, &p, c);
  if (rc < 0) return rc;
  if (!is_list_style((*c)->style)) return fail(UIEInvalidType, "control %d of panel %d has no list", control, panel);
  return 0;
}

int ClearListCtrl(int panel, int control) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  c->items.clear();
  c->index = -1;
  return 0;
}

int GetNumListItems(int panel, int control, int *count) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  *count = static_cast<int>(c->items.size());
  return 0;
}

static int insert_item(int panel, int control, int index, const char *label, const Value &v) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  int n = static_cast<int>(c->items.size());
  if (index == -1) index = n;
  if (index < 0 || index > n) return fail(UIEIndexOutOfRange, "item index %d outside 0..%d", index, n);
  ListItem li;
  li.label = label ? label : "";
  li.value = v;
  c->items.insert(c->items.begin() + index, li);
  if (c->index < 0) c->index = 0;
  else if (index <= c->index && n > 0) c->index++;
  return 0;
}

int InsertListItem(int panel, int control, int index, const char *label, int value) {
  return insert_item(panel, control, index, label, Value::ofInt(value));
}
int InsertListItem(int panel, int control, int index, const char *label, long value) {
  return insert_item(panel, control, index, label, Value::ofInt(value));
}
int InsertListItem(int panel, int control, int index, const char *label, double value) {
  return insert_item(panel, control, index, label, Value::ofDouble(value));
}
int InsertListItem(int panel, int control, int index, const char *label, const char *value) {
  return insert_item(panel, control, index, label, Value::ofText(value ? value : ""));
}

static int replace_item(int panel, int control, int index, const char *label, const Value &v) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  if (index < 0 || index >= static_cast<int>(c->items.size()))
    return fail(UIEIndexOutOfRange, "item index %d outside the %zu items", index, c->items.size());
  if (label) c->items[index].label = label;
  c->items[index].value = v;
  return 0;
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

int DeleteListItem(int panel, int control, int index, int count) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  int n = static_cast<int>(c->items.size());
  if (index < 0 || index >= n) return fail(UIEIndexOutOfRange, "item index %d outside the %d items", index, n);
  if (count < 0 || index + count > n) count = n - index;
  c->items.erase(c->items.begin() + index, c->items.begin() + index + count);
  n -= count;
  if (n == 0) c->index = -1;
  else if (c->index >= index + count) c->index -= count;
  else if (c->index >= index) c->index = index < n ? index : n - 1;
  return 0;
}

int GetCtrlIndex(int panel, int control, int *index) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  *index = c->index;
  return 0;
}

int SetCtrlIndex(int panel, int control, int index) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  if (index < 0 || index >= static_cast<int>(c->items.size()))
    return fail(UIEIndexOutOfRange, "item index %d outside the %zu items", index, c->items.size());
  c->index = index;
  return 0;
}

static int item_at(int panel, int control, int index, ListItem **li) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  if (index < 0 || index >= static_cast<int>(c->items.size()))
    return fail(UIEIndexOutOfRange, "item index %d outside the %zu items", index, c->items.size());
  *li = &c->items[index];
  return 0;
}

int GetValueFromIndex(int panel, int control, int index, int *value) {
  ListItem *li = nullptr;
  int rc = item_at(panel, control, index, &li);
  if (rc < 0) return rc;
  if (li->value.kind == Value::Text) return fail(UIEInvalidType, "item %d holds a text", index);
  *value = static_cast<int>(li->value.asInt());
  return 0;
}
int GetValueFromIndex(int panel, int control, int index, double *value) {
  ListItem *li = nullptr;
  int rc = item_at(panel, control, index, &li);
  if (rc < 0) return rc;
  if (li->value.kind == Value::Text) return fail(UIEInvalidType, "item %d holds a text", index);
  *value = li->value.asDouble();
  return 0;
}
int GetValueFromIndex(int panel, int control, int index, char *value) {
  ListItem *li = nullptr;
  int rc = item_at(panel, control, index, &li);
  if (rc < 0) return rc;
  if (li->value.kind != Value::Text) return fail(UIEInvalidType, "item %d holds a number", index);
  std::memcpy(value, li->value.s.c_str(), li->value.s.size() + 1);
  return 0;
}
int GetLabelFromIndex(int panel, int control, int index, char *label) {
  ListItem *li = nullptr;
  int rc = item_at(panel, control, index, &li);
  if (rc < 0) return rc;
  std::memcpy(label, li->label.c_str(), li->label.size() + 1);
  return 0;
}
int GetLabelLengthFromIndex(int panel, int control, int index, int *length) {
  ListItem *li = nullptr;
  int rc = item_at(panel, control, index, &li);
  if (rc < 0) return rc;
  *length = static_cast<int>(li->label.size());
  return 0;
}

static int index_of(int panel, int control, int *index, const Value &v) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  for (size_t k = 0; k < c->items.size(); k++)
    if (c->items[k].value == v) {
      *index = static_cast<int>(k);
      return 0;
    }
  return fail(UIEValueNotFound, "control %d has no item of value %s", control, v.asText().c_str());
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
  ListItem *li = nullptr;
  int rc = item_at(panel, control, index, &li);
  if (rc < 0) return rc;
  *checked = li->checked ? 1 : 0;
  return 0;
}
int CheckListItem(int panel, int control, int index, int checked) {
  ListItem *li = nullptr;
  int rc = item_at(panel, control, index, &li);
  if (rc < 0) return rc;
  li->checked = checked != 0;
  return 0;
}
int GetNumCheckedItems(int panel, int control, int *count) {
  Ctrl *c;
  int rc = list_ctrl(panel, control, &c);
  if (rc < 0) return rc;
  *count = 0;
  for (const auto &li : c->items) *count += li.checked ? 1 : 0;
  return 0;
}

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
      std::strncpy(hex, s + 3, 6);
      char *end;
      long v = std::strtol(hex, &end, 16);
      if (std::strlen(hex) != 6 || *end) return UIEInvalidArgument;
      st.textColor = static_cast<int>(v);
      s += 9;
    } else if (s[1] == 'p') {
      char *end;
      long px = std::strtol(s + 2, &end, 10);
      if (end == s + 2 || (*end != 'l' && *end != 'r' && *end != 'c')) return UIEInvalidArgument;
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

static std::vector<std::string> split_lines(const std::string &text) {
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

static std::string join_lines(const std::vector<std::string> &lines) {
  std::string out;
  for (const auto &l : lines) out += l + "\n";
  return out;
}

int ResetTextBox(int panel, int control, const char *text) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  c->value = Value::ofText(text ? text : "");
  return 0;
}

int InsertTextBoxLine(int panel, int control, int line, const char *text) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  auto lines = split_lines(c->value.s);
  int n = static_cast<int>(lines.size());
  if (line == -1) line = n;
  if (line < 0 || line > n) return fail(UIEIndexOutOfRange, "line %d outside 0..%d", line, n);
  lines.insert(lines.begin() + line, text ? text : "");
  c->value.s = join_lines(lines);
  return 0;
}

int ReplaceTextBoxLine(int panel, int control, int line, const char *text) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  auto lines = split_lines(c->value.s);
  if (line < 0 || line >= static_cast<int>(lines.size()))
    return fail(UIEIndexOutOfRange, "line %d outside the %zu lines", line, lines.size());
  lines[line] = text ? text : "";
  c->value.s = join_lines(lines);
  return 0;
}

int DeleteTextBoxLine(int panel, int control, int line) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  auto lines = split_lines(c->value.s);
  if (line < 0 || line >= static_cast<int>(lines.size()))
    return fail(UIEIndexOutOfRange, "line %d outside the %zu lines", line, lines.size());
  lines.erase(lines.begin() + line);
  c->value.s = join_lines(lines);
  return 0;
}

int GetNumTextBoxLines(int panel, int control, int *count) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  *count = static_cast<int>(split_lines(c->value.s).size());
  return 0;
}

int GetTextBoxLine(int panel, int control, int line, char *text) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  auto lines = split_lines(c->value.s);
  if (line < 0 || line >= static_cast<int>(lines.size()))
    return fail(UIEIndexOutOfRange, "line %d outside the %zu lines", line, lines.size());
  std::memcpy(text, lines[line].c_str(), lines[line].size() + 1);
  return 0;
}

int GetTextBoxLineLength(int panel, int control, int line, int *length) {
  Ctrl *c;
  int rc = text_box(panel, control, &c);
  if (rc < 0) return rc;
  auto lines = split_lines(c->value.s);
  if (line < 0 || line >= static_cast<int>(lines.size()))
    return fail(UIEIndexOutOfRange, "line %d outside the %zu lines", line, lines.size());
  *length = static_cast<int>(lines[line].size());
  return 0;
}
