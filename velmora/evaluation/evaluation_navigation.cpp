// Navigation of the evaluation panel's time graph: the zoom stack, the pan
// tool dragged with the mouse, stepping the span by its own length, whole
// view and back, preset spans on a minute, hour or day grid, typed times,
// the arrow keys and the resize rule. Every tool ends with the span refresh.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cvi_callbacks.h"
#include "cvi_graph.h"
#include "cvi_timebase.h"
#include "cvi_userint.h"
#include "evaluation_panel.h"
#include "evaluation_panel_state.h"
#include "file_type_choice.h"
#include "shell/control_layout.h"
#include "shell/custom_time.h"
#include "shell/shell_popups.h"

namespace {

// Turns tool buttons, mouse drags, keys and typed times into changes of two things on the time
// graph: the visible X range and the positions of cursors 1 and 2, which mark the chosen span.
// Level 0 of the zoom array holds the outermost range, the limit for panning and stepping, and
// higher levels hold ranges left by zooming in. Pan state, remembered span and cursor height live
// in the shared panel state, while the zoom depth lives in its chooser. EvaluationPanel_Resize
// takes the cursor height from the graph on its first call, and the tools that move both cursors
// use it afterwards.
const int kEnterKey = VAL_ENTER_VKEY;

EvaluationPanelState &st(void) { return EvaluationPanel_State(); }

// Without a chooser the depth reads as 0, and set_zoom_depth drops what it is given.
int zoom_depth(void) { return st().chooser ? st().chooser->zoomDepth : 0; }
void set_zoom_depth(int depth) {
  if (st().chooser) st().chooser->zoomDepth = depth;
}

void x_range(int panel, double *xmin, double *xmax) {
  int mode = 0;
  GetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, &mode, xmin, xmax);
}

void set_cursors(int panel, double begin, double end, double height) {
  SetGraphCursor(panel, kAuswertGraph, 1, begin, height);
  SetGraphCursor(panel, kAuswertGraph, 2, end, height);
}

void show_span(int panel, double begin, double end) {
  zeit_anzeige(-1, panel, begin, end, kAuswertBegin, kAuswertEnd, kAuswertDuration);
}

// Accepts a text only if it passes the format check and yields all six numbers; *seconds is left
// untouched otherwise.
bool parse_time(const char *text, double *seconds) {
  struct tm t {};
  if (check_right_time_string(text) != 0) return false;
  if (std::sscanf(text, "%d.%d.%d %d:%d:%d", &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_hour, &t.tm_min, &t.tm_sec) != 6)
    return false;
  // struct tm counts months from 0 and years from 1900, so month 3 of 2021 becomes 2 and 121.
  // utc_text reverses both shifts.
  t.tm_mon -= 1;
  t.tm_year -= 1900;
  *seconds = static_cast<double>(utc_mktime(&t));
  return true;
}

// Fractions of a second are cut off, and a time that cannot be converted gives an empty text.
void utc_text(double seconds, char *text, int size) {
  cvi_time_t value = static_cast<cvi_time_t>(seconds);
  const struct tm *t = cvi_gmtime(&value);
  if (!t) {
    text[0] = '\0';
    return;
  }
  std::snprintf(text, static_cast<size_t>(size), "%d.%d.%d %d:%d:%d", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900,
                t->tm_hour, t->tm_min, t->tm_sec);
}

void pan_on(int panel) {
  st().panOn = 1;
  // With both cursors disabled, a drag moves the view instead of catching a cursor.
  // EvaluationPanel_PanOff enables them again.
  SetCursorAttribute(panel, kAuswertGraph, 1, ATTR_CURSOR_ENABLED, 0);
  SetCursorAttribute(panel, kAuswertGraph, 2, ATTR_CURSOR_ENABLED, 0);
  SetMouseCursor(VAL_OPEN_HAND_CURSOR);
  EnableExtendedMouseEvents(panel, kAuswertGraph, 0.0);
}

void mouse_x(int panel, int *x) {
  int y = 0, left = 0, right = 0, keys = 0;
  GetRelativeMouseState(panel, kAuswertGraph, x, &y, &left, &right, &keys);
}

