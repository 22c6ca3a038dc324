// Events: dispatch order and swallowing, keys, re-entrant pumping, timers on
// the virtual clock, extended mouse events, modal popups, menus and the loop.
#include <cstring>
#include <fstream>

#include "cvi_model.h"
#include "cvi_test_fixture.h"
#include "cvi_toolbox.h"
#include "temp_dir.h"

// Simulates user input on panels and checks which callbacks run, in what order and with what
// arguments. A typical test loads a panel, installs callbacks, queues input with the cvi_input_
// functions and then pumps. A queued event runs nothing until the test driver, RunUserInterface or
// a nested ProcessSystemEvents takes it. Results land in two logs: g_seen, which the fixture's
// callbacks fill, and g_order, which the callbacks here fill and which keeps its content until a
// test clears it. Time is virtual apart from one test that switches to the real clock. The
// constants are ids of controls on the panel from loadEvery.
enum { EVENTS_OK = 2, EVENTS_NAME = 3, EVENTS_LEVEL = 4, EVENTS_COUNT = 5, EVENTS_RING = 9, EVENTS_TEXT = 12, EVENTS_TIMER = 14 };

// Only the address matters: it goes in as the callback data and has to come back as the same
// pointer.
static int g_record;

TEST_F(UiTest, CommitRunsTheCallbackWithAllSixArguments) {
  int p = loadEvery();
  SetCtrlAttribute(p, EVENTS_OK, ATTR_CALLBACK_DATA, &g_record);
  // The two numbers differ from each other so that swapped event data would fail the checks below.
  ASSERT_EQ(cvi_input_post(p, EVENTS_OK, EVENT_COMMIT, 11, 22), 0);
  EXPECT_TRUE(g_seen.empty());  // nothing runs before the pump
  EXPECT_EQ(cvi_test_run_until_idle(), 1);
  ASSERT_EQ(g_seen.size(), 1u);
  const Seen &s = g_seen[0];
  EXPECT_EQ(s.who, "OkCb");
  EXPECT_EQ(s.panel, p);
  EXPECT_EQ(s.control, EVENTS_OK);
  EXPECT_EQ(s.event, EVENT_COMMIT);
  EXPECT_EQ(s.data, &g_record);
  EXPECT_EQ(s.d1, 11);
  EXPECT_EQ(s.d2, 22);
}

// Trace of callback runs as "name:event", with the control id in between for the main callback.
// Being static it outlives a test, so clear it before comparing.
static std::vector<std::string> g_order;
// The result MainCb gives back; a test sets it to 1 to make the main callback swallow events.
static int g_mainResult;
// Logs the control as well as the event, because it hears of events on controls and on panels
// alike. A panel event comes with control 0.
static int MainCb(int, int control, int event, void *, int, int) {
  g_order.push_back("main:" + std::to_string(control) + ":" + std::to_string(event));
  return g_mainResult;
}
// Returns 0 so that the event goes on to the control's own callback after it.
static int ChainedCb(int, int, int event, void *, int, int) {
  g_order.push_back("chained:" + std::to_string(event));
  return 0;
}
static int OwnCb(int, int, int event, void *, int, int) {
  g_order.push_back("own:" + std::to_string(event));
  return 0;
}

// Runs the same input three times: with a main callback that lets events pass, with one that
// swallows them, and with the main callback disabled.
TEST_F(UiTest, MainCallbackFirstAndAnyNonZeroResultSwallows) {
  int p = loadEvery();
  g_order.clear();
  g_mainResult = 0;
  InstallMainCallback(MainCb, nullptr, 1);
  InstallCtrlCallback(p, EVENTS_OK, OwnCb, nullptr);
  ChainCtrlCallback(p, EVENTS_OK, ChainedCb, nullptr, "data");
  cvi_input_commit(p, EVENTS_OK);
  cvi_input_close(p);
  cvi_test_run_until_idle();
  // "main:2:1" is EVENT_COMMIT (1) on EVENTS_OK (2). The chained callback comes before the
  // control's own although it was installed later. "main:0:11" is EVENT_CLOSE on the panel, which
  // then reaches the panel's callback in g_seen.
  std::vector<std::string> expected = {"main:2:1", "chained:1", "own:1", "main:0:11"};
  EXPECT_EQ(g_order, expected);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().who, "EveryPanelCb");
  EXPECT_EQ(g_seen.back().event, EVENT_CLOSE);

  g_order.clear();
  g_seen.clear();
  g_mainResult = 1;  // the main callback swallows: nothing else hears of it
  cvi_input_commit(p, EVENTS_OK);
  cvi_input_close(p);
  cvi_test_run_until_idle();
  expected = {"main:2:1", "main:0:11"};
  EXPECT_EQ(g_order, expected);
  EXPECT_TRUE(g_seen.empty());

  // g_mainResult is still 1 here, so a main callback that ran in spite of the 0 would swallow the
  // commit and the two lines expected below would be absent.
  InstallMainCallback(MainCb, nullptr, 0);  // disabled
  g_order.clear();
  cvi_input_commit(p, EVENTS_OK);
  cvi_test_run_until_idle();
  expected = {"chained:1", "own:1"};
  EXPECT_EQ(g_order, expected);
}

// Key filter of a text field: Enter becomes a Tab keystroke, Alt
// combinations are refused, other keys pass.
static int EnterToTabFilter(int, int, int event, void *, int key, int) {
  if (event != EVENT_KEYPRESS) return 0;
  if (key == VAL_ENTER_VKEY) {
    // The Tab is put in the queue and the Enter is swallowed by the result 1. With a result of 0
    // the Enter would go on to the field as well as the Tab.
    FakeKeystroke(VAL_TAB_VKEY);
    return 1;
  }
  // The modifier is a bit within the key code, so the test catches it together with whatever key
  // it is combined with.
  if (key & VAL_UNDERLINE_MODIFIER) return 1;
  return 0;
}

