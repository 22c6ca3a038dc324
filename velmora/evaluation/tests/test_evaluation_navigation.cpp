// Navigation of the evaluation panel's time graph as tables of cases: the
// zoom stack, stepping, presets against Python's calendar, typed times, the
// pan drag with its clamp, the arrow keys and the resize rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/evaluation_panel_state.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation_panel_fixture.h"

namespace {

// Seconds since 1900 of UTC time texts, from Python's calendar.timegm.
std::vector<double> utc_seconds(const std::vector<std::string> &texts) {
  // The texts hold a space between date and time, so each is put in single quotes to reach the
  // script as one argument; a text must not contain a single quote itself.
  std::string command = std::string("python3 ") + EVALUATION_TEST_DIR + "/utc_seconds.py";
  for (const std::string &t : texts) command += " '" + t + "'";
  FILE *p = popen(command.c_str(), "r");
  std::vector<double> values;
  // A failed start gives an empty vector. Callers assert the number of values before they index,
  // so a script that could not run fails there and not by reading past the end.
  if (!p) return values;
  char line[64];
  while (std::fgets(line, sizeof line, p)) values.push_back(std::stod(line));
  pclose(p);
  return values;
}

// Opens the panel with two file types before each test. The helpers set and read the graph, its
// cursors and the text controls through the control library, so the tests compare what the panel
// really holds after a callback.
class NavigationTest : public EvaluationPanelTest {
 protected:
  void SetUp() override {
    EvaluationPanelTest::SetUp();
    useTags({"TSH", "MW"});
    openPanel();
  }
  // A view and whole span of [lo, hi] with the cursors at b and e.
  void view(double lo, double hi, double b, double e) {
    EvaluationPanelState &s = EvaluationPanel_State();
    // Every level of the stack gets the same range, so nothing stored by an earlier case can come
    // back through a zoom out.
    for (auto &entry : s.zoom) entry[0] = lo, entry[1] = hi;
    FileTypeChooser_Current()->zoomDepth = 0;
    // The range is set before the cursors so that their positions already lie inside the axis.
    SetAxisScalingMode(panel_, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, lo, hi);
    SetGraphCursor(panel_, kAuswertGraph, 1, b, 50.0);
    SetGraphCursor(panel_, kAuswertGraph, 2, e, 50.0);
  }
  void range(double *lo, double *hi) {
    int mode = 0;
    GetAxisScalingMode(panel_, kAuswertGraph, VAL_XAXIS, &mode, lo, hi);
  }
  void cursors(double *b, double *e) {
    double y = 0;
    GetGraphCursor(panel_, kAuswertGraph, 1, b, &y);
    GetGraphCursor(panel_, kAuswertGraph, 2, e, &y);
  }
  std::string text(int control) {
    char t[128] = "";
    GetCtrlVal(panel_, control, t);
    return t;
  }
  int depth() { return FileTypeChooser_Current()->zoomDepth; }
};

TEST_F(NavigationTest, TheZoomStackWrapsAndRemembersItsRanges) {
  view(0, 1000, 400, 600);
  std::vector<int> depths;
  // Only the first zoom narrows the view, from 0-1000 to 380-620. The span of 200 is then 83 % of
  // the 240 shown, above the 80 % limit, so the other nine change just the depth.
  for (int i = 0; i < 10; i++) {
    zoom_in(panel_, kAuswertZoomIn, EVENT_COMMIT, nullptr, 0, 0);
    depths.push_back(depth());
  }
  // After 9 the depth goes on at 1, not at 0; depth 0 is what the whole view has.
  EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 1}));
  double lo = 0, hi = 0, b = 0, e = 0;
  cursors(&b, &e);
  EXPECT_EQ(b, 400);  // the cursors stay where they were
  EXPECT_EQ(e, 600);
  // The first zoom stored the whole view at depth 1 and showed the span
  // with a tenth of it on either side; at depth 1 now, zoom out restores
  // what depth 1 holds and wraps to 9.
  double stored[2] = {EvaluationPanel_State().zoom[1][0], EvaluationPanel_State().zoom[1][1]};
  zoom_out(panel_, kAuswertZoomOut, EVENT_COMMIT, nullptr, 0, 0);
  range(&lo, &hi);
  EXPECT_EQ(lo, stored[0]);
  EXPECT_EQ(hi, stored[1]);
  EXPECT_EQ(depth(), 9);

  view(0, 1000, 50, 950);  // wider than 80 % of the view: only the depth moves
  zoom_in(panel_, kAuswertZoomIn, EVENT_COMMIT, nullptr, 0, 0);
  range(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1000);
  EXPECT_EQ(depth(), 1);
  // The span is 200 long, a tenth of it is 20, so the view becomes 400 - 20 to 600 + 20.
  view(0, 1000, 400, 600);
  zoom_in(panel_, kAuswertZoomIn, EVENT_COMMIT, nullptr, 0, 0);
  range(&lo, &hi);
  EXPECT_NEAR(lo, 380, 1e-9);
  EXPECT_NEAR(hi, 620, 1e-9);
  view_all(panel_, kAuswertViewAll, EVENT_COMMIT, nullptr, 0, 0);
  range(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1000);
  EXPECT_EQ(depth(), 0);
}

