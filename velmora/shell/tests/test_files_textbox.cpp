// The file-exists test with its popup, text measurement in a control's font
// and the scrolling insertion into text and list boxes.
#include <string>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "shell/custom_files.h"
#include "shell/custom_textbox.h"
#include "shell_fixture.h"

// Checks helpers that sit directly on the user interface library, by reading back what the library
// then reports: popups and beeps, text sizes, scroll positions. The file tests install their own
// message texts first, because the popup's title and body come from there. The text box tests
// build a fresh panel each and compare with values obtained from the library itself, so they do
// not depend on the fonts or control sizes of the machine.
class Files : public ShellTest {};

TEST_F(Files, MissingFileBeepsAndNamesThePath) {
  // 2.021 supplies the title and 2.022 the body. #pfadname# is replaced by the path, and each
  // semicolon becomes a line break that swallows a following blank, so "; Check it;Then" gives two
  // lines without indentation.
  useMessages({"2.021\tFile not found", "2.022\tThe file #pfadname#; was not found; Check it;Then retry"});
  writeFile(file("there.txt"), "x");
  EXPECT_EQ(IstFileVorhanden(file("there.txt").c_str(), 0), 0);
  // The second argument 1 suppresses beep and popup; the result is -1 either way, so callers can
  // probe for a file quietly.
  EXPECT_EQ(IstFileVorhanden(file("absent.txt").c_str(), 1), -1);
  EXPECT_TRUE(cvi_test_popups().empty()) << "quiet";
  EXPECT_EQ(cvi_test_beeps(), 0);

  // Another popup is left open on purpose: the error message has to clear it away first.
  int other = NewPanel(0, "other popup", 0, 0, 50, 50);
  InstallPopup(other);
  EXPECT_EQ(IstFileVorhanden(file("absent.txt").c_str(), 0), -1);
  EXPECT_EQ(cvi_test_beeps(), 1);
  auto shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "File not found");
  EXPECT_EQ(shown[0].message, "The file " + file("absent.txt") + "\nwas not found\nCheck it\nThen retry");
  EXPECT_EQ(GetActivePopup(), 0) << "other popups are removed";

  cvi_test_clear_popups();
  // Texts passed in replace the installed ones, but the placeholder is still filled in.
  FehlerMeldung_FileNotFound("p", "Own title", "Own #pfadname# text");
  shown = cvi_test_popups();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Own title");
  EXPECT_EQ(shown[0].message, "Own p text");
}

class TextBoxes : public ShellTest {};

TEST_F(TextBoxes, MeasuresInTheControlsFont) {
  int panel = NewPanel(0, "t", 0, 0, 300, 300);
  int box = NewCtrl(panel, CTRL_TEXT_BOX, "", 0, 0);
  int button = NewCtrl(panel, CTRL_COMMAND_BUTTON, "OK", 100, 0);
  int expectedHeight = 0, expectedWidth = 0;
  char font[256] = "";
  ASSERT_GE(GetCtrlAttribute(panel, box, ATTR_TEXT_FONT, font), 0);
  int size = 0;
  GetCtrlAttribute(panel, box, ATTR_TEXT_POINT_SIZE, &size);
  // Rebuilds the box's font from its typeface and point size, in plain style, so that the
  // library's own measurement gives the reference values.
  CreateMetaFont("ReferenceFont", font, size, 0, 0, 0, 0);
  GetTextDisplaySize("Measured text", "ReferenceFont", &expectedHeight, &expectedWidth);
  EXPECT_EQ(TextWidth(panel, box, "Measured text"), expectedWidth);
  EXPECT_EQ(TextHeight(panel, box, "Measured text"), expectedHeight);
  EXPECT_GT(TextWidth(panel, box, "Measured text"), TextWidth(panel, box, "Measured"));
  EXPECT_GT(TextWidth(panel, button, "Measured text"), 0) << "a button measures in some font";
}

TEST_F(TextBoxes, InsertedLinesScrollIntoView) {
  int panel = NewPanel(0, "t", 0, 0, 300, 300);
  int box = NewCtrl(panel, CTRL_TEXT_BOX, "", 0, 0);
  SetCtrlAttribute(panel, box, ATTR_WIDTH, 120);
  int visible = 0;
  GetCtrlAttribute(panel, box, ATTR_VISIBLE_LINES, &visible);
  ASSERT_GT(visible, 0);
  int lines = 0;
  // Position -1 appends, and the result is the number of lines afterwards. Three lines more than
  // fit push the first three out: with 5 visible lines there would be 8, and the box would show 3
  // to 7, counted from 0.
  for (int i = 0; i < visible + 3; i++) lines = InsertLineInTextBoxAndMakeItVisible(panel, box, -1, "line", 0);
  EXPECT_EQ(lines, visible + 3);
  int first = -1, bars = -1;
  GetCtrlAttribute(panel, box, ATTR_FIRST_VISIBLE_LINE, &first);
  GetCtrlAttribute(panel, box, ATTR_SCROLL_BARS, &bars);
  EXPECT_EQ(first, 3) << "the last line shows";
  EXPECT_EQ(bars, VAL_VERT_SCROLL_BAR);
  // 200 wide letters cannot fit in 120 pixels, so a horizontal bar has to join the vertical one
  // that is already there.
  InsertLineInTextBoxAndMakeItVisible(panel, box, 0, std::string(200, 'W').c_str(), 0);
  GetCtrlAttribute(panel, box, ATTR_SCROLL_BARS, &bars);
  EXPECT_EQ(bars, VAL_BOTH_SCROLL_BARS) << "a line wider than the box";
  char text[256];
  GetTextBoxLine(panel, box, 0, text);
  EXPECT_EQ(std::string(text), std::string(200, 'W')) << "line 0 replaced";

  int list = NewCtrl(panel, CTRL_LIST_BOX, "", 0, 150);
  int items = 0;
  for (int i = 0; i < 30; i++) items = InsertLineInListBoxAndMakeItVisible(panel, list, -1, "item", 0);
  EXPECT_EQ(items, 30);
  int index = -1;
  GetCtrlIndex(panel, list, &index);
  // Indices count from 0, so the last of 30 items is 29.
  EXPECT_EQ(index, 29) << "the last item is selected";
}