TEST_F(UiTest, KeyFilterTurnsEnterIntoTabAndSwallowsAlt) {
  int p = loadEvery();
  DisplayPanel(p);
  InstallCtrlCallback(p, EVENTS_NAME, EnterToTabFilter, nullptr);
  // cvi_input_type and cvi_input_key name just the panel; the keys go to its active control, so
  // the focus has to be set before typing.
  SetActiveCtrl(p, EVENTS_NAME);
  SetCtrlVal(p, EVENTS_NAME, "");
  cvi_input_type(p, "ab");
  cvi_input_key(p, VAL_UNDERLINE_MODIFIER | 'x');
  cvi_test_run_until_idle();
  char text[16];
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(GetActiveCtrl(p), EVENTS_NAME);
  cvi_input_key(p, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  // The Tab moved the focus on to the next operable control in tab order.
  EXPECT_EQ(GetActiveCtrl(p), EVENTS_LEVEL);
  bool committed = false;
  for (const auto &s : g_seen)
    if (s.control == EVENTS_NAME && s.event == EVENT_COMMIT) committed = true;
  EXPECT_FALSE(committed);  // the swallowed Enter never committed the field
  bool gotFocus = false;
  for (const auto &s : g_seen)
    if (s.control == EVENTS_LEVEL && s.event == EVENT_GOT_FOCUS) gotFocus = true;
  EXPECT_TRUE(gotFocus);
}

// Replaces printable characters by a star before the control sees them. Codes with bits above the
// low byte, such as those with a modifier, and codes below 0x20 stay as they are. The new key is
// written through the pointer that belongs to the event's slot, and the result 0 lets the altered
// key go on to the control.
static int MaskFilter(int, int, int event, void *, int key, int keySlot) {
  if (event == EVENT_KEYPRESS && (key & ~0xFF) == 0 && key >= 0x20) {
    int *k = GetKeyPressEventPointer(keySlot);
    if (k) *k = '*';
  }
  return 0;
}

TEST_F(UiTest, KeyReplacedBeforeItReachesTheControl) {
  int p = loadEvery();
  DisplayPanel(p);
  // The name given here is the handle by which UnchainCtrlCallback finds the callback again, so
  // both strings must match.
  ChainCtrlCallback(p, EVENTS_NAME, MaskFilter, nullptr, "Password Control");
  SetActiveCtrl(p, EVENTS_NAME);
  SetCtrlVal(p, EVENTS_NAME, "");
  cvi_input_type(p, "geheim");
  cvi_test_run_until_idle();
  char text[16];
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "******");  // the maximum entry length 8 is not reached
  // The field holds six of its eight characters: x and y still fit, z is refused, and that one
  // refusal is the single beep counted below.
  cvi_input_type(p, "xyz");
  cvi_test_run_until_idle();
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "********");
  EXPECT_EQ(cvi_test_beeps(), 1);
  EXPECT_EQ(GetKeyPressEventPointer(1), nullptr);  // only valid during the event
  UnchainCtrlCallback(p, EVENTS_NAME, "Password Control");
  // With the filter unchained, Backspace takes one of the eight stars away and the "a" arrives as
  // typed, which leaves seven stars and an "a".
  cvi_input_key(p, VAL_BACKSPACE_VKEY);
  cvi_input_type(p, "a");
  cvi_test_run_until_idle();
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "*******a");
}

// Escape commits the OK button without the test giving that button the focus first. The second
// half sends an arrow key to the ring, which does need the focus.
TEST_F(UiTest, ShortcutKeyAndEnterCommit) {
  int p = loadEvery();
  DisplayPanel(p);
  cvi_input_key(p, VAL_ESC_VKEY);  // the OK button carries Escape as its shortcut
  cvi_test_run_until_idle();
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.back().who, "OkCb");
  EXPECT_EQ(g_seen.back().event, EVENT_COMMIT);
  g_seen.clear();
  SetActiveCtrl(p, EVENTS_RING);
  cvi_input_key(p, VAL_DOWN_ARROW_VKEY);
  cvi_test_run_until_idle();
  int baud = 0;
  GetCtrlVal(p, EVENTS_RING, &baud);
  // GetCtrlVal gives the value of the chosen item, not its index. 38400 is also what the list test
  // further down reads after picking index 2.
  EXPECT_EQ(baud, 38400);
}

// Nesting depth of PumpingCb at this moment, the greatest depth reached, and the number of commits
// handled without pumping. The test sets all three to zero.
static int g_depth, g_maxDepth, g_pumped;
// On the OK button it queues a commit for the name field and pumps from inside the callback; on
// the name field it just counts. Other events are ignored so that they can't change the depth
// figures.
static int PumpingCb(int panel, int control, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_depth++;
  g_maxDepth = std::max(g_maxDepth, g_depth);
  if (control == EVENTS_OK) {
    cvi_input_commit(panel, EVENTS_NAME);  // queued behind us, runs inside our pump
    ProcessSystemEvents();
  } else {
    g_pumped++;
  }
  g_depth--;
  return 0;
}

// Two OK commits are queued. The outer pump runs the first at depth 1, which queues a name commit
// behind the second OK and pumps. The second OK runs at depth 2, queues another name commit and
// pumps, and both name commits then run at depth 3. The outer pump itself has thus taken one
// event, and the queue ends empty.
TEST_F(UiTest, CallbackThatPumpsEventsReentersCorrectly) {
  int p = loadEvery();
  InstallCtrlCallback(p, EVENTS_OK, PumpingCb, nullptr);
  InstallCtrlCallback(p, EVENTS_NAME, PumpingCb, nullptr);
  g_depth = g_maxDepth = g_pumped = 0;
  cvi_input_commit(p, EVENTS_OK);
  cvi_input_commit(p, EVENTS_OK);
  EXPECT_EQ(cvi_test_run_until_idle(), 1);  // everything else ran inside the nested pumps
  EXPECT_EQ(g_pumped, 2);
  EXPECT_EQ(g_maxDepth, 3);
  EXPECT_EQ(cvi_test_queue_length(), 0);
}

// Destroys the panel from within its own event, while a further event for that panel may still be
// queued.
static int DiscardingCb(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) DiscardPanel(panel);
  return 0;
}

TEST_F(UiTest, EventsOfADiscardedPanelAreDropped) {
  int p = loadEvery();
  InstallCtrlCallback(p, EVENTS_OK, DiscardingCb, nullptr);
  cvi_input_commit(p, EVENTS_OK);
  cvi_input_commit(p, EVENTS_NAME);
  cvi_test_run_until_idle();
  // DiscardingCb writes nothing to g_seen, so a commit found here would be the one queued for the
  // name field of the panel that is gone. Other kinds of event are allowed.
  for (const auto &s : g_seen) EXPECT_NE(s.event, EVENT_COMMIT) << s.who;
}

