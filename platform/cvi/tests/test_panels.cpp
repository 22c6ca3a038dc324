// Panels and controls of the model: loading from panel files, values and
// attributes round-tripping, lists, text boxes, duplicate and discard.
#include <cstring>

#include <fstream>

#include "cvi_test_fixture.h"
#include "temp_dir.h"

// The numbers are control ids inside the panel that loadEvery() returns, so they have to stay in
// step with the panel file. The first test ties them to the EVERY_ constant names, apart from
// COUNT and INSERT, which it reads by number alone.
enum {
  OK = 2, NAME = 3, LEVEL = 4, COUNT = 5, HOLD = 6, CHECK = 7, SWITCH = 8, RING = 9, LIST = 10,
  CHECKLIST = 11, TEXT = 12, MSG = 13, TIMER = 14, LED = 15, METER = 16, PICTURE = 17, FRAME = 18,
  PROGRESS = 19, INSERT = 20,
};

// Style and constant name are checked from a table, then the panel's own attributes, then values.
// Each value is read into a variable of the control's own type: a char buffer for a string, a
// double for LEVEL and METER, an int for COUNT, CHECK and RING.
TEST_F(UiTest, EveryControlTypeLoadsWithItsFileValues) {
  int p = loadEvery();
  ASSERT_GT(p, 0);
  struct Case { int control, style; const char *constant; };
  static const Case cases[] = {
      {OK, CTRL_COMMAND_BUTTON, "EVERY_OK"}, {NAME, CTRL_STRING, "EVERY_NAME"},
      {LEVEL, CTRL_NUMERIC, "EVERY_LEVEL"}, {HOLD, CTRL_TOGGLE_BUTTON, "EVERY_HOLD"},
      {CHECK, CTRL_CHECK_BOX, "EVERY_CHECK"}, {SWITCH, CTRL_BINARY_SWITCH, "EVERY_SWITCH"},
      {RING, CTRL_RING, "EVERY_RING"}, {LIST, CTRL_LIST_BOX, "EVERY_LIST"},
      {CHECKLIST, CTRL_CHECK_LIST, "EVERY_CHECKLIST"}, {TEXT, CTRL_TEXT_BOX, "EVERY_TEXT"},
      {MSG, CTRL_TEXT_MSG, "EVERY_MSG"}, {TIMER, CTRL_TIMER, "EVERY_TIMER"}, {LED, CTRL_LED, "EVERY_LED"},
      {METER, CTRL_METER, "EVERY_METER"}, {PICTURE, CTRL_PICTURE, "EVERY_PICTURE"},
      {FRAME, CTRL_DECORATION, "EVERY_FRAME"}, {PROGRESS, CTRL_SLIDE, "EVERY_PROGRESS"},
  };
  for (const auto &c : cases) {
    // Both targets are set afresh for each case, so a read that fails cannot pass on what the
    // control before it left behind.
    int style = -1;
    char name[64] = "";
    EXPECT_EQ(GetCtrlAttribute(p, c.control, ATTR_CTRL_STYLE, &style), 0) << c.constant;
    EXPECT_EQ(style, c.style) << c.constant;
    EXPECT_EQ(GetCtrlAttribute(p, c.control, ATTR_CONSTANT_NAME, name), 0);
    EXPECT_STREQ(name, c.constant);
  }
  char panelName[32], title[64];
  GetPanelAttribute(p, ATTR_CONSTANT_NAME, panelName);
  GetPanelAttribute(p, ATTR_TITLE, title);
  EXPECT_STREQ(panelName, "EVERY");
  EXPECT_STREQ(title, "Every control");
  int back = 0, top = 0;
  GetPanelAttribute(p, ATTR_BACKCOLOR, &back);
  GetPanelAttribute(p, ATTR_TOP, &top);
  EXPECT_EQ(back, 0xFFFFCC);
  EXPECT_EQ(top, 40);

  char text[64];
  ASSERT_EQ(GetCtrlVal(p, NAME, text), 0);
  // The literal is cut before the "e" because a hex escape takes in every hex digit that follows:
  // "\xdfe" would be one escape too large for a char.
  EXPECT_STREQ(text, "Messgr\xf6\xdf" "e");  // Windows-1252 bytes kept as they are
  double level = 0;
  GetCtrlVal(p, LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 2.5);
  int count = 0, check = 0, baud = 0, fmt = 0, field840 = 0;
  GetCtrlVal(p, COUNT, &count);
  GetCtrlVal(p, CHECK, &check);
  GetCtrlVal(p, RING, &baud);
  GetCtrlAttribute(p, LEVEL, ATTR_FORMAT, &fmt);
  GetCtrlAttribute(p, INSERT, ATTR_FIELD_840, &field840);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(check, 1);
  // A ring's value is that of its chosen item, not the item's position: 19200 here, while its
  // index is 1 until the list test inserts an item in front.
  EXPECT_EQ(baud, 19200);
  EXPECT_EQ(fmt, VAL_SCIENTIFIC_FORMAT);
  EXPECT_EQ(field840, 1);
  char onText[16], offText[16];
  GetCtrlAttribute(p, HOLD, ATTR_ON_TEXT, onText);
  GetCtrlAttribute(p, HOLD, ATTR_OFF_TEXT, offText);
  EXPECT_STREQ(onText, "Hold");
  EXPECT_STREQ(offText, "Run");
  double meter = 0, interval = 0;
  GetCtrlVal(p, METER, &meter);
  GetCtrlAttribute(p, TIMER, ATTR_INTERVAL, &interval);
  EXPECT_DOUBLE_EQ(meter, 42.5);
  EXPECT_DOUBLE_EQ(interval, 0.1);
  int bar = GetPanelMenuBar(p);
  EXPECT_GT(bar, 0);
}