// Moves the view by the mouse travel since the last call, so each move event adds one small shift.
void drag(int panel) {
  st().dragging = 1;
  int width = 0, x = 0;
  GetCtrlAttribute(panel, kAuswertGraph, ATTR_WIDTH, &width);
  mouse_x(panel, &x);
  double xmin = 0, xmax = 0, b = 0, e = 0;
  x_range(panel, &xmin, &xmax);
  Get_Panel_Cursor_Pos(&b, &e, panel, kAuswertGraph);
  // Before this check the width may be 0, which the division below could not take.
  if (width <= 0) return;
  // Converts pixels to axis units: 50 pixels to the right on a graph 500 wide showing 1000 seconds
  // gives a shift of 100, and the view moves 100 seconds earlier.
  double shift = static_cast<double>(x - st().lastMouseX) / width * (xmax - xmin);
  double lo = xmin - shift, hi = xmax - shift;
  // At the limit the view keeps its length and the shift is cut by the excess. With the limit at
  // 0, xmin 30 and a shift of 50, lo would be -20; the shift becomes 30, hi grows by 20 and lo
  // ends at 0.
  if (lo < st().zoom[0][0]) {
    shift -= st().zoom[0][0] - lo;
    hi += st().zoom[0][0] - lo;
    lo = st().zoom[0][0];
  }
  if (hi > st().zoom[0][1]) {
    shift += hi - st().zoom[0][1];
    lo -= hi - st().zoom[0][1];
    hi = st().zoom[0][1];
  }
  EvaluationPanel_SetXRange(panel, lo, hi);
  st().lastMouseX = x;
  // The cursors take the same corrected shift as the view, so they keep their place on the screen
  // while the times they mark change.
  set_cursors(panel, b - shift, e - shift, st().cursorHeight);
  EvaluationPanel_Refresh(panel);
}

// Steps the span by its length; direction -1 back, +1 forward.
void step(int panel, int direction) {
  double xmin = 0, xmax = 0, b = 0, e = 0;
  x_range(panel, &xmin, &xmax);
  Get_Panel_Cursor_Pos(&b, &e, panel, kAuswertGraph);
  double length = e - b, move = direction * length;
  // Tests whether the neighbouring span still fits the visible range; if so, only the cursors
  // move.
  bool inView = direction < 0 ? b - length >= xmin : e + length <= xmax;
  if (!inView) {
    // The view would have to move by one span length too. If that passes the outermost range, the
    // step is refused and the cursors stay where they are.
    bool beyond = direction < 0 ? xmin - length < st().zoom[0][0] : xmax + length > st().zoom[0][1];
    if (beyond) {
      EvaluationPanel_Refresh(panel);
      return;
    }
    // With a view of 0 to 100 and a span of 70 to 90, a step forward moves the view to 20 to 120
    // and the cursors to 90 and 110.
    EvaluationPanel_SetXRange(panel, xmin + move, xmax + move);
  }
  set_cursors(panel, b + move, e + move, st().cursorHeight);
  EvaluationPanel_Refresh(panel);
}

bool is_click(int event) { return event == EVENT_LEFT_CLICK || event == EVENT_LEFT_DOUBLE_CLICK; }

}  // namespace

// Undoes what pan_on set, and clears the drag mark so that a later loss of focus has nothing left
// to end.
void EvaluationPanel_PanOff(int panel) {
  st().panOn = 0;
  st().dragging = 0;
  SetCursorAttribute(panel, kAuswertGraph, 1, ATTR_CURSOR_ENABLED, 1);
  SetCursorAttribute(panel, kAuswertGraph, 2, ATTR_CURSOR_ENABLED, 1);
  SetMouseCursor(VAL_DEFAULT_CURSOR);
  DisableExtendedMouseEvents(panel, kAuswertGraph);
}

int EvaluationPanel_GraphMouse(int panel, int event, int, int) {
  switch (event) {
    case EVENT_LEFT_CLICK:
      st().dragging = 0;
      if (st().panOn) {
        // The release of the button switched these events off, so each new drag has to switch them
        // on again.
        EnableExtendedMouseEvents(panel, kAuswertGraph, 0.0);
        // The first move is measured from this position; without it the view would jump by the
        // distance from the previous drag's end.
        mouse_x(panel, &st().lastMouseX);
      }
      break;
    case EVENT_MOUSE_MOVE:
      if (st().panOn) drag(panel);
      break;
    case EVENT_LEFT_MOUSE_UP:
      if (st().panOn) DisableExtendedMouseEvents(panel, kAuswertGraph);
      break;
    case EVENT_LOST_FOCUS:
      // The drag mark stays set after the button is released, so losing the focus after a drag
      // ends the pan tool, while losing it before any movement leaves the tool on.
      if (st().panOn && st().dragging) EvaluationPanel_PanOff(panel);
      break;
    default: break;
  }
  return 0;
}