TEST_F(UiTest, TimerFiresOnScheduleAsTheClockAdvances) {
  int p = loadEvery();
  cvi_test_advance(1.0);
  EXPECT_TRUE(g_seen.empty());  // the file's timer starts disabled
  // Enabling starts the interval at the present time, 1.0 s. With 0.1 s between ticks nothing is
  // due at 1.05 s, and three ticks are due by 1.35 s.
  SetCtrlAttribute(p, EVENTS_TIMER, ATTR_ENABLED, 1);
  cvi_test_advance(0.05);
  EXPECT_TRUE(g_seen.empty());
  cvi_test_advance(0.30);
  ASSERT_EQ(g_seen.size(), 3u);  // due at 1.1, 1.2, 1.3 s
  EXPECT_EQ(g_seen[0].event, EVENT_TIMER_TICK);
  // A tick carries the time in milliseconds, then the milliseconds since the tick before it: 1200
  // and 100 for the second one.
  EXPECT_EQ(g_seen[0].d1, 1100);
  EXPECT_EQ(g_seen[0].d2, 0);  // first tick after enabling
  EXPECT_EQ(g_seen[1].d1, 1200);
  EXPECT_EQ(g_seen[1].d2, 100);
  g_seen.clear();
  // Changed at 1.35 s, and the clock goes on to 2.35 s. A new interval counted from now gives
  // ticks at 1.65, 1.95 and 2.25 s. Had the old tick due at 1.4 s been kept, there would be a
  // fourth.
  SetCtrlAttribute(p, EVENTS_TIMER, ATTR_INTERVAL, 0.3);
  cvi_test_advance(1.0);
  EXPECT_EQ(g_seen.size(), 3u);
  g_seen.clear();
  // A program that sleeps past several intervals gets one tick, not a burst.
  Delay(2.0);
  // The two seconds cover six whole intervals of 0.3 s, yet a single tick is expected.
  cvi_test_run_until_idle();
  EXPECT_EQ(g_seen.size(), 1u);
  g_seen.clear();
  SuspendTimerCallbacks();
  cvi_test_advance(1.0);
  EXPECT_TRUE(g_seen.empty());
  ResumeTimerCallbacks();
  // The timer is disabled before the clock moves again, so what came due during the suspension
  // must not be delivered late either.
  SetCtrlAttribute(p, EVENTS_TIMER, ATTR_ENABLED, 0);
  cvi_test_advance(1.0);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(UiTest, ClockFunctionsShareTheVirtualClock) {
  double t0 = Timer();
  long c0 = cvi_clock();
  Delay(20.0);
  EXPECT_DOUBLE_EQ(Timer() - t0, 20.0);
  // 20 s at 1000 ticks a second make 20000 ticks, so both clocks moved by the same span.
  EXPECT_EQ(cvi_clock() - c0, 20000);
  EXPECT_EQ(CVI_CLOCKS_PER_SEC, 1000);
}

TEST_F(UiTest, ExtendedMouseEventsCarryYXRespectPeriodAndStop) {
  int p = loadEvery();
  DisplayPanel(p);
  InstallCtrlCallback(p, EVENTS_TEXT, OwnCb, nullptr);
  g_order.clear();
  // Sets a minimum of 0.05 s between the moves that are delivered. The clock is moved by hand
  // between the moves below to land on either side of it.
  ASSERT_EQ(EnableExtendedMouseEvents(p, EVENTS_LEVEL, 0.05), 0);
  cvi_input_mouse_move(p, 30, 70);   // t = 0: delivered
  cvi_test_advance(0.02);
  cvi_input_mouse_move(p, 31, 71);   // t = 0.02: too soon
  cvi_test_advance(0.04);
  cvi_input_mouse_move(p, 32, 72);   // t = 0.06: delivered
  cvi_input_mouse_button(p, 1, 32, 72);
  cvi_input_mouse_button(p, 0, 40, 90);  // release
  cvi_test_run_until_idle();
  std::vector<Seen> ext;
  for (const auto &s : g_seen)
    if (s.control == EVENTS_LEVEL) ext.push_back(s);
  // Two of the three moves and the button release. The move at 0.02 s is dropped, and the press
  // adds no entry of its own.
  ASSERT_EQ(ext.size(), 3u);
  EXPECT_EQ(ext[0].event, EVENT_MOUSE_MOVE);
  EXPECT_EQ(ext[0].d1, 30);  // y first
  EXPECT_EQ(ext[0].d2, 70);
  EXPECT_EQ(ext[1].d1, 32);
  EXPECT_EQ(ext[2].event, EVENT_LEFT_MOUSE_UP);
  EXPECT_EQ(ext[2].d1, 40);
  EXPECT_EQ(ext[2].d2, 90);
  int x, y, left;
  GetRelativeMouseState(p, EVENTS_LEVEL, &x, &y, &left, nullptr, nullptr);
  // Here x comes first, unlike in the events, and both values are relative to the control, whose
  // corner is at x 20, y 60. The release at y 40, x 90 gives x 70 and y -20, so a point above the
  // control has a negative y.
  EXPECT_EQ(x, 90 - 20);
  EXPECT_EQ(y, 40 - 60);
  EXPECT_EQ(left, 0);
  g_seen.clear();
  DisableExtendedMouseEvents(p, EVENTS_LEVEL);
  // Moves the clock far beyond the 0.05 s period, so that the silence below comes from switching
  // the events off and not from the period.
  cvi_test_advance(1.0);
  cvi_input_mouse_move(p, 50, 50);
  cvi_test_run_until_idle();
  EXPECT_TRUE(g_seen.empty());
  // Period 0: every move arrives.
  EnableExtendedMouseEvents(p, EVENTS_LEVEL, 0.0);
  // The clock stands still between these two moves, so a period above zero would drop the second.
  cvi_input_mouse_move(p, 1, 1);
  cvi_input_mouse_move(p, 2, 2);
  cvi_test_run_until_idle();
  EXPECT_EQ(g_seen.size(), 2u);
}

// Input for a panel that is not the topmost popup is refused when it is posted, with an error
// code, instead of being queued and dropped later.
TEST_F(UiTest, OnlyTheTopmostModalPopupTakesInput) {
  int main = loadEvery();
  DisplayPanel(main);
  int popup = LoadPanel(0, "every.uir", 2);
  ASSERT_EQ(InstallPopup(popup), 0);
  EXPECT_EQ(GetActivePanel(), popup);
  EXPECT_EQ(cvi_input_commit(main, EVENTS_OK), UIENotModalTarget);
  EXPECT_EQ(cvi_input_commit(popup, 2), 0);
  EXPECT_EQ(SetActivePanel(main), UIENotModalTarget);
  // A second popup on top shuts out the first one too, just as the first shut out the main panel.
  int second = NewPanel(0, "second", 0, 0, 50, 50);
  InstallPopup(second);
  EXPECT_EQ(cvi_input_post_panel(popup, EVENT_CLOSE, 0, 0), UIENotModalTarget);
  // RemovePopup(0) takes the topmost popup away and the one beneath takes input again. After
  // RemovePopup(1) no popup is left and the main panel is free.
  RemovePopup(0);
  EXPECT_EQ(GetActivePopup(), popup);
  EXPECT_EQ(cvi_input_post_panel(popup, EVENT_CLOSE, 0, 0), 0);
  RemovePopup(1);
  EXPECT_EQ(GetActivePopup(), 0);
  EXPECT_EQ(cvi_input_commit(main, EVENTS_OK), 0);
  // This panel is loaded as a child of main, and a child panel can't be made a popup.
  EXPECT_EQ(InstallPopup(LoadPanel(main, "every.uir", 2)), UIENotAPopup);
}

TEST_F(UiTest, PopupsTakeQueuedAnswersElseTheirDefault) {
  TempDir dir;
  const std::string chosen = dir.file("x.def");
  std::ofstream(chosen) << "x";
  // Answers are used up in the order queued, one for each popup: first the result to return, then
  // the text for popups that hand one back. The order of the four lines must therefore match that
  // of the calls below.
  cvi_test_queue_popup_answer(2, nullptr);
  cvi_test_queue_popup_answer(1, "Online avg config");
  cvi_test_queue_popup_answer(0, nullptr);
  cvi_test_queue_popup_answer(VAL_EXISTING_FILE_SELECTED, chosen.c_str());
  EXPECT_EQ(GenericMessagePopup("T", "Replace?", "Yes", "No", "Cancel", nullptr, 0, 0, 1, 3), 2);
  char response[8] = "";
  EXPECT_EQ(GenericMessagePopup("T", "Name", "OK", "Cancel", nullptr, response, 7, 0, 1, 2), 1);
  EXPECT_STREQ(response, "Online ");  // cut at the buffer's maximum length
  EXPECT_EQ(ConfirmPopup("T", "Sure?"), 0);
  char path[260];
  EXPECT_EQ(FileSelectPopup("", "*.def", "", "Open", VAL_SELECT_BUTTON, 0, 1, 1, 0, path),
            VAL_EXISTING_FILE_SELECTED);
  EXPECT_EQ(std::string(path), chosen);
  // Empty queue: default button, logged, never blocking.
  EXPECT_EQ(GenericMessagePopup("T", "Three", "A", "B", "C", nullptr, 0, 0, 3, 1), 3);
  EXPECT_NE(cvi_test_last_log().find("default"), std::string::npos);
  EXPECT_EQ(ConfirmPopup("T", "Sure?"), 1);
  EXPECT_EQ(FileSelectPopup("", "*.def", "", "Open", VAL_SELECT_BUTTON, 0, 1, 1, 0, path), 0);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(MessagePopup("Error", "Text 47.002"), 0);
  auto shown = cvi_test_popups();
  // Four popups were answered from the queue and four by their default, so index 4 is the first
  // one not marked as fromQueue.
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0].buttons.size(), 3u);
  EXPECT_EQ(shown[7].kind, "message");
  EXPECT_EQ(shown[7].message, "Text 47.002");
  EXPECT_TRUE(shown[0].fromQueue);
  EXPECT_FALSE(shown[4].fromQueue);
}

