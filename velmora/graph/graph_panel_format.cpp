// Panel layout of the graph display. The margin around the graph is 8
// pixels; the left diagram list and its colour fields follow the graph's
// left edge, right of the add-plots and hold buttons of their row.
#include "graph_panel_format.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_userint.h"
#include "graph_colours.h"
#include "graph_dates.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_ids.h"
#include "graph_readouts.h"
#include "graph_records.h"
#include "graph_redraw.h"
#include "graph_tools.h"
#include "shell/custom_textbox.h"
#include "shell/main_window.h"

// The order matters: entry 0 sets the width of the caption column in TextFelder_Ausblenden, and
// LeftTitle resizes entries 0 and 1.
const int kCaptionFields[kCaptionFieldCount] = {kReadName1, kReadName2, kReadStatus2, kReadStatus1,
                                                kReadDiffY, kReadDiffX, kReadY2,      kReadX2,
                                                kReadDate2, kReadY1,    kReadX1,      kReadDate1};

namespace {
const int kMargin = 8, kCascade = 20;
// Mouse distance (exclusive) within which a caption field follows its text.
const int kCaptionReach = 5, kCaptionPadding = 6;
// Size a caption field returns to when the mouse is away from it.
const int kCaptionRestWidth = 100, kCaptionRestHeight = 19;
const int kCaptionTextLimit = 99;
const int kLeftColourFields[] = {25, 26, 27, 28};

int ctrl_int(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

int panel_int(int panel, int attribute) {
  int value = 0;
  GetPanelAttribute(panel, attribute, &value);
  return value;
}

// State of the full-size tool; off when there is no tool panel or it cannot be read.
bool full_size_on() {
  const int tools = graph_state.icon_graphpanel[0];
  if (tools <= 0) return false;
  int on = 0;
  // The read may fail on a panel that is gone, so breaking on library errors is suspended for this
  // call and then set back to its former state.
  int previous = SetBreakOnLibraryErrors(0);
  bool read = GetCtrlVal(tools, kToolFullSize, &on) >= 0;
  SetBreakOnLibraryErrors(previous);
  return read && on;
}

// The left diagram list and its colour fields keep their places relative
// to each other and start at the graph's left edge.
void align_left_list(int panel, int graphLeft) {
  // Never over the add-plots and hold buttons of its row (the full size
  // takes the graph, and with it the list, to the panel's left edge).
  int left = graphLeft;
  // A button matters only if it is visible and shares pixel rows with the list: rows 10 to 30
  // overlap a list from 25 to 100, rows 0 to 20 do not. The list then starts at least 8 pixels
  // right of it.
  const int top = ctrl_int(panel, kGrLeftList, ATTR_TOP), bottom = top + ctrl_int(panel, kGrLeftList, ATTR_HEIGHT);
  for (int button : {kGrAddPlots, kGrHold}) {
    const int bTop = ctrl_int(panel, button, ATTR_TOP), bBottom = bTop + ctrl_int(panel, button, ATTR_HEIGHT);
    if (ctrl_int(panel, button, ATTR_VISIBLE) && bTop < bottom && top < bBottom)
      left = std::max(left, ctrl_int(panel, button, ATTR_LEFT) + ctrl_int(panel, button, ATTR_WIDTH) + kMargin);
  }
  graphLeft = left;
  // The colour fields get the same shift as the list, which keeps their distances: a list moving
  // from 120 to 150 takes each field 30 pixels along. The shift must be read before the list
  // itself is moved.
  const int shift = graphLeft - ctrl_int(panel, kGrLeftList, ATTR_LEFT);
  if (shift == 0) return;
  SetCtrlAttribute(panel, kGrLeftList, ATTR_LEFT, graphLeft);
  for (int field : kLeftColourFields) SetCtrlAttribute(panel, field, ATTR_LEFT, ctrl_int(panel, field, ATTR_LEFT) + shift);
}

// The field's text, cut to the caption limit.
std::string caption_text(int panel, int control) {
  int length = ctrl_int(panel, control, ATTR_STRING_TEXT_LENGTH);
  // One byte more than the text length for the terminator; a failed or negative length still
  // leaves room for an empty string.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetCtrlVal(panel, control, text.data());
  std::string out = text.data();
  if (out.size() > kCaptionTextLimit) out.resize(kCaptionTextLimit);
  return out;
}
}  // namespace

// Switches between the full-size graph and the graph beside its caption column, then lets the left
// list follow the new edge.
int TextFelder_Ausblenden(int panel) {
  const int width = panel_int(panel, ATTR_WIDTH);
  const bool full = full_size_on();
  int graphLeft;
  if (full) {
    graphLeft = kMargin;
  } else {
    const int column = kCaptionFields[0];
    // A column at 8 with width 100 puts the graph at 116; in a panel 800 wide the graph then gets
    // 800 - 8 - 116 = 676 pixels, keeping the margin on the right.
    graphLeft = ctrl_int(panel, column, ATTR_LEFT) + ctrl_int(panel, column, ATTR_WIDTH) + kMargin;
  }
  SetCtrlAttribute(panel, kGrGraph, ATTR_LEFT, graphLeft);
  SetCtrlAttribute(panel, kGrGraph, ATTR_WIDTH, width - kMargin - graphLeft);
  // In full size the graph covers the caption column, so the fields are hidden.
  for (int field : kCaptionFields) SetCtrlAttribute(panel, field, ATTR_VISIBLE, full ? 0 : 1);
  align_left_list(panel, graphLeft);
  return 0;
}

int GraphPanelFormatierenUndAnzeigen(int panel) {
  if (panel == 0) return 0;
  // A negative handle means the same panel as its positive value; 0 is ignored.
  const int p = std::abs(panel);
  void *data = nullptr;
  // A panel without a record has nothing to plot and is left untouched.
  if (GetPanelAttribute(p, ATTR_CALLBACK_DATA, &data) < 0 || !data) return 0;
  auto *ps = static_cast<graph_panelstruct *>(data);
  // The data goes in first, because the dates, the fitting and the read-outs after it work on the
  // plotted graph.
  DatenInGraphEintragen(p, kGrGraph, ps);
  GraphPanel_DisplayBeginEndDate(p, ps);
  // The panel's own size handling fits the graph, as after a resize.
  PanelCallbackPtr sized = nullptr;
  // Called directly rather than waiting for a size event, so the layout is done before the refresh
  // below.
  if (GetPanelAttribute(p, ATTR_CALLBACK_FUNCTION_POINTER, &sized) >= 0 && sized)
    sized(p, EVENT_PANEL_SIZE, ps, 0, 0);
  for (int field : {kGrBeginDate, kGrEndDate}) SetCtrlAttribute(p, field, ATTR_FIELD_840, 1);
  for (int field : kCaptionFields) SetCtrlAttribute(p, field, ATTR_FIELD_840, 1);
  RefreshGraph(p, kGrGraph);
  anzeige_aktual(p, ps);
  // Paints what is pending and then lets waiting events run, so other callbacks may be called here
  // before the plots are hidden.
  ProcessDrawEvents();
  ProcessSystemEvents();
  return HidePlots_StartPanel(p, 1);
}

// Places a new panel 20 pixels below and right of the previous one, or back at the top or left
// edge where it would not fit.
void VersatzGraphPanel(int panel, int previousPanel) {
  if (previousPanel < 1) return;
  int top = 0, left = 0, height = 0, width = 0;
  // The previous panel may have been closed meanwhile; a failed read is then expected, must not
  // stop the program and leaves the new panel where it is.
  int previous = SetBreakOnLibraryErrors(0);
  bool readable = GetPanelAttribute(previousPanel, ATTR_TOP, &top) >= 0 &&
                  GetPanelAttribute(previousPanel, ATTR_LEFT, &left) >= 0;
  SetBreakOnLibraryErrors(previous);
  if (!readable) return;
  GetPanelAttribute(previousPanel, ATTR_HEIGHT, &height);
  GetPanelAttribute(previousPanel, ATTR_WIDTH, &width);
  const int frame = panel_int(previousPanel, ATTR_FRAME_THICKNESS);
  const int titleBar = panel_int(previousPanel, ATTR_TITLEBAR_THICKNESS);
  int areaHeight = 0, areaWidth = 0;
  GetChildPanelAttribute(ATTR_HEIGHT, &areaHeight);
  GetChildPanelAttribute(ATTR_WIDTH, &areaWidth);
  int newTop = top + kCascade, newLeft = left + kCascade;
  // Assumes the new panel is as large as the previous one. At top 500 and height 300 in an area
  // 800 high, 820 is too much, so the panel goes to the top, low enough for its frame and title
  // bar to show. The same happens if the previous title bar was cut off above.
  if (top + height + kCascade > areaHeight || top - frame - titleBar < 0) newTop = frame + titleBar;
  if (left - frame < 0 || left + width + kCascade > areaWidth) newLeft = frame;
  SetPanelPos(panel, newTop, newLeft);
}

// Grows a caption field to fit its text while the mouse is on or near it and shrinks it to the
// rest size otherwise.
int GrosseLeftRightTitelAnpassen(int panel, int control, int mouseY, int mouseX) {
  const int top = ctrl_int(panel, control, ATTR_TOP), left = ctrl_int(panel, control, ATTR_LEFT);
  const int height = ctrl_int(panel, control, ATTR_HEIGHT), width = ctrl_int(panel, control, ATTR_WIDTH);
  const int x = mouseX - left, y = mouseY - top;
  // The limit is exclusive, so the field reacts up to 4 pixels outside its left and top edges.
  if (x > -kCaptionReach && y > -kCaptionReach && x < width + kCaptionReach && y < height + kCaptionReach) {
    const std::string text = caption_text(panel, control);
    SetCtrlAttribute(panel, control, ATTR_HEIGHT, TextHeight(panel, control, text.c_str()) + kCaptionPadding);
    const int textWidth = TextWidth(panel, control, text.c_str());
    // Only widens; a field that is already wide enough keeps its width until the mouse leaves, so
    // it does not jitter under the pointer.
    if (textWidth > width - kCaptionPadding) SetCtrlAttribute(panel, control, ATTR_WIDTH, textWidth + kCaptionPadding);
  } else {
    SetCtrlAttribute(panel, control, ATTR_WIDTH, kCaptionRestWidth);
    SetCtrlAttribute(panel, control, ATTR_HEIGHT, kCaptionRestHeight);
  }
  return 0;
}

int LeftTitle(int panel, int, int event, void *, int eventData1, int eventData2) {
  if (event != EVENT_MOUSE_MOVE) return 0;
  // Both fields are checked at each move, so the one the mouse has left shrinks as the other
  // grows.
  GrosseLeftRightTitelAnpassen(panel, kCaptionFields[0], eventData1, eventData2);
  GrosseLeftRightTitelAnpassen(panel, kCaptionFields[1], eventData1, eventData2);
  return 0;
}

// Accepts its events without acting on them.
int RightTitle(int, int, int, void *, int, int) { return 0; }

void GraphPanelFormat_RegisterCallbacks(void) {
  static const CviCallbackEntry kCallbacks[] = {
      CVI_CTRL_CALLBACK(LeftTitle),
      CVI_CTRL_CALLBACK(RightTitle),
  };
  cvi_register_callbacks(kCallbacks, static_cast<int>(sizeof kCallbacks / sizeof kCallbacks[0]));
}