int zoom_in(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  double c1 = 0, y1 = 0, c2 = 0, y2 = 0, xmin = 0, xmax = 0;
  GetGraphCursor(panel, kAuswertGraph, 1, &c1, &y1);
  GetGraphCursor(panel, kAuswertGraph, 2, &c2, &y2);
  x_range(panel, &xmin, &xmax);
  double d = std::fabs(c1 - c2);
  // Level 0 keeps the whole range, so a full stack goes on at level 1 rather than overwriting it.
  int depth = zoom_depth() >= kZoomLevels - 1 ? 1 : zoom_depth() + 1;
  set_zoom_depth(depth);
  // Zooms only when the span takes less than 80 percent of the view. With the margins the new
  // range is 1.2 times the span, thus below 96 percent of the old one, so the view really narrows.
  if (0.8 * (xmax - xmin) > d) {
    st().zoom[depth][0] = xmin;
    st().zoom[depth][1] = xmax;
    // A tenth of the span is added on either side: cursors at 200 and 300 give a view of 190 to
    // 310. The cursors may stand in either order.
    EvaluationPanel_SetXRange(panel, std::fmin(c1, c2) - 0.1 * d, std::fmax(c1, c2) + 0.1 * d);
  }
  SetGraphCursor(panel, kAuswertGraph, 1, c1, y1);
  SetGraphCursor(panel, kAuswertGraph, 2, c2, y2);
  EvaluationPanel_Refresh(panel);
  return 0;
}

int zoom_out(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  int depth = zoom_depth();
  // The range is read before the depth changes, because zoom_in saves the range it leaves under
  // the new depth.
  EvaluationPanel_SetXRange(panel, st().zoom[depth][0], st().zoom[depth][1]);
  set_zoom_depth(depth <= 1 ? kZoomLevels - 1 : depth - 1);
  EvaluationPanel_Refresh(panel);
  return 0;
}

int view_all(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  EvaluationPanel_SetXRange(panel, st().zoom[0][0], st().zoom[0][1]);
  set_zoom_depth(0);
  EvaluationPanel_Refresh(panel);
  return 0;
}

int Auswert_PanGraph(int panel, int, int event, void *, int, int) {
  if (!is_click(event)) return 0;
  Registered_FileTypeHandle(panel);
  st().dragging = 0;
  if (st().panOn)
    EvaluationPanel_PanOff(panel);
  else
    pan_on(panel);
  return 0;
}

int AuswertTabLinks(int panel, int, int event, void *, int, int) {
  if (!is_click(event)) return 0;
  Registered_FileTypeHandle(panel);
  step(panel, -1);
  return 0;
}

int AuswertTabRechts(int panel, int, int event, void *, int, int) {
  if (!is_click(event)) return 0;
  Registered_FileTypeHandle(panel);
  step(panel, +1);
  return 0;
}

// Switches between the whole view and the marked span. In a view of 0 to 100 with cursors at 20
// and 60, the first press remembers them and shows 0 to 100, the second brings back 20 and 60, and
// the third shows the whole view again.
int AuswertTimeMax(int panel, int, int event, void *, int, int) {
  if (!is_click(event)) return 0;
  Registered_FileTypeHandle(panel);
  EvaluationPanelState &s = st();
  double xmin = 0, xmax = 0, b = 0, e = 0;
  x_range(panel, &xmin, &xmax);
  Get_Panel_Cursor_Pos(&b, &e, panel, kAuswertGraph);
  // State -1 means that no span has been remembered yet.
  if (s.timeMaxState == -1) s.remembered[0] = s.remembered[1] = 0.0;
  s.timeMaxState = s.timeMaxState == 0 ? 1 : 0;
  // A cursor inside the view at a new position was moved by hand: it is remembered, and state 0
  // makes this press show the whole view. A cursor on the edge is not remembered, since the whole
  // view itself puts it there.
  if (xmin < b && b != s.remembered[0]) {
    s.remembered[0] = b;
    s.timeMaxState = 0;
  }
  if (e < xmax && e != s.remembered[1]) {
    s.remembered[1] = e;
    s.timeMaxState = 0;
  }
  if (s.timeMaxState == 1) {
    // A span never marked (0 to 0), or marked before a zoom, is not shown:
    // that cursor stays on the whole view.
    SetCursorWithinXRange(panel, kAuswertGraph, 1, s.remembered[0], s.cursorHeight);
    SetCursorWithinXRange(panel, kAuswertGraph, 2, s.remembered[1], s.cursorHeight);
  } else
    set_cursors(panel, xmin, xmax, s.cursorHeight);
  EvaluationPanel_Refresh(panel);
  return 0;
}