static int g_dimmerCalls;
// Counts its runs and leaves item 3 enabled on the first and dimmed from the second on. The
// outcome of a pick thus shows whether the dimmer ran before the item was looked at.
static void Dimmer(int bar, int) {
  g_dimmerCalls++;
  SetMenuBarAttribute(bar, 3, ATTR_DIMMED, g_dimmerCalls > 1 ? 1 : 0);
}

TEST_F(UiTest, MenuPicksRunTheDimmerThenTheItemCallback) {
  int p = loadEvery();
  DisplayPanel(p);
  int bar = GetPanelMenuBar(p);
  g_dimmerCalls = 0;
  InstallMenuDimmerCallback(bar, Dimmer);
  ASSERT_EQ(cvi_input_menu_pick(bar, 3), 0);
  cvi_test_run_until_idle();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].who, "MenuCb");
  EXPECT_EQ(g_seen[0].control, 3);
  EXPECT_EQ(g_seen[0].panel, p);
  EXPECT_EQ(cvi_input_menu_pick(bar, 3), UIEItemDimmed);  // the dimmer dimmed it this time
  EXPECT_EQ(cvi_input_menu_pick(bar, 4), UIEItemDimmed);  // dimmed in the file
  EXPECT_EQ(cvi_input_menu_pick(bar, 99), UIEInvalidMenuItem);
  // The dimmer ran for each of the four picks, also for those refused because the item was dimmed
  // or did not exist.
  EXPECT_EQ(g_dimmerCalls, 4);

  // Items created at run time, with a sub-menu, and the recent-file list.
  int item = NewMenuItem(bar, 2, "two.def", 5, VAL_MENUKEY_MODIFIER | VAL_F1_VKEY, nullptr, nullptr);
  ASSERT_GT(item, 8);
  char name[32];
  GetMenuBarAttribute(bar, item, ATTR_ITEM_NAME, name);
  EXPECT_STREQ(name, "two.def");
  int sub = 0;
  GetMenuBarAttribute(bar, 6, ATTR_SUBMENU_ID, &sub);
  EXPECT_EQ(sub, 7);
  int n = 0;
  GetMenuBarAttribute(bar, 2, ATTR_NUM_MENU_ITEMS, &n);
  // The count includes the item just added at run time.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(EmptyMenu(bar, 7), 0);
  GetMenuBarAttribute(bar, 7, ATTR_NUM_MENU_ITEMS, &n);
  EXPECT_EQ(n, 0);
  // Emptying the menu destroys its items, so the id 8 no longer names one.
  EXPECT_EQ(DiscardMenuItem(bar, 8), UIEInvalidMenuItem);
  // Discarding the sub-menu also clears the link on its parent item, which then reads 0 and can be
  // given a new sub-menu.
  EXPECT_EQ(DiscardSubMenu(bar, 7), 0);
  GetMenuBarAttribute(bar, 6, ATTR_SUBMENU_ID, &sub);
  EXPECT_EQ(sub, 0);
  int newSub = NewSubMenu(bar, 6);
  int leaf = NewMenuItem(bar, newSub, "x", -1, 0, nullptr, nullptr);
  EXPECT_GT(leaf, 0);
  SetMenuBarAttribute(bar, 6, ATTR_DIMMED, 1);
  EXPECT_EQ(cvi_input_menu_pick(bar, leaf), UIEItemDimmed);  // hidden under a dimmed item
  SetMenuBarAttribute(bar, 3, ATTR_CHECKED, 1);
  int checked = 0;
  GetMenuBarAttribute(bar, 3, ATTR_CHECKED, &checked);
  EXPECT_EQ(checked, 1);
  // The item name is a string attribute; an integer for it is refused with a type error.
  EXPECT_EQ(SetMenuBarAttribute(bar, 3, ATTR_ITEM_NAME, 5), UIEInvalidType);
}

// For a popup menu the queued answer is the id of the chosen item. Its callback has run by the
// time RunPopupMenu returns, so g_seen is checked without pumping.
TEST_F(UiTest, PopupMenuReturnsTheChosenItemAndRunsIt) {
  int p = loadEvery();
  int bar = GetPanelMenuBar(p);
  cvi_test_queue_popup_answer(3, nullptr);
  EXPECT_EQ(RunPopupMenu(bar, 2, p, 10, 20, 0, 0, 0, 0), 3);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].control, 3);
  cvi_test_queue_popup_answer(4, nullptr);  // dimmed: not chosen
  EXPECT_EQ(RunPopupMenu(bar, 2, p, 10, 20, 0, 0, 0, 0), 0);
  EXPECT_EQ(RunPopupMenu(bar, 2, p, 10, 20, 0, 0, 0, 0), 0);  // nothing queued: dismissed
}

// Ends the loop on the first timer tick. The 7 has no meaning beyond being recognisable as the
// result of RunUserInterface.
static int QuitCb(int, int, int event, void *, int, int) {
  if (event == EVENT_TIMER_TICK) QuitUserInterface(7);
  return 0;
}

TEST_F(UiTest, RunUserInterfaceRunsUntilQuitInVirtualTime) {
  int p = loadEvery();
  InstallCtrlCallback(p, EVENTS_TIMER, QuitCb, nullptr);
  // The interval is set before the timer is enabled, so that the first tick falls 20 s after t0.
  // No input is queued, so the loop has to move the virtual clock to that tick by itself.
  SetCtrlAttribute(p, EVENTS_TIMER, ATTR_INTERVAL, 20.0);
  SetCtrlAttribute(p, EVENTS_TIMER, ATTR_ENABLED, 1);
  double t0 = Timer();
  EXPECT_EQ(RunUserInterface(), 7);
  EXPECT_DOUBLE_EQ(Timer() - t0, 20.0);  // waited 20 s of virtual time, instantly
}

TEST_F(UiTest, CloseBoxCommitsThePanelsCloseControl) {
  int p = loadEvery();
  SetPanelAttribute(p, ATTR_CLOSE_CTRL, EVENTS_OK);
  cvi_input_close(p);
  cvi_test_run_until_idle();
  // The panel's callback hears of the close first, then the close control is committed as if the
  // user had pressed it.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].event, EVENT_CLOSE);
  EXPECT_EQ(g_seen[1].who, "OkCb");
  EXPECT_EQ(g_seen[1].event, EVENT_COMMIT);
  // The close control must exist on the panel; an unknown id is refused at once.
  EXPECT_EQ(SetPanelAttribute(p, ATTR_CLOSE_CTRL, 99), UIEInvalidControl);
}