TEST_F(NavigationTest, SteppingMovesTheSpanByItsLengthWithinTheWholeSpan) {
  // Direction is -1 for back and +1 for forward; the members ending in 2 are the cursors and the
  // view expected after the step.
  struct Case {
    double lo, hi, b, e;
    int direction;
    double b2, e2, lo2, hi2;
  };
  // The step is the span's own length: 400-600 goes forward to 600-800. From 100-300 a step back
  // would begin at -100, and from 700-900 a step forward would end at 1100; both are refused as a
  // whole and not shortened to the edge.
  const Case cases[] = {
      {0, 1000, 100, 300, -1, 100, 300, 0, 1000},   // the view cannot move before the whole span
      {0, 1000, 400, 600, +1, 600, 800, 0, 1000},
      {0, 1000, 700, 900, +1, 700, 900, 0, 1000},   // nor after it
      {0, 1000, 400, 600, -1, 200, 400, 0, 1000},
  };
  for (const Case &c : cases) {
    view(c.lo, c.hi, c.b, c.e);
    if (c.direction < 0)
      AuswertTabLinks(panel_, kAuswertStepBack, EVENT_LEFT_CLICK, nullptr, 0, 0);
    else
      AuswertTabRechts(panel_, kAuswertStepForward, EVENT_LEFT_CLICK, nullptr, 0, 0);
    double b = 0, e = 0, lo = 0, hi = 0;
    cursors(&b, &e);
    range(&lo, &hi);
    EXPECT_EQ(b, c.b2) << c.b << " " << c.direction;
    EXPECT_EQ(e, c.e2);
    EXPECT_EQ(lo, c.lo2);
    EXPECT_EQ(hi, c.hi2);
  }
  // A narrower view moves with the span when the whole span allows it.
  view(0, 1000, 100, 300);
  // Only the axis is narrowed here. The whole span set by view() stays 0-1000, which leaves the
  // view room to move.
  SetAxisScalingMode(panel_, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, 500.0, 800.0);
  SetGraphCursor(panel_, kAuswertGraph, 1, 600.0, 50.0);
  SetGraphCursor(panel_, kAuswertGraph, 2, 700.0, 50.0);
  data_panel(panel_, EVENT_KEYPRESS, nullptr, VAL_RIGHT_ARROW_VKEY, 0);
  double b = 0, e = 0, lo = 0, hi = 0;
  cursors(&b, &e);
  range(&lo, &hi);
  EXPECT_EQ(b, 700);
  EXPECT_EQ(e, 800);
  EXPECT_EQ(lo, 500);  // 800 still lies inside the view
  // The span moves to 800-900, 100 past the view's end, so the view shifts by just that 100 and
  // keeps its width of 300.
  data_panel(panel_, EVENT_KEYPRESS, nullptr, VAL_RIGHT_ARROW_VKEY, 0);
  cursors(&b, &e);
  range(&lo, &hi);
  EXPECT_EQ(b, 800);
  EXPECT_EQ(e, 900);
  EXPECT_EQ(lo, 600);
  EXPECT_EQ(hi, 900);
  EXPECT_EQ(data_panel(panel_, EVENT_KEYPRESS, nullptr, VAL_UP_ARROW_VKEY, 0), 1);  // swallowed
  EXPECT_EQ(data_panel(panel_, EVENT_KEYPRESS, nullptr, VAL_DOWN_ARROW_VKEY, 0), 1);
  // Other keys must return 0, or the panel would swallow them too.
  EXPECT_EQ(data_panel(panel_, EVENT_KEYPRESS, nullptr, 'a', 0), 0);
}

