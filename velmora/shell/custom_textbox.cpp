// Text measurement through a temporary meta font made from the control's
// font, and insertion of lines that scrolls them into view.
#include "custom_textbox.h"

#include "cvi_clock.h"
#include "cvi_userint.h"

// Measures text as a control would draw it and adds lines to text and list boxes so that the end
// stays in view. A measurement copies the control's font attributes into one meta font under this
// fixed name and asks for the display size with it. The text box insertion uses that width to
// decide on a horizontal scroll bar. Both insertions finish in settle, which lets the screen
// update before the caller goes on.
static const char kTmpMetaFont[] = "__TmpMetaFont";

// Holds attribute codes, not values; a 0 in the last three means that make_meta_font skips the
// query and uses 0 for that style.
struct FontAttrs {
  int name, size, bold, italic, underline, strikeout;
};
static const FontAttrs kTextFont = {ATTR_TEXT_FONT, ATTR_TEXT_POINT_SIZE, ATTR_TEXT_BOLD,
                                    ATTR_TEXT_ITALIC, ATTR_TEXT_UNDERLINE, ATTR_TEXT_STRIKEOUT};
// The label font knows only its name, size and weight.
static const FontAttrs kLabelFont = {ATTR_LABEL_FONT, ATTR_LABEL_POINT_SIZE, ATTR_LABEL_BOLD, 0, 0, 0};

static bool make_meta_font(int panel, int control, const FontAttrs &a) {
  char name[256] = "";
  // A control without this font attribute, or with an empty font name, counts as a failure, which
  // lets measure try the next set.
  if (GetCtrlAttribute(panel, control, a.name, name) < 0 || !*name) return false;
  int size = 0, bold = 0, italic = 0, underline = 0, strikeout = 0;
  GetCtrlAttribute(panel, control, a.size, &size);
  GetCtrlAttribute(panel, control, a.bold, &bold);
  if (a.italic) GetCtrlAttribute(panel, control, a.italic, &italic);
  if (a.underline) GetCtrlAttribute(panel, control, a.underline, &underline);
  if (a.strikeout) GetCtrlAttribute(panel, control, a.strikeout, &strikeout);
  return CreateMetaFont(kTmpMetaFont, name, size, bold, italic, underline, strikeout) >= 0;
}

static int measure(int panel, int control, const char *text, bool width, bool labelFallback) {
  // A failed attribute query is an expected outcome here, so breaking on library errors is
  // switched off and the previous setting put back before any return.
  int previous = SetBreakOnLibraryErrors(0);
  bool made = make_meta_font(panel, control, kTextFont) || (labelFallback && make_meta_font(panel, control, kLabelFont));
  SetBreakOnLibraryErrors(previous);
  if (!made) return 0;
  int h = 0, w = 0;
  GetTextDisplaySize(text ? text : "", kTmpMetaFont, &h, &w);
  return width ? w : h;
}

int TextWidth(int panel, int control, const char *text) { return measure(panel, control, text, true, true); }
// Has no label font fallback, so a control without a usable text font gives height 0.
int TextHeight(int panel, int control, const char *text) { return measure(panel, control, text, false, false); }

static void settle(double delay) {
  ProcessDrawEvents();
  ProcessSystemEvents();
  // Delays of 0.05 s or less are skipped; the events are processed in either case.
  if (delay > 0.05) Delay(delay);
}

int InsertLineInTextBoxAndMakeItVisible(int panel, int control, int line, const char *text, double delay) {
  if (line < 0) InsertTextBoxLine(panel, control, -1, text);
  else ReplaceTextBoxLine(panel, control, line, text);
  int lines = 0, visible = 0, bars = VAL_NO_SCROLL_BARS;
  GetNumTextBoxLines(panel, control, &lines);
  GetCtrlAttribute(panel, control, ATTR_VISIBLE_LINES, &visible);
  GetCtrlAttribute(panel, control, ATTR_SCROLL_BARS, &bars);
  if (lines > visible) {
    // The bit is added to the bars already present, so an existing horizontal bar survives.
    bars |= VAL_VERT_SCROLL_BAR;
    SetCtrlAttribute(panel, control, ATTR_SCROLL_BARS, bars);
    SetCtrlAttribute(panel, control, ATTR_FIRST_VISIBLE_LINE, lines - visible);
  }
  int width = 0, barSize = 0;
  GetCtrlAttribute(panel, control, ATTR_WIDTH, &width);
  // The vertical bar takes its width away from the text, so it must be settled before the width
  // test.
  if (bars & VAL_VERT_SCROLL_BAR) GetCtrlAttribute(panel, control, ATTR_SCROLL_BAR_SIZE, &barSize);
  if (TextWidth(panel, control, text) > width - barSize)
    SetCtrlAttribute(panel, control, ATTR_SCROLL_BARS, bars | VAL_HORIZ_SCROLL_BAR);
  settle(delay);
  return lines;
}

int InsertLineInListBoxAndMakeItVisible(int panel, int control, int item, const char *text, double delay) {
  if (item < 0) InsertListItem(panel, control, -1, text, 0);
  else ReplaceListItem(panel, control, item, text, 0);
  int items = 0, visible = 0;
  GetNumListItems(panel, control, &items);
  GetCtrlAttribute(panel, control, ATTR_VISIBLE_ITEMS, &visible);
  SetCtrlAttribute(panel, control, ATTR_SCROLL_BARS, VAL_VERT_SCROLL_BAR);
  // A visible count of 0 would put the first visible item past the last one.
  if (items > visible && visible > 0) SetCtrlAttribute(panel, control, ATTR_FIRST_VISIBLE_ITEM, items - visible);
  // Selects the last item, even when an earlier one was replaced.
  if (items > 0) SetCtrlIndex(panel, control, items - 1);
  settle(delay);
  return items;
}