// Each attribute is put back before the next one is tried, so that each refusal has one cause. A
// hidden control gives the same error code as a dimmed one. The refused calls queue nothing, as
// the event count further down shows.
TEST_F(UiTest, DimmedOrHiddenControlsTakeNoUserInput) {
  int p = loadEvery();
  SetCtrlAttribute(p, EVENTS_OK, ATTR_DIMMED, 1);
  EXPECT_EQ(cvi_input_commit(p, EVENTS_OK), UIEItemDimmed);
  SetCtrlAttribute(p, EVENTS_OK, ATTR_DIMMED, 0);
  SetCtrlAttribute(p, EVENTS_OK, ATTR_VISIBLE, 0);
  EXPECT_EQ(cvi_input_click(p, EVENTS_OK, 1, 1), UIEItemDimmed);
  SetCtrlAttribute(p, EVENTS_OK, ATTR_VISIBLE, 1);
  // Gives the focus to another control so that the click has to move it. Setting it from the
  // program sends no focus event; otherwise g_seen would hold more than three entries.
  SetActiveCtrl(p, EVENTS_NAME);
  EXPECT_EQ(cvi_input_click(p, EVENTS_OK, 1, 2), 0);
  cvi_test_run_until_idle();
  // The click moves the focus first: lost focus, got focus, then the click.
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(g_seen[0].control, EVENTS_NAME);
  EXPECT_EQ(g_seen[0].event, EVENT_LOST_FOCUS);
  EXPECT_EQ(g_seen[1].control, EVENTS_OK);
  EXPECT_EQ(g_seen[1].event, EVENT_GOT_FOCUS);
  EXPECT_EQ(g_seen[2].event, EVENT_LEFT_CLICK);
  EXPECT_EQ(g_seen[2].d1, 1);
  EXPECT_EQ(g_seen[2].d2, 2);
  EXPECT_EQ(GetActiveCtrl(p), EVENTS_OK);
}

// A window delivers what a loaded machine let pile up in one go: keys typed
// into a field, then a click on a button that commits. The keys still go to
// the field that had the focus when they were typed, before the button's
// commit reads it.
static std::string g_nameAtCommit;
// Copies the field's text at the moment of the commit. Reading it after the pump could not tell
// whether the keys had arrived before or after the button ran.
static int ReadNameOnCommit(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) {
    char text[64] = "";
    GetCtrlVal(panel, EVENTS_NAME, text);
    g_nameAtCommit = text;
  }
  return 0;
}

TEST_F(UiTest, KeysQueuedBeforeAClickGoToTheFieldThatHadTheFocus) {
  int p = loadEvery();
  InstallCtrlCallback(p, EVENTS_OK, ReadNameOnCommit, nullptr);
  // A marker that differs from an empty string, so that a commit which never ran is not mistaken
  // for one that found the field empty.
  g_nameAtCommit = "(no commit)";
  SetActiveCtrl(p, EVENTS_NAME);
  SetCtrlVal(p, EVENTS_NAME, "");
  cvi_input_type(p, "North");
  cvi_input_click(p, EVENTS_OK, 1, 1);
  cvi_input_commit(p, EVENTS_OK);
  cvi_input_type(p, "x");  // after the click: the button's, a field's no more
  cvi_test_run_until_idle();
  char text[16];
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "North");
  EXPECT_EQ(g_nameAtCommit, "North");
  EXPECT_EQ(GetActiveCtrl(p), EVENTS_OK);
}

// A key filter that lets the loop run on each key (as one that redraws a
// hint does), and a commit that reads the field.
static int PumpOnEveryKey(int panel, int control, int event, void *, int, int) {
  // A key reaches the field only after its callback returns, so at this point the present key is
  // not in the text yet. If the nested pump handed out the next key now, that one would be
  // inserted first and the text would come out in the wrong order.
  if (event == EVENT_KEYPRESS) ProcessSystemEvents();
  if (event == EVENT_COMMIT) {
    char text[64] = "";
    GetCtrlVal(panel, control, text);
    g_nameAtCommit = text;
  }
  return 0;
}

TEST_F(UiTest, KeysReachTheFieldInTheOrderTypedWhenTheirCallbacksPumpEvents) {
  int p = loadEvery();
  DisplayPanel(p);
  // "Substation North" has 16 characters, twice the field's own limit of 8.
  SetCtrlAttribute(p, EVENTS_NAME, ATTR_MAX_ENTRY_LENGTH, 64);
  InstallCtrlCallback(p, EVENTS_NAME, PumpOnEveryKey, nullptr);
  g_nameAtCommit = "(no commit)";
  SetActiveCtrl(p, EVENTS_NAME);
  SetCtrlVal(p, EVENTS_NAME, "");
  // Everything typed at once, as a loaded machine hands it over.
  cvi_input_type(p, "Substation North");
  cvi_input_key(p, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  char text[64];
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "Substation North");
  EXPECT_EQ(g_nameAtCommit, "Substation North") << "the Enter commits after the last character";
}

TEST_F(UiTest, TheTabThatReplacesAnEnterComesBeforeTheKeysTypedAfterIt) {
  int p = loadEvery();
  DisplayPanel(p);
  InstallCtrlCallback(p, EVENTS_NAME, EnterToTabFilter, nullptr);
  SetActiveCtrl(p, EVENTS_NAME);
  SetCtrlVal(p, EVENTS_NAME, "");
  cvi_input_type(p, "ab");
  cvi_input_key(p, VAL_ENTER_VKEY);
  // The 7 is already waiting when the filter turns the Enter into a Tab. The Tab has to go ahead
  // of it; put at the end of the queue, it would leave the field with "ab7". The second Enter
  // meets the numeric field, which has no such filter, and commits the 7.
  cvi_input_type(p, "7");
  cvi_input_key(p, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  char text[16];
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "ab") << "the digit belongs to the next field";
  EXPECT_EQ(GetActiveCtrl(p), EVENTS_LEVEL);
  double level = 0;
  GetCtrlVal(p, EVENTS_LEVEL, &level);
  EXPECT_EQ(level, 7);
}

TEST_F(UiTest, AClickElsewhereTakesTheDigitsTypedIntoANumericField) {
  int p = loadEvery();
  DisplayPanel(p);
  SetActiveCtrl(p, EVENTS_LEVEL);
  cvi_input_type(p, "7.5");
  // No Enter or Tab is sent: losing the focus to the button is what has to turn the typed digits
  // into a value and commit it.
  cvi_input_click(p, EVENTS_OK, 1, 1);
  cvi_test_run_until_idle();
  double level = 0;
  GetCtrlVal(p, EVENTS_LEVEL, &level);
  EXPECT_EQ(level, 7.5) << "leaving the field by the mouse counts as by Tab";
  bool committed = false;
  for (const auto &seen : g_seen)
    if (seen.control == EVENTS_LEVEL && seen.event == EVENT_COMMIT) committed = true;
  EXPECT_TRUE(committed);
  EXPECT_EQ(GetActiveCtrl(p), EVENTS_OK);
}

