// Screen, monitors, platform code, text metrics and error texts. There is no
// real screen behind the model: monitors are a fixed list (changeable by
// tests) and text is measured with fixed per-character widths, unless the
// live display measures it as it draws it.
#include <cstring>
#include <map>
#include <string>

#include "cvi_metrics.h"
#include "cvi_model.h"

using namespace cvi;

namespace {
struct Monitor {
  int top, left, height, width;
};
// The list is built on the first call and starts with one monitor 1280 wide and 1024 high. It must
// hold at least one entry, since GetScreenSize reads element 0 without a check.
std::vector<Monitor> &monitors() {
  static std::vector<Monitor> m{{0, 0, 1024, 1280}};
  return m;
}
struct MetaFont {
  std::string typeface;
  int pointSize, bold, italic, underline, strikeout;
};
std::map<std::string, MetaFont> &fonts() {
  static std::map<std::string, MetaFont> f;
  return f;
}
CviTextWidth g_textWidth = nullptr;
}  // namespace

void cvi_set_text_width(CviTextWidth measure) { g_textWidth = measure; }

void cvi_set_monitors(int count, const int *tops, const int *lefts, const int *heights, const int *widths) {
  monitors().clear();
  // The four arrays run in parallel, and each must hold at least count entries. A count of zero or
  // less copies nothing.
  for (int k = 0; k < count; k++) monitors().push_back({tops[k], lefts[k], heights[k], widths[k]});
  // An empty result gets the default monitor back, so that id 1, which GetSystemAttribute reports
  // whatever the list holds, still names an entry.
  if (monitors().empty()) monitors().push_back({0, 0, 1024, 1280});
}

// Monitor ids are 1-based positions in the list.
int GetSystemAttribute(int attribute, int *value) {
  switch (attribute) {
    case ATTR_PRIMARY_MONITOR: case ATTR_FIRST_MONITOR: case ATTR_DEFAULT_MONITOR: *value = 1; return 0;
    case ATTR_NUM_MONITORS: *value = static_cast<int>(monitors().size()); return 0;
    case ATTR_TASKBAR_BUTTON_VISIBLE: *value = 1; return 0;
    default: return fail(UIEInvalidAttribute, "system attribute %d is unknown", attribute);
  }
}

int GetMonitorAttribute(int monitor, int attribute, int *value) {
  // Ids start at 1 while the vector starts at 0, so 0 is refused here and the index below is
  // monitor - 1. On failure *value stays untouched.
  if (monitor < 1 || monitor > static_cast<int>(monitors().size()))
    return fail(UIEInvalidArgument, "monitor %d does not exist", monitor);
  const Monitor &m = monitors()[monitor - 1];
  switch (attribute) {
    case ATTR_TOP: *value = m.top; return 0;
    case ATTR_LEFT: *value = m.left; return 0;
    case ATTR_HEIGHT: *value = m.height; return 0;
    case ATTR_WIDTH: *value = m.width; return 0;
    // A caller can walk the monitors from ATTR_FIRST_MONITOR through this attribute until it reads
    // 0. With two monitors, id 1 gives 2 and id 2 gives 0.
    case ATTR_NEXT_MONITOR: *value = monitor < static_cast<int>(monitors().size()) ? monitor + 1 : 0; return 0;
    default: return fail(UIEInvalidAttribute, "monitor attribute %d is unknown", attribute);
  }
}

// The panel's top-left corner alone decides, not how much of it a monitor covers. The answer is
// preset to 1, so a panel that lies outside every monitor counts as being on the primary one.
int GetMonitorFromPanel(int panel, int *monitor) {
  Panel *p = find_panel(panel);
  if (!p) return fail(UIEInvalidPanel, "panel %d does not exist", panel);
  Value t, l;
  panel_attr_get(*p, ATTR_TOP, &t);
  panel_attr_get(*p, ATTR_LEFT, &l);
  *monitor = 1;
  // The loop has no early exit: where monitors overlap, the last one in the list that contains the
  // corner wins.
  for (size_t k = 0; k < monitors().size(); k++) {
    const Monitor &m = monitors()[k];
    // The right and bottom edges are excluded, so neighbours don't share a pixel. With monitors at
    // left 0 and left 1280, both 1280 wide, a panel at left 1280 is on the second only.
    if (l.asInt() >= m.left && l.asInt() < m.left + m.width && t.asInt() >= m.top && t.asInt() < m.top + m.height)
      *monitor = static_cast<int>(k) + 1;
  }
  return 0;
}

int GetScreenSize(int *height, int *width) {
  *height = monitors()[0].height;
  *width = monitors()[0].width;
  return 0;
}

// Not the Windows platform code, so the print dialog never prints at once.
int GetCurrentPlatform(void) { return 3; }