TEST_F(UiTest, LoadErrorsGiveNegativeCodesAndALogLine) {
  // Besides the code, the log has to name the culprit: the file, the panel number or the callback
  // that was not found. Panel 3 of every.uir exists but names a function that cannot be resolved,
  // so it fails later than panel 99.
  struct Case { const char *file; int resource; int code; const char *logPart; };
  static const Case cases[] = {
      {"missing.uir", 1, UIEFileNotFound, "missing.uir"},
      {"every.uir", 99, UIEResourceNotFound, "no panel 99"},
      {"every.uir", 3, UIECallbackNotFound, "NoSuchCallback"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(LoadPanel(0, c.file, c.resource), c.code) << c.file << " " << c.resource;
    EXPECT_NE(cvi_test_last_log().find(c.logPart), std::string::npos) << cvi_test_last_log();
  }
  EXPECT_EQ(LoadMenuBar(0, "every.uir", 7), UIEResourceNotFound);
  // Panel 2 of this file loads in other tests, so the parent handle 12345 is the only thing wrong
  // with this call.
  EXPECT_EQ(LoadPanel(12345, "every.uir", 2), UIEInvalidPanel);
}

// Each attribute is set and read back through the public calls, then values, range limits,
// refusals and callback pointers follow on the same panel. Later steps therefore see the earlier
// changes, such as NAME being dimmed, hidden and an indicator; setting values from the program
// still works in that state.
TEST_F(UiTest, ValuesAndAttributesRoundTrip) {
  int p = loadEvery();
  ASSERT_GT(p, 0);
  struct IntCase { int control, attribute, value; };
  static const IntCase ints[] = {
      {NAME, ATTR_DIMMED, 1}, {NAME, ATTR_VISIBLE, 0}, {LEVEL, ATTR_TOP, 1000}, {LEVEL, ATTR_WIDTH, 123},
      {MSG, ATTR_TEXT_COLOR, 0xA0A0A0}, {MSG, ATTR_TEXT_BGCOLOR, VAL_TRANSPARENT}, {OK, ATTR_ZPLANE_POSITION, 0},
      {LED, ATTR_OFF_COLOR, 0xFF0000}, {METER, ATTR_FILL_COLOR, 0x7FFF00}, {NAME, ATTR_CTRL_MODE, VAL_INDICATOR},
      {LEVEL, ATTR_PRECISION, 0}, {INSERT, ATTR_FIELD_840, 0}, {NAME, ATTR_TEXT_POINT_SIZE, 12},
  };
  for (const auto &c : ints) {
    EXPECT_EQ(SetCtrlAttribute(p, c.control, c.attribute, c.value), 0) << c.attribute;
    // No value in the table is -1 as a plain test value would be, so a getter that returns 0
    // without writing anything shows up in the comparison.
    int back = -1;
    EXPECT_EQ(GetCtrlAttribute(p, c.control, c.attribute, &back), 0);
    EXPECT_EQ(back, c.value) << c.attribute;
  }
  EXPECT_EQ(SetCtrlAttribute(p, HOLD, ATTR_ON_TEXT, "An"), 0);
  char on[8];
  GetCtrlAttribute(p, HOLD, ATTR_ON_TEXT, on);
  EXPECT_STREQ(on, "An");

  EXPECT_EQ(SetCtrlVal(p, NAME, "abc"), 0);
  char text[16];
  GetCtrlVal(p, NAME, text);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(SetCtrlVal(p, HOLD, 1), 0);
  int hold = 0;
  GetCtrlVal(p, HOLD, &hold);
  EXPECT_EQ(hold, 1);
  // Range coercion of numerics, and an int control keeps ints.
  SetCtrlVal(p, LEVEL, 12.0);
  double level;
  GetCtrlVal(p, LEVEL, &level);
  // LEVEL runs from 0 to 10. A value outside is moved to the nearer end instead of being refused:
  // 12.0 becomes 10.0, and -3.0 below becomes 0.0.
  EXPECT_DOUBLE_EQ(level, 10.0);
  SetCtrlVal(p, LEVEL, -3.0);
  GetCtrlVal(p, LEVEL, &level);
  EXPECT_DOUBLE_EQ(level, 0.0);

  // Wrong kinds and unknown things are refused with codes, not crashes.
  EXPECT_EQ(SetCtrlVal(p, NAME, 5), UIEInvalidType);
  EXPECT_EQ(SetCtrlVal(p, LEVEL, "x"), UIEInvalidType);
  // A command button holds no value, so even an int is the wrong type. For the ring on the next
  // line the type is right, but 4711 belongs to none of its items, which gives a different code.
  EXPECT_EQ(SetCtrlVal(p, OK, 1), UIEInvalidType);
  EXPECT_EQ(SetCtrlVal(p, RING, 4711), UIEValueNotFound);
  EXPECT_EQ(SetCtrlAttribute(p, NAME, 999999, 1), UIEInvalidAttribute);
  EXPECT_EQ(SetCtrlAttribute(p, NAME, ATTR_CONSTANT_NAME, "X"), UIEReadOnlyAttribute);
  EXPECT_EQ(SetCtrlAttribute(p, 77, ATTR_DIMMED, 1), UIEInvalidControl);
  EXPECT_EQ(SetCtrlAttribute(9999, NAME, ATTR_DIMMED, 1), UIEInvalidPanel);
  int dummy;
  // The label is text, so an int target is refused by its type; the getter must not write
  // characters into it.
  EXPECT_EQ(GetCtrlAttribute(p, NAME, ATTR_LABEL_TEXT, &dummy), UIEInvalidType);

  // Callback data and function are replaceable at run time.
  int record = 0;
  EXPECT_EQ(SetCtrlAttribute(p, OK, ATTR_CALLBACK_DATA, &record), 0);
  void *data = nullptr;
  GetCtrlAttribute(p, OK, ATTR_CALLBACK_DATA, &data);
  EXPECT_EQ(data, &record);
  EXPECT_EQ(SetCtrlAttribute(p, OK, ATTR_CALLBACK_FUNCTION_POINTER, static_cast<CtrlCallbackPtr>(nullptr)), 0);
  // The pointer starts as something other than null, so the comparison passes only if the getter
  // really writes the null that was set just above.
  CtrlCallbackPtr cb = reinterpret_cast<CtrlCallbackPtr>(1);
  GetCtrlAttribute(p, OK, ATTR_CALLBACK_FUNCTION_POINTER, &cb);
  EXPECT_EQ(cb, nullptr);
}

// Follows one ring through insert, delete, replace and clear. The choice belongs to the item, not
// to its position, so the index moves whenever items in front of it come or go.
TEST_F(UiTest, ListItemsKeepOrderIndexAndChecks) {
  int p = loadEvery();
  int n = 0;
  GetNumListItems(p, RING, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(InsertListItem(p, RING, 0, "4800", 4800), 0);
  EXPECT_EQ(InsertListItem(p, RING, -1, "57600", 57600), 0);
  int idx = -1, value = 0;
  GetCtrlIndex(p, RING, &idx);
  EXPECT_EQ(idx, 2);  // still 19200 after an insert in front
  GetIndexFromValue(p, RING, &idx, 57600);
  // The ring began with three items; with 4800 in front and 57600 behind there are five, so the
  // appended one has index 4.
  EXPECT_EQ(idx, 4);
  GetValueFromIndex(p, RING, 0, &value);
  EXPECT_EQ(value, 4800);
  EXPECT_EQ(DeleteListItem(p, RING, 0, 2), 0);  // removes 4800 and 9600
  GetCtrlIndex(p, RING, &idx);
  GetCtrlVal(p, RING, &value);
  // The two items deleted both lay in front of the chosen one, so its index falls from 2 to 0
  // while the value stays 19200.
  EXPECT_EQ(idx, 0);
  EXPECT_EQ(value, 19200);
  EXPECT_EQ(ReplaceListItem(p, RING, 0, "off", 0), 0);
  char label[32];
  GetLabelFromIndex(p, RING, 0, label);
  EXPECT_STREQ(label, "off");
  // Three items are left, with indexes 0 to 2. After the clear below there is no chosen item at
  // all, and reading the value then gives the same code rather than an old value.
  EXPECT_EQ(SetCtrlIndex(p, RING, 5), UIEIndexOutOfRange);
  EXPECT_EQ(ClearListCtrl(p, RING), 0);
  EXPECT_EQ(GetCtrlVal(p, RING, &value), UIEIndexOutOfRange);

  char sensor[16];
  // This list box carries strings as item values. Setting a value does not add or rename an item:
  // it searches for the match and chooses it, so "rogowski" moves the index to 1.
  GetCtrlVal(p, LIST, sensor);
  EXPECT_STREQ(sensor, "clamp");
  EXPECT_EQ(SetCtrlVal(p, LIST, "rogowski"), 0);
  GetCtrlIndex(p, LIST, &idx);
  EXPECT_EQ(idx, 1);

  CheckListItem(p, CHECKLIST, 0, 1);
  CheckListItem(p, CHECKLIST, 2, 1);
  int checked = -1, nChecked = 0;
  IsListItemChecked(p, CHECKLIST, 1, &checked);
  GetNumCheckedItems(p, CHECKLIST, &nChecked);
  EXPECT_EQ(checked, 0);
  // The count covers the whole list, so 2 also shows that no further item is checked.
  EXPECT_EQ(nChecked, 2);
  EXPECT_EQ(InsertListItem(p, NAME, 0, "x", 1), UIEInvalidType);
}

// A label can carry codes that start with the escape character: "fg" and six hex digits give the
// text colour, "p" with a pixel number and a letter starts a column. In "a\033p170rb" the number
// is 170, the letter r is the alignment and b is already text; the code itself leaves a tab in the
// plain text. A label without a colour code reports -1.
TEST_F(UiTest, ListLabelEscapeCodes) {
  struct Case { const char *label; const char *plain; int color; int columns; int px0; char align0; };
  static const Case cases[] = {
      {"\033fgFF0000Clamp", "Clamp", 0xFF0000, 0, 0, 0},
      {"\033fg00A000ok\033p100lnext", "ok\tnext", 0x00A000, 1, 100, 'l'},
      {"a\033p170rb\033p300rc", "a\tb\tc", -1, 2, 170, 'r'},
      {"plain", "plain", -1, 0, 0, 0},
  };
  for (const auto &c : cases) {
    char plain[64];
    ListLabelStyle st;
    ASSERT_EQ(ParseListLabel(c.label, plain, sizeof plain, &st), 0) << c.plain;
    EXPECT_STREQ(plain, c.plain);
    EXPECT_EQ(st.textColor, c.color) << c.plain;
    EXPECT_EQ(st.columnCount, c.columns) << c.plain;
    // The first column's fields are compared only when the label has a column; the zeros in the
    // other cases are fillers.
    if (c.columns) {
      EXPECT_EQ(st.columnPixel[0], c.px0);
      EXPECT_EQ(st.columnAlign[0], c.align0);
    }
  }
  char plain[8];
  // "ZZ" is not a hex number, and in the next label "x" is not an alignment letter. A malformed
  // code gives an error instead of being shown as text, also when the caller passes no style to
  // fill.
  EXPECT_EQ(ParseListLabel("\033fgZZ", plain, sizeof plain, nullptr), UIEInvalidArgument);
  EXPECT_EQ(ParseListLabel("\033p12x", plain, sizeof plain, nullptr), UIEInvalidArgument);
}

TEST_F(UiTest, TextBoxLines) {
  int p = loadEvery();
  SetCtrlVal(p, TEXT, "first\n");
  SetCtrlVal(p, TEXT, "second\n");  // setting a text box appends
  // Index -1 puts the line at the end and 0 puts it in front, so the order is now zero, first,
  // second, third.
  InsertTextBoxLine(p, TEXT, -1, "third");
  InsertTextBoxLine(p, TEXT, 0, "zero");
  int n = 0, len = 0;
  GetNumTextBoxLines(p, TEXT, &n);
  // The newline at the end of each text set above closes its line and does not open an empty one,
  // otherwise the count would be above 4.
  EXPECT_EQ(n, 4);
  char line[260];
  GetTextBoxLine(p, TEXT, 2, line);
  EXPECT_STREQ(line, "second");
  ReplaceTextBoxLine(p, TEXT, 1, "one");
  GetTextBoxLineLength(p, TEXT, 1, &len);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(GetTextBoxLine(p, TEXT, 4, line), UIEIndexOutOfRange);
  char all[256];
  GetCtrlVal(p, TEXT, all);
  // Reading the value joins the lines and ends each with a newline, including those inserted or
  // replaced without one.
  EXPECT_STREQ(all, "zero\none\nsecond\nthird\n");
  ResetTextBox(p, TEXT, "");
  GetNumTextBoxLines(p, TEXT, &n);
  // Resetting to an empty text leaves no lines, not one empty line.
  EXPECT_EQ(n, 0);
}

TEST_F(UiTest, DuplicateDiscardAndBoundingRect) {
  int p = loadEvery();
  int printout = NewPanel(0, "print", 0, 0, 500, 800);
  ASSERT_GT(printout, 0);
  SetCtrlVal(p, NAME, "copied");
  // The copy goes to another panel under a new id, at top 5 and left 6. It takes along the current
  // value, set just before, as well as the style and the constant name, so that name does not
  // identify a single control.
  int dup = DuplicateCtrl(p, NAME, printout, "Copy", 5, 6);
  ASSERT_GT(dup, 0);
  char text[32], name[32];
  int style = 0, top = 0;
  GetCtrlVal(printout, dup, text);
  GetCtrlAttribute(printout, dup, ATTR_CONSTANT_NAME, name);
  GetCtrlAttribute(printout, dup, ATTR_CTRL_STYLE, &style);
  GetCtrlAttribute(printout, dup, ATTR_TOP, &top);
  EXPECT_STREQ(text, "copied");
  EXPECT_STREQ(name, "EVERY_NAME");
  EXPECT_EQ(style, CTRL_STRING);
  EXPECT_EQ(top, 5);

  // A text message sizes itself to its text; a button's rectangle is its own.
  int msg = NewCtrl(printout, CTRL_TEXT_MSG, "abcd", 10, 20);
  int h, w, t, l;
  ASSERT_EQ(GetCtrlBoundingRect(printout, msg, &t, &l, &h, &w), 0);
  int th, tw;
  // The expected size comes from the same text measurement instead of fixed numbers, so the test
  // holds whatever font is in use.
  GetTextDisplaySize("abcd", nullptr, &th, &tw);
  EXPECT_EQ(t, 10);
  EXPECT_EQ(l, 20);
  EXPECT_EQ(w, tw);
  EXPECT_EQ(h, th);
  int btn = NewCtrl(printout, CTRL_COMMAND_BUTTON, "Cancel", 100, 100);
  GetCtrlBoundingRect(printout, btn, &t, &l, &h, &w);
  EXPECT_EQ(w, 70);
  // A labelled field's rectangle takes its label in.
  GetCtrlBoundingRect(p, NAME, &t, &l, &h, &w);
  EXPECT_LT(t, 20);

  EXPECT_EQ(DiscardCtrl(printout, dup), 0);
  EXPECT_EQ(GetCtrlVal(printout, dup, text), UIEInvalidControl);
  // The id is dead after the first discard, so both reading and discarding it again are refused.
  EXPECT_EQ(DiscardCtrl(printout, dup), UIEInvalidControl);
}

// The callback is a plain function without data of its own, so it counts here. The test that
// installs it sets the counter to 0 first.
static int g_discards;
static int ChildDiscardCb(int, int event, void *, int, int) {
  if (event == EVENT_DISCARD) g_discards++;
  return 0;
}

// Discarding a panel has to reach everything below it: the child panel and the menu bar lose their
// handles, and both panels' callbacks hear EVENT_DISCARD.
TEST_F(UiTest, DiscardTakesChildrenAndMenuBarAndTellsCallbacks) {
  int p = loadEvery();
  int child = LoadPanel(p, "every.uir", 2);
  ASSERT_GT(child, 0);
  int parent = 0;
  GetPanelAttribute(child, ATTR_PANEL_PARENT, &parent);
  EXPECT_EQ(parent, p);
  g_discards = 0;
  // The child gets its own callback, which counts in g_discards, while the parent's discard is
  // looked for in g_seen under EveryPanelCb. That keeps the two notices apart, and the count of 1
  // shows the child is told exactly once.
  InstallPanelCallback(child, ChildDiscardCb, nullptr);
  // The menu bar's handle must be fetched now, because the panel can no longer be asked once it is
  // discarded.
  int bar = GetPanelMenuBar(p);
  EXPECT_EQ(DiscardPanel(p), 0);
  EXPECT_EQ(g_discards, 1);
  bool parentSawDiscard = false;
  for (const auto &s : g_seen)
    if (s.who == "EveryPanelCb" && s.event == EVENT_DISCARD) parentSawDiscard = true;
  EXPECT_TRUE(parentSawDiscard);
  int dummy;
  EXPECT_EQ(GetPanelAttribute(child, ATTR_TOP, &dummy), UIEInvalidPanel);
  EXPECT_EQ(GetMenuBarAttribute(bar, 3, ATTR_DIMMED, &dummy), UIEInvalidMenuBar);
  EXPECT_EQ(DiscardPanel(p), UIEInvalidPanel);
}

// A new panel is hidden until DisplayPanel, which also makes it the active one.
TEST_F(UiTest, PanelGeometryVisibilityAndNewControls) {
  int p = NewPanel(0, "tip", 10, 20, 30, 40);
  int v = -1;
  GetPanelAttribute(p, ATTR_VISIBLE, &v);
  EXPECT_EQ(v, 0);
  DisplayPanel(p);
  GetPanelAttribute(p, ATTR_VISIBLE, &v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(GetActivePanel(), p);
  SetPanelPos(p, 100, 200);
  SetPanelSize(p, 50, 60);
  int t, l, h, w;
  GetPanelAttribute(p, ATTR_TOP, &t);
  GetPanelAttribute(p, ATTR_LEFT, &l);
  GetPanelAttribute(p, ATTR_HEIGHT, &h);
  GetPanelAttribute(p, ATTR_WIDTH, &w);
  // Four numbers are packed into one so that a single comparison covers them: top 100, left 200,
  // height 50 and width 60 give 102005060, which still fits an int.
  EXPECT_EQ(t * 1000000 + l * 10000 + h * 100 + w, 100 * 1000000 + 200 * 10000 + 50 * 100 + 60);
  EXPECT_EQ(SetPanelSize(p, -1, 5), UIEInvalidAttributeValue);
  HidePanel(p);
  GetPanelAttribute(p, ATTR_VISIBLE, &v);
  EXPECT_EQ(v, 0);
  int timer = NewCtrl(p, CTRL_TIMER, "", 0, 0);
  int first = 0, next = -1;
  GetPanelAttribute(p, ATTR_PANEL_FIRST_CTRL, &first);
  GetCtrlAttribute(p, first, ATTR_NEXT_CTRL, &next);
  // The timer is the panel's only control, so it is the first of the chain, and a next control of
  // 0 marks the end.
  EXPECT_EQ(first, timer);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(NewCtrl(p, 4711, "", 0, 0), UIEInvalidType);
}

TEST_F(UiTest, TextMessageLabelIsItsTextAndDataTypeConvertsTheValue) {
  int p = loadEvery();
  SetCtrlAttribute(p, MSG, ATTR_LABEL_TEXT, "Connected");
  char text[32];
  GetCtrlVal(p, MSG, text);
  EXPECT_STREQ(text, "Connected");
  SetCtrlVal(p, MSG, "Offline");
  GetCtrlAttribute(p, MSG, ATTR_LABEL_TEXT, text);
  EXPECT_STREQ(text, "Offline");

  SetCtrlVal(p, COUNT, 7);
  ASSERT_EQ(SetCtrlAttribute(p, COUNT, ATTR_DATA_TYPE, VAL_DOUBLE), 0);
  // Once the control holds doubles it keeps the fraction. Going back to integer cuts it off rather
  // than rounding: 2.75 becomes 2, not 3.
  SetCtrlVal(p, COUNT, 2.75);
  double d = 0;
  GetCtrlVal(p, COUNT, &d);
  EXPECT_DOUBLE_EQ(d, 2.75);
  ASSERT_EQ(SetCtrlAttribute(p, COUNT, ATTR_DATA_TYPE, VAL_INTEGER), 0);
  int i = 0;
  GetCtrlVal(p, COUNT, &i);
  EXPECT_EQ(i, 2);
  // Changing the data type works between numeric types only: a numeric control cannot become a
  // string, nor a string control a number.
  EXPECT_EQ(SetCtrlAttribute(p, COUNT, ATTR_DATA_TYPE, VAL_STRING), UIEInvalidAttributeValue);
  EXPECT_EQ(SetCtrlAttribute(p, NAME, ATTR_DATA_TYPE, VAL_INTEGER), UIEInvalidAttributeValue);
}

// The program passes values of many integer and floating types; each must
// pick an overload and keep its value.
TEST_F(UiTest, ValuesOfEveryArithmeticTypeAreAccepted) {
  // Compiling is half of this test: an argument type that fits two overloads equally well would
  // stop the build. The values read back then show that the conversion kept them.
  int p = loadEvery();
  enum Colour { kGrey = 0xA0A0A0 };
  size_t length = 9;
  unsigned colour = 0xFF0000u;
  short small = 3;
  float level = 1.5f;
  long long big = 6;
  EXPECT_EQ(SetCtrlVal(p, COUNT, length), 0);
  int count = 0;
  GetCtrlVal(p, COUNT, &count);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(SetCtrlVal(p, COUNT, small), 0);
  EXPECT_EQ(SetCtrlVal(p, COUNT, big), 0);
  long asLong = 0;
  GetCtrlVal(p, COUNT, &asLong);
  EXPECT_EQ(asLong, 6);
  EXPECT_EQ(SetCtrlVal(p, LEVEL, level), 0);
  double d = 0;
  GetCtrlVal(p, LEVEL, &d);
  EXPECT_DOUBLE_EQ(d, 1.5);
  EXPECT_EQ(SetCtrlAttribute(p, MSG, ATTR_TEXT_COLOR, kGrey), 0);
  EXPECT_EQ(SetCtrlAttribute(p, LED, ATTR_ON_COLOR, colour), 0);
  EXPECT_EQ(SetCtrlAttribute(p, MSG, ATTR_WIDTH, length), 0);
  // A literal 0 is an int as well as a null pointer constant, and nullptr has a type of its own.
  // Both spellings must be accepted where an attribute holds a pointer.
  EXPECT_EQ(SetCtrlAttribute(p, OK, ATTR_CALLBACK_DATA, 0), 0);
  EXPECT_EQ(SetCtrlAttribute(p, OK, ATTR_CALLBACK_FUNCTION_POINTER, nullptr), 0);
  EXPECT_EQ(SetPanelAttribute(p, ATTR_CALLBACK_DATA, nullptr), 0);
  EXPECT_EQ(InsertListItem(p, RING, -1, "long", 115200L), 0);
  int idx = -1;
  EXPECT_EQ(GetIndexFromValue(p, RING, &idx, 115200L), 0);
  EXPECT_EQ(idx, 3);
}

TEST_F(UiTest, DamagedPanelFilesAreRefusedWithALogLine) {
  TempDir dir;
  // The code tells the kinds of damage apart: malformed or unknown entries are a bad format, an
  // absent menu bar is a missing resource, and an unknown function name is a missing callback. The
  // log must name the offending part.
  struct Case { const char *body; int code; const char *logPart; };
  static const Case cases[] = {
      {"[Panel 1]\n[Panel 1 Control 2]\nType = Gauge\n", UIEBadFileFormat, "no known type"},
      {"[Panel 1]\n[Panel 1 Control 2]\nType = String\nAttr.ATTR_NOTHING = 1\n", UIEBadFileFormat, "ATTR_NOTHING"},
      {"[Panel 1]\n[Panel 1 Control 2]\nType = Numeric\nAttr.ATTR_TEXT_COLOR = red\n", UIEBadFileFormat, "bad value"},
      {"[Panel 1]\n[Panel 1 Control 2]\nType = Numeric\nDataType = VAL_COMPLEX\n", UIEBadFileFormat, "VAL_COMPLEX"},
      {"[Panel 1]\n[Panel 1 Control 2]\nType = Ring\nItem.1 = a|1\nValue = 2\n", UIEBadFileFormat, "bad value"},
      {"[Panel 1]\nTop = high\n", UIEBadFileFormat, "bad Top"},
      {"[Panel 1]\nMenuBar = 4\n", UIEResourceNotFound, "no menu bar 4"},
      {"[Panel 1]\n[MenuBar 1]\n[MenuBar 1 Item 3]\nMenu = 2\n", UIEResourceNotFound, "no menu bar 9"},
      {"[MenuBar 9]\n[MenuBar 9 Item 3]\nMenu = 2\n", UIEBadFileFormat, "missing menu 2"},
      {"[MenuBar 9]\n[MenuBar 9 Menu 2]\n[MenuBar 9 Item 3]\nMenu = 2\nCallback = Nowhere\n", UIECallbackNotFound,
       "Nowhere"},
      {"[MenuBar 9]\nDimmer = NoDimmer\n", UIECallbackNotFound, "NoDimmer"},
  };
  int k = 0;
  for (const auto &c : cases) {
    std::string file = dir.file("bad" + std::to_string(k++) + ".uir");
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written out and closed before it is loaded.
    std::ofstream(file) << c.body;
    // A body that begins with a panel section is loaded as panel 1, the others as menu bar 9. The
    // case that expects "no menu bar 9" is the exception: it begins with a panel but holds only
    // menu bar 1, so it has to go through LoadMenuBar.
    int rc = std::string(c.body).find("[Panel") == 0 && std::string(c.logPart).find("menu bar 9") == std::string::npos
                 ? LoadPanel(0, file.c_str(), 1)
                 : LoadMenuBar(0, file.c_str(), 9);
    EXPECT_EQ(rc, c.code) << c.body;
    EXPECT_NE(cvi_test_last_log().find(c.logPart), std::string::npos) << cvi_test_last_log();
  }
  int dummy;
  EXPECT_EQ(GetPanelAttribute(1, ATTR_TOP, &dummy), UIEInvalidPanel);  // nothing half-loaded stays
}

TEST_F(UiTest, PointerShapesAndSettingsReadBack) {
  static const int cursors[] = {VAL_ZOOM_CURSOR, VAL_PAN_CURSOR, VAL_HELP_CURSOR, VAL_BUSY_CURSOR, VAL_DEFAULT_CURSOR};
  for (int c : cursors) {
    ASSERT_EQ(SetMouseCursor(c), 0);
    int back = -1;
    GetMouseCursor(&back);
    EXPECT_EQ(back, c);
  }
  EXPECT_EQ(SetMouseCursor(99), UIEInvalidAttributeValue);
  SetWaitCursor(1);
  EXPECT_EQ(GetWaitCursor(), 1);
  // The call returns the setting it replaces: 1 here, because breaking is on at the start, then 0.
  // The second call puts it back on.
  EXPECT_EQ(SetBreakOnLibraryErrors(0), 1);
  EXPECT_EQ(SetBreakOnLibraryErrors(1), 0);
  EXPECT_EQ(SetSleepPolicy(VAL_SLEEP_MORE), 0);
  EXPECT_EQ(GetSleepPolicy(), VAL_SLEEP_MORE);
  EXPECT_STREQ(GetUILErrorString(UIEOutOfMemory), "Out of memory");
  EXPECT_EQ(UIEOutOfMemory, -12);
}

// Position 0 is the front and n - 1 the back. Moving a control to a position shifts the others
// instead of sharing the number: with OK brought to 0, INSERT slides to 1. A duplicate enters at
// the front.
TEST_F(UiTest, ZPlaneAndTabPositionsAreUniqueOrders) {
  int p = loadEvery();
  int z = -1, n = 0;
  GetPanelAttribute(p, ATTR_NUM_CTRLS, &n);
  GetCtrlAttribute(p, INSERT, ATTR_ZPLANE_POSITION, &z);
  EXPECT_EQ(z, 0);  // the last control of the file lies in front
  GetCtrlAttribute(p, OK, ATTR_ZPLANE_POSITION, &z);
  EXPECT_EQ(z, n - 1);
  SetCtrlAttribute(p, OK, ATTR_ZPLANE_POSITION, 0);
  GetCtrlAttribute(p, OK, ATTR_ZPLANE_POSITION, &z);
  EXPECT_EQ(z, 0);
  GetCtrlAttribute(p, INSERT, ATTR_ZPLANE_POSITION, &z);
  EXPECT_EQ(z, 1);
  int dup = DuplicateCtrl(p, NAME, p, "copy", 0, 0);
  GetCtrlAttribute(p, dup, ATTR_ZPLANE_POSITION, &z);
  EXPECT_EQ(z, 0);

  // Tab order: moving NAME behind LEVEL changes what Tab reaches.
  int pos = -1;
  // NAME comes before LEVEL in the file. If OK, NAME and LEVEL stood at 0, 1 and 2, moving NAME to
  // 2 would let LEVEL slide to 1, so the order becomes OK, LEVEL, NAME.
  GetCtrlAttribute(p, LEVEL, ATTR_CTRL_TAB_POSITION, &pos);
  SetCtrlAttribute(p, NAME, ATTR_CTRL_TAB_POSITION, pos);
  int next = 0;
  GetCtrlAttribute(p, LEVEL, ATTR_NEXT_CTRL, &next);
  EXPECT_EQ(next, NAME);
  GetCtrlAttribute(p, OK, ATTR_NEXT_CTRL, &next);
  EXPECT_EQ(next, LEVEL);
}

TEST_F(UiTest, ScrollRangeOfAChildAreaFollowsItsContent) {
  int area = NewPanel(0, "area", 0, 0, 400, 600);
  SetPanelAttribute(area, ATTR_FRAME_THICKNESS, 2);
  int child = NewPanel(area, "child", 300, 500, 200, 250);  // reaches 500+250+4 right, 300+200+4 down
  DisplayPanel(child);
  int h = -1, v = -1;
  GetPanelAttribute(area, ATTR_HSCROLL_OFFSET_MAX, &h);
  GetPanelAttribute(area, ATTR_VSCROLL_OFFSET_MAX, &v);
  // The range is how far the content reaches beyond the view: 754 - 600 = 154 across and 504 - 400
  // = 104 down. With a vertical bar the view is 583 wide, and the range grows to 171.
  EXPECT_EQ(h, 754 - 600);
  EXPECT_EQ(v, 504 - 400);
  SetPanelAttribute(area, ATTR_SCROLL_BARS, VAL_BOTH_SCROLL_BARS);
  GetPanelAttribute(area, ATTR_HSCROLL_OFFSET_MAX, &h);
  EXPECT_EQ(h, 754 - (600 - 17));  // the vertical bar takes its width off the view
  HidePanel(child);
  GetPanelAttribute(area, ATTR_HSCROLL_OFFSET_MAX, &h);
  // A hidden child no longer counts as content, so nothing is left to scroll to.
  EXPECT_EQ(h, 0);
  EXPECT_EQ(SetPanelAttribute(area, ATTR_HSCROLL_OFFSET_MAX, 5), UIEReadOnlyAttribute);
  SetPanelAttribute(area, ATTR_HSCROLL_OFFSET, 40);
  GetPanelAttribute(area, ATTR_HSCROLL_OFFSET, &h);
  // The maximum is worked out and read-only, but the offset is kept as set: 40 reads back although
  // the range is 0 at this point.
  EXPECT_EQ(h, 40);
}