TEST_F(UiTest, RunUserInterfaceFollowsTheRealClockInTheProgram) {
  // From here on time really passes, so the interval below is kept short.
  cvi_clock_set_virtual(0);
  int p = loadEvery();
  InstallCtrlCallback(p, EVENTS_TIMER, QuitCb, nullptr);
  SetCtrlAttribute(p, EVENTS_TIMER, ATTR_INTERVAL, 0.02);
  SetCtrlAttribute(p, EVENTS_TIMER, ATTR_ENABLED, 1);
  double t0 = Timer();
  EXPECT_EQ(RunUserInterface(), 7);
  double waited = Timer() - t0;
  // The lower limit leaves 1 ms for the clock's coarseness. The upper one is wide so that a busy
  // machine does not fail the test.
  EXPECT_GE(waited, 0.019);
  EXPECT_LT(waited, 5.0);  // returned at all, without waiting for anything else
}

TEST_F(UiTest, UserValueChangeSendsValueChangedThenCommit) {
  int p = loadEvery();
  ASSERT_EQ(cvi_input_set_and_commit(p, EVENTS_LEVEL, 4.5), 0);
  ASSERT_EQ(cvi_input_set_and_commit(p, EVENTS_NAME, "Nord"), 0);
  cvi_test_run_until_idle();
  // Two events for each of the two calls, in the order of the calls: value changed, then commit.
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[0].control, EVENTS_LEVEL);
  EXPECT_EQ(g_seen[0].event, EVENT_VAL_CHANGED);
  EXPECT_EQ(g_seen[1].event, EVENT_COMMIT);
  EXPECT_EQ(g_seen[3].control, EVENTS_NAME);
  double level;
  GetCtrlVal(p, EVENTS_LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 4.5);
  // An indicator only shows a value, so user input to it is refused like that to a dimmed control.
  SetCtrlAttribute(p, EVENTS_NAME, ATTR_CTRL_MODE, VAL_INDICATOR);
  EXPECT_EQ(cvi_input_set_and_commit(p, EVENTS_NAME, "x"), UIEItemDimmed);
}

TEST_F(UiTest, CaretKeysEditInsideTheTextAndTextBoxesTakeNewLines) {
  int p = loadEvery();
  SetActiveCtrl(p, EVENTS_NAME);
  SetCtrlVal(p, EVENTS_NAME, "ac");
  // The caret stands after "ac". Left and "b" give "abc", Home and Delete take off the "a", End
  // and "d" give "bcd".
  cvi_input_key(p, VAL_LEFT_ARROW_VKEY);
  cvi_input_type(p, "b");
  cvi_input_key(p, VAL_HOME_VKEY);
  cvi_input_key(p, VAL_FWD_DELETE_VKEY);
  cvi_input_key(p, VAL_END_VKEY);
  cvi_input_type(p, "d");
  cvi_test_run_until_idle();
  char text[32];
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "bcd");
  // Selected text is replaced by what is typed.
  SetCtrlAttribute(p, EVENTS_NAME, ATTR_TEXT_SELECTION_START, 0);
  SetCtrlAttribute(p, EVENTS_NAME, ATTR_TEXT_SELECTION_LENGTH, 3);
  cvi_input_type(p, "x");
  cvi_test_run_until_idle();
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "x");

  SetActiveCtrl(p, EVENTS_TEXT);
  cvi_input_type(p, "l1");
  // In a text box Enter adds a line break, which is why two lines are counted below.
  cvi_input_key(p, VAL_ENTER_VKEY);
  cvi_input_type(p, "l2");
  cvi_test_run_until_idle();
  int lines = 0;
  GetNumTextBoxLines(p, EVENTS_TEXT, &lines);
  EXPECT_EQ(lines, 2);
  SetCtrlAttribute(p, EVENTS_TEXT, ATTR_TEXT_SELECTION_START, 0);
  // The length is far beyond the five characters present; the copy below ends with the text.
  SetCtrlAttribute(p, EVENTS_TEXT, ATTR_TEXT_SELECTION_LENGTH, 32767);
  DisplayPanel(p);
  EXPECT_EQ(FakeKeystroke(VAL_MENUKEY_MODIFIER | 'C'), 0);  // the focused text box copies
  cvi_test_run_until_idle();
  EXPECT_EQ(cvi_test_clipboard_text(), "l1\nl2");
}

// Ctrl+A selects a field's whole text (in either case of the letter), so
// the next key replaces or deletes all of it; a text box's selection is then
// what Ctrl+C copies.
TEST_F(UiTest, CtrlASelectsTheWholeTextOfAFieldForTheNextKey) {
  int p = loadEvery();
  DisplayPanel(p);
  // One row for each mix of field kind, letter case and following key: the text before, the key
  // that selects, the key that then acts on the selection, and the text expected after.
  struct Case {
    int control;
    const char *before;
    int selectKey, nextKey;
    const char *after;
  } cases[] = {
      {EVENTS_NAME, "Default", VAL_MENUKEY_MODIFIER | 'A', 'n', "n"},
      {EVENTS_NAME, "Default", VAL_MENUKEY_MODIFIER | 'a', VAL_BACKSPACE_VKEY, ""},
      {EVENTS_TEXT, "l1\nl2", VAL_MENUKEY_MODIFIER | 'A', 'x', "x"},
      {EVENTS_TEXT, "l1\nl2", VAL_MENUKEY_MODIFIER | 'a', VAL_FWD_DELETE_VKEY, ""},
  };
  for (const Case &c : cases) {
    SetActiveCtrl(p, c.control);
    SetCtrlVal(p, c.control, c.before);
    // Puts the caret at the end first, so that a selection starting at 0 must come from the
    // Ctrl+A.
    cvi_input_key(p, VAL_END_VKEY);
    cvi_input_key(p, c.selectKey);
    cvi_test_run_until_idle();
    int start = -1, length = -1, whole = -1;
    GetCtrlAttribute(p, c.control, ATTR_TEXT_SELECTION_START, &start);
    GetCtrlAttribute(p, c.control, ATTR_TEXT_SELECTION_LENGTH, &length);
    GetCtrlAttribute(p, c.control, ATTR_STRING_TEXT_LENGTH, &whole);
    EXPECT_EQ(start, 0) << c.before;
    // The control's own length may be greater than that of the string put in, so the selection is
    // compared with the control's figure and not with strlen.
    EXPECT_GE(whole, static_cast<int>(std::strlen(c.before))) << c.before;
    EXPECT_EQ(length, whole) << c.before;
    cvi_input_key(p, c.nextKey);
    cvi_test_run_until_idle();
    char text[32];
    GetCtrlVal(p, c.control, text);
    EXPECT_STREQ(text, c.after) << c.before << ", key " << c.nextKey;
  }
  SetCtrlVal(p, EVENTS_TEXT, "l1\nl2");
  cvi_input_key(p, VAL_MENUKEY_MODIFIER | 'A');
  cvi_input_key(p, VAL_MENUKEY_MODIFIER | 'C');
  cvi_test_run_until_idle();
  char whole[32];
  GetCtrlVal(p, EVENTS_TEXT, whole);
  EXPECT_EQ(cvi_test_clipboard_text(), whole);
  // Searching backwards from position 0 can match only there, so this checks that the copied text
  // begins with the two lines.
  EXPECT_EQ(cvi_test_clipboard_text().rfind("l1\nl2", 0), 0u);
}