TEST_F(NavigationTest, PresetsAlignToTheGridInUtc) {
  std::vector<double> t = utc_seconds({"15.3.2006 0:0:0", "20.3.2006 0:0:0", "15.3.2006 13:0:0", "15.3.2006 14:0:0",
                                       "16.3.2006 0:0:0", "15.3.2006 13:20:0", "15.3.2006 13:30:0"});
  ASSERT_EQ(t.size(), 7u);
  struct Case {
    int preset;
    double b, e;
  };
  // With 13:27:05 typed, preset 0 begins at the full minute, 13:20 plus 420 s = 13:27:00, and ends
  // ten minutes later, 13:20 plus 1020 s = 13:37:00. Preset 1 gives the hour from 13 to 14, preset
  // 2 the day, and preset 3 here the whole view.
  const Case cases[] = {{0, t[5] + 420, t[5] + 1020}, {1, t[2], t[3]}, {2, t[0], t[4]}, {3, t[0], t[1]}};
  for (const Case &c : cases) {
    // The cursors start where no preset puts them, so a callback that did nothing would fail.
    view(t[0], t[1], t[0] + 100, t[0] + 200);
    SetCtrlVal(panel_, kAuswertBegin, "15.3.2006 13:27:05");
    SetCtrlVal(panel_, kAuswertPreset, c.preset);
    aw_sett_diff(panel_, kAuswertPreset, EVENT_COMMIT, nullptr, 0, 0);
    double b = 0, e = 0;
    cursors(&b, &e);
    EXPECT_EQ(b, c.b) << c.preset;
    EXPECT_EQ(e, c.e) << c.preset;
  }
  char begin[64], end[64];
  // The same rule without the panel: the span comes back as texts, whose numbers carry no leading
  // zeros.
  ASSERT_EQ(EvaluationPanel_PresetSpan(1, "15.3.2006 13:27:05", t[0], t[1], begin, end, sizeof begin), 0);
  EXPECT_STREQ(begin, "15.3.2006 13:0:0");
  EXPECT_STREQ(end, "15.3.2006 14:0:0");
  EXPECT_EQ(EvaluationPanel_PresetSpan(1, "no time", t[0], t[1], begin, end, sizeof begin), -1);
}

TEST_F(NavigationTest, TypedTimesApplyOnEnterAndLostFocusAndRejectedOnesRestore) {
  std::vector<double> t = utc_seconds({"15.3.2006 0:0:0", "20.3.2006 0:0:0", "16.3.2006 10:0:0", "17.3.2006 11:0:0"});
  ASSERT_EQ(t.size(), 4u);
  view(t[0], t[1], t[0] + 3600, t[0] + 7200);
  // Writes the cursors' times into the two text controls, which gives the rejected input below a
  // known text to restore.
  PosCursor(panel_, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, -1, 0);
  std::string begin = text(kAuswertBegin), end = text(kAuswertEnd);
  // Begin lies after end, so the call is refused and both texts go back to the cursors' times.
  EXPECT_EQ(set_cursor_from_timestring(panel_, kAuswertBegin, "17.3.2006 11:0:0", "16.3.2006 10:0:0"), -1);
  EXPECT_EQ(text(kAuswertBegin), begin);
  EXPECT_EQ(text(kAuswertEnd), end);
  // A day that does not exist is refused and not carried over into March.
  EXPECT_EQ(set_cursor_from_timestring(panel_, kAuswertBegin, "31.2.2006 11:0:0", "16.3.2006 10:0:0"), -1);
  // Setting a control from code raises no event, so the callback is called by hand afterwards.
  SetCtrlVal(panel_, kAuswertBegin, "16.3.2006 10:0:0");
  SetCtrlVal(panel_, kAuswertEnd, "17.3.2006 11:0:0");
  EXPECT_EQ(taw_conv_time(panel_, kAuswertBegin, EVENT_KEYPRESS, nullptr, VAL_ENTER_VKEY, 0), 1);  // consumed
  double b = 0, e = 0;
  cursors(&b, &e);
  EXPECT_EQ(b, t[2]);
  EXPECT_EQ(e, t[3]);
  EXPECT_EQ(GetActiveCtrl(panel_), kAuswertEnd);
  SetCtrlVal(panel_, kAuswertEnd, "25.3.2006 0:0:0");  // clamped to the view
  taw_conv_time(panel_, kAuswertEnd, EVENT_LOST_FOCUS, nullptr, 0, 0);
  cursors(&b, &e);
  EXPECT_EQ(e, t[1]);
}