// Works on texts and numbers alone and touches no panel. On -1, for an unknown preset or an
// unreadable begin text, the output texts stay as they were.
int EvaluationPanel_PresetSpan(int preset, const char *beginText, double xmin, double xmax, char *begin, char *end,
                               int size) {
  struct Preset {
    double grid, length;
  };
  // In seconds: ten minutes on a minute grid, an hour on a ten-minute grid, a day on an hour grid
  // and a week on a day grid.
  static const Preset kPresets[] = {{60, 600}, {600, 3600}, {3600, 86400}, {86400, 604800}};
  if (preset < 0 || preset > 3) return -1;
  struct tm t {};
  if (std::sscanf(beginText, "%d.%d.%d %d:%d:%d", &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    return -1;
  t.tm_mon -= 1;
  t.tm_year -= 1900;
  t.tm_sec = 0;
  // The begin is cut to the full minute for preset 0, to the full hour for preset 1 and to
  // midnight for presets 2 and 3; grid steps then lead on from there.
  if (preset >= 1) t.tm_min = 0;
  if (preset >= 2) t.tm_hour = 0;
  cvi_time_t converted = utc_mktime(&t);
  double from = converted;  // unsigned: times before 1900 keep their unsigned value
  const Preset &p = kPresets[preset];
  while (from < xmin) from += p.grid;
  double to = from + p.length;
  // Steps back until the end fits: in a view of 0 to 930, preset 0 starting at 480 would end at
  // 1080, and three steps give 300 to 900.
  while (to > xmax) {
    from -= p.grid;
    to -= p.grid;
  }
  // A view shorter than the preset's length is taken whole.
  if (to - from > xmax - xmin) {
    from = xmin;
    to = xmax;
  }
  utc_text(from, begin, size);
  utc_text(to, end, size);
  return 0;
}

int aw_sett_diff(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  Registered_FileTypeHandle(panel);
  int preset = 0;
  GetCtrlVal(panel, kAuswertPreset, &preset);
  char text[64] = "", begin[64] = "", end[64] = "";
  GetCtrlVal(panel, kAuswertBegin, text);
  double xmin = 0, xmax = 0;
  x_range(panel, &xmin, &xmax);
  if (EvaluationPanel_PresetSpan(preset, text, xmin, xmax, begin, end, sizeof begin) == 0)
    set_cursor_from_timestring(panel, control, begin, end);
  return 0;
}

// A span of length 0 is accepted; an unreadable text or an end before the begin gives -1.
int set_cursor_from_timestring(int panel, int, const char *begin, const char *end) {
  double b = 0, e = 0, from = 0, to = 0;
  Get_Panel_Cursor_Pos(&b, &e, panel, kAuswertGraph);
  if (!parse_time(begin, &from) || !parse_time(end, &to) || to < from) {
    // Puts the times of the unmoved cursors back into the fields, replacing the rejected input.
    show_span(panel, b, e);
    return -1;
  }
  double xmin = 0, xmax = 0;
  x_range(panel, &xmin, &xmax);
  // A preset span may start before the view by part of a grid step: in a view of 30 to 640, preset
  // 0 gives 0 to 600, which is cut here to 30 to 600.
  if (from < xmin) from = xmin;
  if (to > xmax) to = xmax;
  SetGraphCursor(panel, kAuswertGraph, 2, to, 1.0);
  SetGraphCursor(panel, kAuswertGraph, 1, from, 1.0);
  EvaluationPanel_Refresh(panel);
  return 0;
}

int taw_conv_time(int panel, int control, int event, void *, int eventData1, int) {
  char begin[64] = "", end[64] = "";
  if (event == EVENT_KEYPRESS && eventData1 == kEnterKey) {
    GetCtrlVal(panel, kAuswertBegin, begin);
    GetCtrlVal(panel, kAuswertEnd, end);
    set_cursor_from_timestring(panel, control, begin, end);
    int other = control == kAuswertBegin ? kAuswertEnd : kAuswertBegin;
    SetActiveCtrl(panel, other);
    char text[64] = "";
    GetCtrlVal(panel, other, text);
    // Places the caret behind the last character with nothing selected, so that typing does not
    // replace the time.
    SetCtrlAttribute(panel, other, ATTR_TEXT_SELECTION_START, static_cast<int>(std::strlen(text)));
    SetCtrlAttribute(panel, other, ATTR_TEXT_SELECTION_LENGTH, 0);
    return 1;  // the Enter key is used up
  }
  if (event == EVENT_LOST_FOCUS) {
    GetCtrlVal(panel, kAuswertBegin, begin);
    GetCtrlVal(panel, kAuswertEnd, end);
    set_cursor_from_timestring(panel, control, begin, end);
  }
  return 0;
}

int EvaluationPanel_Key(int panel, int key) {
  switch (key) {
    // The step handlers react only to clicks, so the key is passed on as a left click.
    case VAL_LEFT_ARROW_VKEY: AuswertTabLinks(panel, kAuswertStepBack, EVENT_LEFT_CLICK, nullptr, 0, 0); return 0;
    case VAL_RIGHT_ARROW_VKEY: AuswertTabRechts(panel, kAuswertStepForward, EVENT_LEFT_CLICK, nullptr, 0, 0); return 0;
    case VAL_UP_ARROW_VKEY:
    case VAL_DOWN_ARROW_VKEY: return 1;
    default: return 0;
  }
}

void EvaluationPanel_Resize(int panel) {
  EvaluationPanelState &s = st();
  int height = 0, width = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  // A first height of 0 marks the first call, whose panel size becomes the fixed height and the
  // smallest width.
  if (s.firstHeight == 0) {
    s.firstHeight = height;
    s.firstWidth = width;
    int mode = 0;
    double ymin = 0, ymax = 0;
    GetAxisScalingMode(panel, kAuswertGraph, VAL_LEFT_YAXIS, &mode, &ymin, &ymax);
    s.cursorHeight = 0.5 * (ymax - ymin);
  }
  // With a first width of 900, a panel pulled to 700 goes back to 900, while 1200 is kept. The
  // height returns to its first value either way.
  if (width < s.firstWidth) width = s.firstWidth;
  SetPanelSize(panel, s.firstHeight, width);
  int left = 0;
  GetCtrlAttribute(panel, kAuswertGraph, ATTR_LEFT, &left);
  // Leaves 10 pixels free at the right of the graph.
  SetCtrlAttribute(panel, kAuswertGraph, ATTR_WIDTH, width - left - 10);
  double b = 0, e = 0;
  Get_Panel_Cursor_Pos(&b, &e, panel, kAuswertGraph);
  set_cursors(panel, b, e, s.cursorHeight);
  int closeWidth = 0;
  GetCtrlAttribute(panel, kAuswertClose, ATTR_WIDTH, &closeWidth);
  SetCtrlAttribute(panel, kAuswertClose, ATTR_LEFT, width - closeWidth);
}

void EvaluationPanel_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_PANEL_CALLBACK(data_panel),       CVI_CTRL_CALLBACK(FileTypeActive),   CVI_CTRL_CALLBACK(PosCursor),
      CVI_CTRL_CALLBACK(zoom_in),           CVI_CTRL_CALLBACK(zoom_out),         CVI_CTRL_CALLBACK(view_all),
      CVI_CTRL_CALLBACK(Auswert_PanGraph),  CVI_CTRL_CALLBACK(AuswertTabLinks),  CVI_CTRL_CALLBACK(AuswertTabRechts),
      CVI_CTRL_CALLBACK(AuswertTimeMax),    CVI_CTRL_CALLBACK(aw_sett_diff),     CVI_CTRL_CALLBACK(taw_conv_time),
      CVI_CTRL_CALLBACK(komprimdata),       CVI_CTRL_CALLBACK(Erasedata),        CVI_CTRL_CALLBACK(Auswert_Pan_Close),
      CVI_CTRL_CALLBACK(ChooseEvaluationSet),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

void EvaluationPanel_ResetForTests(void) {
  EvaluationPanelState &s = st();
  s.firstHeight = s.firstWidth = 0;
  s.cursorHeight = 0.0;
  s.panOn = s.dragging = 0;
  // Makes the next AuswertTimeMax start with an empty remembered span.
  s.timeMaxState = -1;
  s.remembered[0] = s.remembered[1] = 0.0;
  FileTypeChoice_ResetForTests();
}