TEST_F(UiTest, UserPicksListItemsAndTicksCheckListItems) {
  int p = loadEvery();
  enum { CHECKLIST = 11 };
  InstallCtrlCallback(p, EVENTS_RING, OwnCb, nullptr);
  g_order.clear();
  ASSERT_EQ(cvi_input_select_index(p, EVENTS_RING, 2), 0);
  ASSERT_EQ(cvi_input_check_item(p, CHECKLIST, 1, 1), 0);
  // The index is out of range, so the call is refused and adds nothing to g_order.
  EXPECT_EQ(cvi_input_select_index(p, EVENTS_RING, 7), UIEIndexOutOfRange);
  cvi_test_run_until_idle();
  int baud = 0, checked = 0;
  GetCtrlVal(p, EVENTS_RING, &baud);
  IsListItemChecked(p, CHECKLIST, 1, &checked);
  EXPECT_EQ(baud, 38400);
  EXPECT_EQ(checked, 1);
  // Value changed (2), then commit (1), both from the ring. The check list does not have OwnCb and
  // leaves no trace here.
  std::vector<std::string> expected = {"own:2", "own:1"};
  EXPECT_EQ(g_order, expected);
}

static int g_fileDimmerRuns;
static void FileDimmer(int, int) { g_fileDimmerRuns++; }
// Does nothing; it exists so that the callback name in the menu file has a function to refer to.
static void FileItem(int, int, void *, int) {}

TEST_F(UiTest, MenuBarFileNamesItsDimmer) {
  static const CviCallbackEntry table[] = {CVI_MENU_DIMMER(FileDimmer), CVI_MENU_CALLBACK(FileItem)};
  // The menu file refers to its functions by name, so the table has to be registered before
  // LoadMenuBar reads the file.
  cvi_register_callbacks(table, 2);
  TempDir dir;
  std::ofstream(dir.file("m.uir")) << "[MenuBar 1]\nDimmer = FileDimmer\n[MenuBar 1 Menu 2]\nName = M\n"
                                      "[MenuBar 1 Item 3]\nMenu = 2\nName = I\nCallback = FileItem\n";
  int bar = LoadMenuBar(0, dir.file("m.uir").c_str(), 1);
  ASSERT_GT(bar, 0);
  g_fileDimmerRuns = 0;
  EXPECT_EQ(cvi_input_menu_pick(bar, 3), 0);
  EXPECT_EQ(g_fileDimmerRuns, 1);
}

TEST_F(UiTest, TypedNumbersCountOnEnterOrWhenLeavingTheField) {
  int p = loadEvery();  // LEVEL: double, range 0..10
  InstallCtrlCallback(p, EVENTS_LEVEL, OwnCb, nullptr);
  g_order.clear();
  SetActiveCtrl(p, EVENTS_LEVEL);
  cvi_input_type(p, "7.25");
  cvi_test_run_until_idle();
  double level = 0;
  GetCtrlVal(p, EVENTS_LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 2.5);  // not taken yet
  cvi_input_key(p, VAL_TAB_VKEY);
  cvi_test_run_until_idle();
  GetCtrlVal(p, EVENTS_LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 7.25);
  // Five key presses (four characters and the Tab), then changed, commit, lost focus.
  std::vector<std::string> expected = {"own:7", "own:7", "own:7", "own:7", "own:7", "own:2", "own:1", "own:9"};
  EXPECT_EQ(g_order, expected);

  // The Tab moved the focus away, so it has to be set again. The Enter below commits without
  // leaving the field, which is why the third number is typed without another call.
  SetActiveCtrl(p, EVENTS_LEVEL);
  cvi_input_type(p, "12");
  cvi_input_key(p, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  GetCtrlVal(p, EVENTS_LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 10.0);  // coerced into its range
  cvi_input_type(p, "1-2");
  cvi_input_key(p, VAL_ENTER_VKEY);
  cvi_test_run_until_idle();
  GetCtrlVal(p, EVENTS_LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 10.0);  // no number: the old value stays
  EXPECT_NE(cvi_test_last_log().find("no number"), std::string::npos);
}

TEST_F(UiTest, MenuShortcutKeysPickTheirItem) {
  int p = loadEvery();
  DisplayPanel(p);
  int bar = GetPanelMenuBar(p);
  SetMenuBarAttribute(bar, 3, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER | VAL_F1_VKEY);
  SetMenuBarAttribute(bar, 4, ATTR_SHORTCUT_KEY, VAL_MENUKEY_MODIFIER | VAL_F2_VKEY);  // dimmed in the file
  int child = LoadPanel(p, "every.uir", 2);
  DisplayPanel(child);
  // The key is sent to the child panel, but the shortcut belongs to an item in the parent's menu
  // bar.
  cvi_input_key(child, VAL_MENUKEY_MODIFIER | VAL_F1_VKEY);  // reaches the parent's menu bar
  cvi_input_key(p, VAL_MENUKEY_MODIFIER | VAL_F2_VKEY);
  cvi_test_run_until_idle();
  int picks = 0;
  for (const auto &s : g_seen)
    if (s.who == "MenuCb") {
      picks++;
      EXPECT_EQ(s.control, 3);
    }
  // Just the first key counts as a pick; the second belongs to a dimmed item and runs no callback.
  EXPECT_EQ(picks, 1);
}

// A callback that waits for the user by polling a flag while pumping events.
static int g_answered;
static int WaitingCb(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // Cleared at the start of each wait, otherwise the answer from an earlier run would end the next
  // one at once.
  g_answered = 0;
  double start = Timer();
  while (!g_answered && Timer() - start < 30.0) {
    ProcessSystemEvents();
    // Moves the virtual clock on. Without it Timer would stand still and the 30 s limit would not
    // be reached.
    Delay(0.1);
  }
  SetCtrlVal(panel, EVENTS_NAME, g_answered ? "answered" : "timed out");
  return 0;
}
static int AnswerCb(int, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) g_answered = 1;
  return 0;
}

TEST_F(UiTest, ScriptedUserActsWhileACallbackWaitsForIt) {
  int p = loadEvery();
  InstallCtrlCallback(p, EVENTS_OK, WaitingCb, nullptr);
  InstallCtrlCallback(p, EVENTS_COUNT, AnswerCb, nullptr);
  cvi_input_commit(p, EVENTS_OK);
  // The time counts from now, and the commit runs while WaitingCb is still inside its loop: its
  // Delay calls bring the clock to 2.0 s and a pump then delivers the answer.
  cvi_test_at(2.0, [p] { cvi_input_commit(p, EVENTS_COUNT); });
  double t0 = Timer();
  cvi_test_run_until_idle();
  char text[32];
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "answered");
  // The loop looks at the flag once every 0.1 s, so it may notice the answer one step late; the
  // extra 0.01 is for rounding.
  EXPECT_NEAR(Timer() - t0, 2.0, 0.11);
  // Without the user the wait runs out, in virtual time.
  cvi_input_commit(p, EVENTS_OK);
  cvi_test_run_until_idle();
  GetCtrlVal(p, EVENTS_NAME, text);
  EXPECT_STREQ(text, "timed out");
  // cvi_test_advance stops at scripted times on its way.
  int fired = 0;
  cvi_test_at(0.5, [&fired] { fired = 1; });
  cvi_test_advance(0.4);
  EXPECT_EQ(fired, 0);
  cvi_test_advance(0.2);
  EXPECT_EQ(fired, 1);
}