TEST_F(NavigationTest, DraggingMovesViewAndCursorsButNeverBeforeTheWholeSpan) {
  view(0, 2000, 800, 1000);
  SetAxisScalingMode(panel_, kAuswertGraph, VAL_XAXIS, VAL_MANUAL, 500.0, 1500.0);
  int left = attr(panel_, kAuswertGraph, ATTR_LEFT), top = attr(panel_, kAuswertGraph, ATTR_TOP);
  int width = attr(panel_, kAuswertGraph, ATTR_WIDTH);
  Auswert_PanGraph(panel_, kAuswertPan, EVENT_LEFT_CLICK, nullptr, 0, 0);
  ASSERT_EQ(EvaluationPanel_State().panOn, 1);
  // The click below passes no coordinates, so the pointer has to be at the start of the drag
  // before it.
  cvi_input_mouse_move(panel_, top + 20, left + 10);
  PosCursor(panel_, kAuswertGraph, EVENT_LEFT_CLICK, nullptr, 0, 0);
  cvi_input_mouse_move(panel_, top + 20, left + 10 + width / 2);
  cvi_test_run_until_idle();
  double lo = 0, hi = 0, b = 0, e = 0;
  range(&lo, &hi);
  cursors(&b, &e);
  // The view is 1000 wide, so a drag by half the graph's width moves it 500 to the left. The
  // integer division is repeated here because an odd width gives slightly less: at 601 pixels, 300
  // pixels move it by about 499.2.
  EXPECT_NEAR(lo, 500 - 500.0 * (width / 2) * 2 / width, 1e-6);
  EXPECT_NEAR(b - 800, lo - 500, 1e-6);
  EXPECT_NEAR(e - 1000, lo - 500, 1e-6);
  cvi_input_mouse_move(panel_, top + 20, left + 10 + width);  // another half: clamped at 0
  cvi_test_run_until_idle();
  range(&lo, &hi);
  cursors(&b, &e);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1000);
  // The cursors stop with the view: both have moved by 500 in all, from 800 and 1000.
  EXPECT_NEAR(b, 300, 1e-6);
  EXPECT_NEAR(e, 500, 1e-6);
  // Losing the focus after a drag switches the tool off.
  PosCursor(panel_, kAuswertGraph, EVENT_LOST_FOCUS, nullptr, 0, 0);
  EXPECT_EQ(EvaluationPanel_State().panOn, 0);
}

TEST_F(NavigationTest, ThePanelKeepsItsFirstHeightAndNeverGetsNarrower) {
  int height = 0, width = 0;
  GetPanelAttribute(panel_, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel_, ATTR_WIDTH, &width);
  data_panel(panel_, EVENT_PANEL_SIZE, nullptr, 0, 0);
  struct Case {
    int height, width, expectedWidth;
  };
  // A larger panel keeps its new width but gets its height back. The second case goes below the
  // opening width and returns to that, not to the wider size of the case before.
  const Case cases[] = {{height + 50, width + 100, width + 100}, {height - 20, width - 200, width}};
  for (const Case &c : cases) {
    SetPanelSize(panel_, c.height, c.width);
    data_panel(panel_, EVENT_PANEL_SIZE, nullptr, 0, 0);
    int h = 0, w = 0;
    GetPanelAttribute(panel_, ATTR_HEIGHT, &h);
    GetPanelAttribute(panel_, ATTR_WIDTH, &w);
    EXPECT_EQ(h, height);
    EXPECT_EQ(w, c.expectedWidth);
    // The graph follows the width and ends 10 pixels before the panel's right edge, while the
    // close button ends exactly on it.
    EXPECT_EQ(attr(panel_, kAuswertGraph, ATTR_WIDTH), w - attr(panel_, kAuswertGraph, ATTR_LEFT) - 10);
    EXPECT_EQ(attr(panel_, kAuswertClose, ATTR_LEFT) + attr(panel_, kAuswertClose, ATTR_WIDTH), w);
  }
}

TEST_F(NavigationTest, TimeMaxWidensToTheViewAndRestoresTheSpan) {
  view(0, 1000, 200, 400);
  AuswertTimeMax(panel_, kAuswertTimeMax, EVENT_LEFT_CLICK, nullptr, 0, 0);
  double b = 0, e = 0;
  cursors(&b, &e);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(e, 1000);
  // The second click is the way back: it needs the span the first one remembered before it widened
  // the cursors.
  AuswertTimeMax(panel_, kAuswertTimeMax, EVENT_LEFT_CLICK, nullptr, 0, 0);
  cursors(&b, &e);
  EXPECT_EQ(b, 200);
  EXPECT_EQ(e, 400);
}

}  // namespace