int CreateMetaFont(const char *metaFontName, const char *typeface, int pointSize, int bold, int italic, int underline,
                   int strikeout) {
  // Both checks come before the store, so a refused call leaves an existing font of that name as
  // it was.
  if (!metaFontName || !*metaFontName) return fail(UIEInvalidArgument, "meta font needs a name");
  if (pointSize <= 0) return fail(UIEInvalidAttributeValue, "font size %d", pointSize);
  // A name used before has its whole entry replaced. A null typeface is kept as an empty string,
  // because std::string cannot be built from null.
  fonts()[metaFontName] = {typeface ? typeface : "", pointSize, bold, italic, underline, strikeout};
  return 0;
}

// The four outputs are written only when the result is true, and none may be null then. Underline
// and strikeout are stored but not handed out here.
bool cvi_meta_font(const char *name, std::string *typeface, int *pointSize, int *bold, int *italic) {
  // A null name is looked up as the empty name, which CreateMetaFont refuses to store, so the
  // result is false.
  auto it = fonts().find(name ? name : "");
  if (it == fonts().end()) return false;
  *typeface = it->second.typeface;
  *pointSize = it->second.pointSize;
  *bold = it->second.bold;
  *italic = it->second.italic;
  return true;
}

int GetTextDisplaySize(const char *text, const char *metaFont, int *height, int *width) {
  // These values apply when no font is named and also when the name is not in fonts(); an unknown
  // name is not an error here.
  int size = 13, bold = 0;
  std::string typeface;
  if (metaFont && *metaFont) {
    auto it = fonts().find(metaFont);
    if (it != fonts().end()) {
      size = it->second.pointSize;
      bold = it->second.bold;
      typeface = it->second.typeface;
    }
  }
  // The widest line counts; every character has the font's average width.
  size_t widest = 0, cur = 0, lines = 1;
  // One pass counts lines and the longest run between line breaks; "ab\nabcd" gives 2 lines and a
  // widest of 4. As lines starts at 1, an empty text is still one line high, and a trailing line
  // break adds another line.
  for (const char *s = text ? text : ""; *s; s++) {
    if (*s == '\n') {
      lines++;
      cur = 0;
    } else if (++cur > widest) {
      widest = cur;
    }
  }
  // The average width is 55 percent of the size, rounded to the nearest pixel, plus one pixel for
  // bold. Size 13 gives 765 / 100 = 7, or 8 in bold.
  int avg = (size * 55 + 50) / 100 + (bold ? 1 : 0);
  // A set measuring function gets the whole text with its line breaks and replaces the estimate;
  // the widest count is then unused. Its typeface is empty when the font was not found.
  if (width) *width = g_textWidth ? g_textWidth(text ? text : "", typeface.c_str(), size, bold) : static_cast<int>(widest) * avg;
  // The height comes from this formula even when the width is measured. A line is four thirds of
  // the size, rounded up: size 13 gives 54 / 3 = 18, so two lines are 36 high.
  if (height) *height = static_cast<int>(lines) * ((size * 4 + 2) / 3);
  return 0;
}

// The result is a string literal, so the caller must not free or change it. Codes without a case
// get a general text, never null.
const char *GetUILErrorString(int errorCode) {
  switch (errorCode) {
    case UIENoError: return "No error";
    case UIEInvalidPanel: return "The panel handle is invalid";
    case UIEInvalidControl: return "The control id is invalid";
    case UIEInvalidAttribute: return "The attribute is invalid";
    case UIEInvalidAttributeValue: return "The attribute value is invalid";
    case UIEInvalidType: return "The value has the wrong type";
    case UIEFileNotFound: return "File not found";
    case UIEResourceNotFound: return "Resource not found in the panel file";
    case UIECallbackNotFound: return "Callback function not registered";
    case UIEBadFileFormat: return "Bad panel or state file";
    case UIEIndexOutOfRange: return "Index out of range";
    case UIEInvalidMenuBar: return "The menu bar handle is invalid";
    case UIEOutOfMemory: return "Out of memory";
    case UIEInvalidMenuItem: return "The menu or menu item id is invalid";
    case UIENotAPopup: return "The panel cannot be a popup";
    case UIEIOError: return "File input/output error";
    case UIEStateNotFound: return "Panel state not found";
    case UIEStateMismatch: return "The panel state belongs to another panel";
    case UIEItemNotFound: return "Item not found";
    case UIEValueNotFound: return "No item has that value";
    case UIENotModalTarget: return "Another popup is active";
    case UIENotInCallback: return "Only valid during a callback";
    case UIEInvalidArgument: return "Invalid argument";
    case UIEReadOnlyAttribute: return "The attribute cannot be set";
    case UIEItemDimmed: return "The menu item or control is dimmed or hidden";
    case UIEOutOfAxisRange: return "The point lies outside the axis range";
    default: return "Unknown error";
  }
}