TEST_F(UiTest, PopupResponderAnswersByWhatIsShown) {
  TempDir dir;
  const std::string chosen = dir.file("m1.def");
  std::ofstream(chosen) << "x";
  // Answers by what the popup shows: the chosen path for a file popup, button 2 where the message
  // speaks of deleting, otherwise button 1. It is asked when the queue is empty, ahead of the
  // popup's default.
  cvi_test_set_popup_responder([&](const CviPopupShown &shown, std::string *text) {
    if (shown.kind == "file") {
      *text = chosen;
      return 1;
    }
    return shown.message.find("delete") != std::string::npos ? 2 : 1;
  });
  cvi_test_queue_popup_answer(3, nullptr);  // the queue still comes first
  EXPECT_EQ(GenericMessagePopup("T", "delete all?", "Yes", "No", "Cancel", nullptr, 0, 0, 1, 3), 3);
  EXPECT_EQ(GenericMessagePopup("T", "delete all?", "Yes", "No", "Cancel", nullptr, 0, 0, 1, 3), 2);
  EXPECT_EQ(GenericMessagePopup("T", "keep?", "Yes", "No", nullptr, nullptr, 0, 0, 1, 2), 1);
  char path[260];
  EXPECT_EQ(FileSelectPopup("", "*.def", "", "Open", VAL_SELECT_BUTTON, 0, 1, 1, 0, path), 1);
  EXPECT_EQ(std::string(path), chosen);
  // The responder holds references to locals of this test, so it must be removed before they go
  // out of scope. With no queue and no responder the file popup reports 0 again.
  cvi_test_set_popup_responder(nullptr);
  EXPECT_EQ(FileSelectPopup("", "*.def", "", "Open", VAL_SELECT_BUTTON, 0, 1, 1, 0, path), 0);
}

TEST_F(UiTest, ActivatingAPanelMovesThePanelFocus) {
  int a = loadEvery();
  int b = NewPanel(0, "b", 0, 0, 100, 100);
  InstallPanelCallback(b, [](int, int event, void *, int, int) {
    g_order.push_back("b:" + std::to_string(event));
    return 0;
  }, nullptr);
  DisplayPanel(a);
  DisplayPanel(b);
  // Drops what showing the panels logged, so that only the two activations count. The second panel
  // has the focus at this point.
  g_order.clear();
  ASSERT_EQ(cvi_input_activate_panel(a), 0);
  ASSERT_EQ(cvi_input_activate_panel(b), 0);
  cvi_test_run_until_idle();
  // Activating the first panel takes the focus from b (9, lost), and activating b gives it back
  // (8, got). The first panel's callback logs the opposite pair in g_seen.
  std::vector<std::string> expected = {"b:9", "b:8"};
  EXPECT_EQ(g_order, expected);
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].event, EVENT_GOT_FOCUS);  // the every panel's callback
  EXPECT_EQ(g_seen[1].event, EVENT_LOST_FOCUS);
  EXPECT_EQ(GetActivePanel(), b);
  int front = 0;
  GetPanelAttribute(b, ATTR_ZPLANE_TO_FRONT, &front);
  EXPECT_EQ(front, 1);
}

// A click on a panel brings it, and each panel it lies in, in front of its
// siblings, also when it was active already and a panel shown since covers it.
TEST_F(UiTest, ActivatingAPanelBringsItAndItsParentsToTheFront) {
  int main = NewPanel(0, "main", 0, 0, 400, 400);
  int left = NewPanel(main, "left", 10, 10, 200, 200), right = NewPanel(main, "right", 50, 50, 200, 200);
  int inner = NewPanel(left, "inner", 5, 5, 50, 50), innerSibling = NewPanel(left, "sibling", 5, 5, 50, 50);
  // The right panel is left out for now. The sibling is shown after inner and so starts above it.
  for (int p : {main, left, inner, innerSibling}) DisplayPanel(p);
  ASSERT_EQ(cvi_input_activate_panel(left), 0);
  DisplayPanel(right);  // shown since: it covers the active panel
  // The panel with the greater zOrder lies nearer the front.
  auto above = [](int a, int b) { return cvi::find_panel(a)->zOrder > cvi::find_panel(b)->zOrder; };
  EXPECT_TRUE(above(right, left));
  ASSERT_EQ(cvi_input_activate_panel(left), 0);
  EXPECT_TRUE(above(left, right)) << "the click on the active panel raises it again";
  // Brings the right panel above the left one again; otherwise the last check would hold without
  // the click on inner having raised its parent.
  ASSERT_EQ(cvi_input_activate_panel(right), 0);
  EXPECT_TRUE(above(innerSibling, inner));
  ASSERT_EQ(cvi_input_activate_panel(inner), 0);
  EXPECT_EQ(GetActivePanel(), inner);
  EXPECT_TRUE(above(inner, innerSibling));
  EXPECT_TRUE(above(left, right)) << "the panel it lies in comes to the front with it";
}

TEST_F(UiTest, QuitLeavesTheRestOfTheQueueForLater) {
  int p = loadEvery();
  // Queues one commit before the quit and one after it. Neither may run before RunUserInterface
  // returns, and both must still be there for the next pump.
  cvi_test_at(1.0, [p] {
    cvi_input_commit(p, EVENTS_NAME);
    QuitUserInterface(3);
    cvi_input_commit(p, EVENTS_OK);
  });
  EXPECT_EQ(RunUserInterface(), 3);  // waited for the scripted user in virtual time
  EXPECT_EQ(cvi_test_queue_length(), 2);
  EXPECT_TRUE(g_seen.empty());
  cvi_test_run_until_idle();
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(UiTest, PromptAndDirectoryPopups) {
  char buf[16] = "old";
  // The popup returns 0 for OK and -1 for cancel. The long answer is cut to the maximum length of
  // 5, and a cancelled popup leaves the buffer as it was even though its answer carries a text.
  cvi_test_queue_popup_answer(0, "typed text that is long");
  EXPECT_EQ(PromptPopup("T", "Name?", buf, 5), 0);
  EXPECT_STREQ(buf, "typed");
  cvi_test_queue_popup_answer(-1, "ignored");  // cancelled
  EXPECT_EQ(PromptPopup("T", "Name?", buf, 5), -1);
  EXPECT_STREQ(buf, "typed");
  EXPECT_EQ(PromptPopup("T", "Name?", buf, 5), 0);  // default OK keeps the text
  EXPECT_STREQ(buf, "typed");
  char dir[260];
  cvi_test_queue_popup_answer(VAL_DIRECTORY_SELECTED, "/archive");
  EXPECT_EQ(DirSelectPopup("/", "Archive", 1, 1, dir), VAL_DIRECTORY_SELECTED);
  EXPECT_STREQ(dir, "/archive");
  EXPECT_EQ(DirSelectPopup("/", "Archive", 1, 1, dir), 0);
  EXPECT_STREQ(dir, "");
}
