// Moving, stacking and labelling controls, check-box rows, locked controls,
// colours, numeric formats by magnitude and shortened paths.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "control_layout.h"
#include "cvi_graph.h"
#include "cvi_userint.h"

// The value starts at 0, so a read that stores nothing yields 0 instead of an undefined number.
static int ctrl_attr(int panel, int control, int attribute) {
  int value = 0;
  GetCtrlAttribute(panel, control, attribute, &value);
  return value;
}

// control < 0 names the panel itself.
static void add_to(int panel, int control, int attribute, int offset) {
  int value = 0;
  if (control < 0) {
    GetPanelAttribute(panel, attribute, &value);
    SetPanelAttribute(panel, attribute, value + offset);
  } else {
    GetCtrlAttribute(panel, control, attribute, &value);
    SetCtrlAttribute(panel, control, attribute, value + offset);
  }
}

// The offset is added to the present position, so repeated calls add up. A direction other than 0
// or 1 changes nothing, and the result is 0 either way.
int ContolsMove(int panel, int control, int direction, int offset) {
  if (direction == 0 || direction == 1) add_to(panel, control, direction == 1 ? ATTR_LEFT : ATTR_TOP, offset);
  return 0;
}

int ContolsChangeSize(int panel, int control, int direction, int offset) {
  if (direction == 0 || direction == 1) add_to(panel, control, direction == 1 ? ATTR_WIDTH : ATTR_HEIGHT, offset);
  return 0;
}

// The target takes over the source's place; the source is only read. Both switches react to
// exactly 1, so another non-zero value counts as off.
int ControlsUebereinanderPositionieren(int panel, int source, int target, int withSize, int toFront) {
  SetCtrlAttribute(panel, target, ATTR_TOP, ctrl_attr(panel, source, ATTR_TOP));
  SetCtrlAttribute(panel, target, ATTR_LEFT, ctrl_attr(panel, source, ATTR_LEFT));
  if (withSize == 1) {
    SetCtrlAttribute(panel, target, ATTR_HEIGHT, ctrl_attr(panel, source, ATTR_HEIGHT));
    SetCtrlAttribute(panel, target, ATTR_WIDTH, ctrl_attr(panel, source, ATTR_WIDTH));
  }
  // Plane 0 is the frontmost one.
  if (toFront == 1) SetCtrlAttribute(panel, target, ATTR_ZPLANE_POSITION, 0);
  return 0;
}

static std::vector<int> controls_of(int panel) {
  std::vector<int> controls;
  int control = 0;
  GetPanelAttribute(panel, ATTR_PANEL_FIRST_CTRL, &control);
  // The limit ends the walk even if the chain of next controls never comes to 0; a failed read
  // ends it too.
  while (control > 0 && controls.size() < 10000) {
    controls.push_back(control);
    if (GetCtrlAttribute(panel, control, ATTR_NEXT_CTRL, &control) < 0) break;
  }
  return controls;
}

int AlleControlsEinesPanelsAusblenden(int panel, int visible) {
  for (int control : controls_of(panel)) SetCtrlAttribute(panel, control, ATTR_VISIBLE, visible);
  return 0;
}

// Returns how many visible controls overlap this one from in front, so 0 is the answer that means
// it is on top.
int CheckIfControlIsOnTop(int panel, int control) {
  int top = 0, left = 0, height = 0, width = 0;
  GetCtrlBoundingRect(panel, control, &top, &left, &height, &width);
  int plane = ctrl_attr(panel, control, ATTR_ZPLANE_POSITION);
  int count = 0;
  for (int other : controls_of(panel)) {
    if (other == control || !ctrl_attr(panel, other, ATTR_VISIBLE)) continue;
    int t = 0, l = 0, h = 0, w = 0;
    GetCtrlBoundingRect(panel, other, &t, &l, &h, &w);
    // The comparisons are strict, so rectangles that merely touch do not overlap: one from 10 with
    // height 20 and another starting at 30 stay apart.
    bool overlaps = t < top + height && top < t + h && l < left + width && left < l + w;
    if (overlaps && ctrl_attr(panel, other, ATTR_ZPLANE_POSITION) < plane) count++;
  }
  return count;
}

void AdjustLabelPositionToControl(int panel, int control, int side, const char *labelText) {
  SetCtrlAttribute(panel, control, ATTR_LABEL_VISIBLE, 1);
  // The text is set before the label's width and height are read below, so that the position is
  // worked out for the new text and not for the previous one.
  SetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, labelText ? labelText : "");
  int left = ctrl_attr(panel, control, ATTR_LEFT);
  int labelLeft = side == 1 ? left + ctrl_attr(panel, control, ATTR_WIDTH) + 5
                            : left - 5 - ctrl_attr(panel, control, ATTR_LABEL_WIDTH);
  // A control at left 100 with width 20 gets its label at 125 for side 1; for another side, a
  // label 40 wide goes to 55 and ends 5 pixels before the control.
  SetCtrlAttribute(panel, control, ATTR_LABEL_LEFT, labelLeft);
  // Beside the control, in its row: a label left above it would stand over
  // the row before and run into that row's texts.
  int labelTop = ctrl_attr(panel, control, ATTR_TOP) +
                 (ctrl_attr(panel, control, ATTR_HEIGHT) - ctrl_attr(panel, control, ATTR_LABEL_HEIGHT)) / 2;
  // With top 50, height 20 and a label 14 high the label's top is 53. A label higher than the
  // control gives a negative half and stands out above and below it.
  SetCtrlAttribute(panel, control, ATTR_LABEL_TOP, labelTop);
}

int SetCursorYposToCenter(int panel, int graph, int cursor) {
  // A cursor number below 1 stands for the graph's active cursor.
  if (cursor < 1) GetActiveGraphCursor(panel, graph, &cursor);
  double x = 0, y = 0, yMin = 0, yMax = 0;
  GetGraphCursor(panel, graph, cursor, &x, &y);
  int mode = 0;
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &yMin, &yMax);
  // The cursor keeps its x; only y moves, to the middle of the left axis range.
  return SetGraphCursor(panel, graph, cursor, x, (yMin + yMax) / 2);
}

int SetCursorsOnXRange(int panel, int graph) {
  int mode = 0;
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &xMin, &xMax);
  GetAxisScalingMode(panel, graph, VAL_LEFT_YAXIS, &mode, &yMin, &yMax);
  int error = SetGraphCursor(panel, graph, 1, xMin, (yMin + yMax) / 2);
  // If cursor 1 cannot be set, its error is returned and cursor 2 is left alone.
  return error < 0 ? error : SetGraphCursor(panel, graph, 2, xMax, (yMin + yMax) / 2);
}

int SetCursorWithinXRange(int panel, int graph, int cursor, double x, double y) {
  int mode = 0;
  double xMin = 0, xMax = 0;
  GetAxisScalingMode(panel, graph, VAL_XAXIS, &mode, &xMin, &xMax);
  // min and max let the test work with the limits in either order. A value exactly on a limit
  // counts as inside.
  if (x < std::min(xMin, xMax) || x > std::max(xMin, xMax)) return -1;
  return SetGraphCursor(panel, graph, cursor, x, y);
}

// Selects the entry nearest to the value, with the midpoints between neighbours as borders; the
// entries must be in ascending order. For 10, 20 and 50 the borders are 15 and 35, so 18 selects
// index 1. A value below 0 or above 1e10, or an empty list, selects nothing: the item count is
// returned and both outputs keep their contents.
int SetValueInListControl(int panel, int listControl, double value, double *chosenValue, int *index) {
  int count = 0;
  GetNumListItems(panel, listControl, &count);
  std::vector<double> values(static_cast<size_t>(std::max(count, 0)));
  // The run-time writes each value in the control's own data type, so the list must hold doubles.
  for (int k = 0; k < count; k++) GetValueFromIndex(panel, listControl, k, &values[static_cast<size_t>(k)]);
  double low = 0;
  for (int k = 0; k < count; k++) {
    double high = k + 1 < count ? (values[static_cast<size_t>(k)] + values[static_cast<size_t>(k) + 1]) / 2 : 1e10;
    // Both ends are inclusive, so a value exactly on a midpoint goes to the lower index: 15
    // between 10 and 20 selects 10.
    if (value >= low && value <= high) {
      SetCtrlIndex(panel, listControl, k);
      if (chosenValue) *chosenValue = values[static_cast<size_t>(k)];
      if (index) *index = k;
      return k;
    }
    low = high;
  }
  return count;
}

// Boxes 1 and 4 share the first column, 2 and 5 the second, and box 3 stands in the third. Box 1
// must exist, because its left edge and width set the measure for all columns. With left 10, width
// 15, default gaps and widest labels of 80 and 60, the boxes start at 10, 140 and 250 and their
// labels at 30, 160 and 270.
int CheckBoxenPositionieren(int panel, int box1, int box2, int box3, int box4, int box5, int columnGap, int labelGap) {
  if (columnGap < 0) columnGap = 30;
  if (labelGap < 0) labelGap = 5;
  auto labelWidth = [&](int box) { return box < 0 ? 0 : ctrl_attr(panel, box, ATTR_LABEL_WIDTH); };
  auto setLeft = [&](int box, int attribute, int value) {
    if (box >= 0) SetCtrlAttribute(panel, box, attribute, value);
  };
  // The wider label of each column decides where the next column starts, so that neither row runs
  // into it.
  int L1 = std::max(labelWidth(box1), labelWidth(box4)), L2 = std::max(labelWidth(box2), labelWidth(box5));
  int b = ctrl_attr(panel, box1, ATTR_WIDTH);
  int x = ctrl_attr(panel, box1, ATTR_LEFT) + b + labelGap;
  setLeft(box1, ATTR_LABEL_LEFT, x);
  setLeft(box4, ATTR_LABEL_LEFT, x);
  x += L1 + columnGap;
  setLeft(box2, ATTR_LEFT, x);
  setLeft(box5, ATTR_LEFT, x);
  x += b + labelGap;
  setLeft(box2, ATTR_LABEL_LEFT, x);
  setLeft(box5, ATTR_LABEL_LEFT, x);
  if (box3 >= 0) {
    int left3 = x + L2 + columnGap;
    SetCtrlAttribute(panel, box3, ATTR_LEFT, left3);
    SetCtrlAttribute(panel, box3, ATTR_LABEL_LEFT, left3 + b + labelGap);
  }
  return 0;
}

// Only controls that have on and off colours take them.
static void set_on_off_colours(int panel, int control, int colour) {
  int style = ctrl_attr(panel, control, ATTR_CTRL_STYLE);
  if (style == CTRL_TOGGLE_BUTTON || style == CTRL_CHECK_BOX || style == CTRL_BINARY_SWITCH || style == CTRL_LED) {
    SetCtrlAttribute(panel, control, ATTR_ON_COLOR, colour);
    SetCtrlAttribute(panel, control, ATTR_OFF_COLOR, colour);
  }
}

// A control or label of 0 is absent and skipped. The control becomes an indicator, which the user
// cannot edit, and blends into the panel's background.
void LockControlAndDimmAssociatedLabels(int panel, int control, int label1, int label2, int label3, int hideValue) {
  int background = 0;
  GetPanelAttribute(panel, ATTR_BACKCOLOR, &background);
  int dimmed = ChangeColorBrightness(background, 0.8);
  if (control != 0) {
    SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_INDICATOR);
    SetCtrlAttribute(panel, control, ATTR_TEXT_BGCOLOR, background);
    set_on_off_colours(panel, control, background);
    SetCtrlAttribute(panel, control, ATTR_LABEL_COLOR, dimmed);
    // Text in the background's colour makes the value invisible while the control still holds it.
    if (hideValue == 1) SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, background);
  }
  for (int label : {label1, label2, label3})
    if (label != 0) SetCtrlAttribute(panel, label, ATTR_TEXT_COLOR, dimmed);
}

// Sets fixed colours, black on white, and hot mode; whatever the control had before it was locked
// is not remembered.
void UnLockControlAndUnDimmAssociatedLabels(int panel, int control, int label1, int label2, int label3) {
  if (control != 0) {
    SetCtrlAttribute(panel, control, ATTR_CTRL_MODE, VAL_HOT);
    SetCtrlAttribute(panel, control, ATTR_TEXT_BGCOLOR, VAL_WHITE);
    set_on_off_colours(panel, control, VAL_WHITE);
    SetCtrlAttribute(panel, control, ATTR_LABEL_COLOR, VAL_BLACK);
    SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, VAL_BLACK);
  }
  for (int label : {label1, label2, label3})
    if (label != 0) SetCtrlAttribute(panel, label, ATTR_TEXT_COLOR, VAL_BLACK);
}

int ChangeColorBrightness(int colour, double factor) {
  // Each part is cut to a whole number and held at 255, so that it cannot spill into the next
  // colour: 200 with factor 1.5 gives 255, not 300. The factor must not be negative.
  auto scale = [factor](int part) { return std::min(255, static_cast<int>(part * factor)); };
  return scale((colour >> 16) & 0xFF) * 65536 + scale((colour >> 8) & 0xFF) * 256 + scale(colour & 0xFF);
}

int NumericControl_SetValueAndFormat(int panel, int control, double value, double upperLimit, double lowerLimit,
                                     int digits, int decimals, int innerFormat, int outerFormat) {
  int n = 0;
  // Counts the digits before the decimal point: 123.4 gives 3. Values below 1 are raised to one
  // digit for the leading zero.
  for (double magnitude = std::fabs(value); magnitude >= 1; magnitude /= 10) n++;
  n = std::max(n, 1);
  SetCtrlVal(panel, control, value);
  double magnitude = std::fabs(value);
  // Zero is excepted, as it would otherwise fall below the lower limit and take the outer format.
  // The lower limit itself still belongs to the inner range, the upper one does not.
  if (value != 0 && (magnitude < lowerLimit || magnitude >= upperLimit)) {
    SetCtrlAttribute(panel, control, ATTR_FORMAT, outerFormat);
    SetCtrlAttribute(panel, control, ATTR_PRECISION, digits - 1);
  } else {
    SetCtrlAttribute(panel, control, ATTR_FORMAT, innerFormat);
    // Decimals fill what the whole digits leave, up to the given maximum: with 5 digits and 3
    // decimals, 123.4 gets 2 and 1.5 gets 3. A number with more whole digits than allowed gets
    // none.
    SetCtrlAttribute(panel, control, ATTR_PRECISION, std::max(0, std::min(digits - n, decimals)));
  }
  return 0;
}

int PfadAusdrueckeVerkuerzen(char *path, int partsKept) {
  std::vector<std::string> parts;
  std::string text(path);
  size_t start = 0;
  for (size_t end; (end = text.find('\\', start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  int last = static_cast<int>(parts.size()) - 1;
  // Nothing lies between the first two parts and the kept ones, so the path stays as it is.
  if (partsKept >= last || last < 2) return 0;
  std::string result = parts[0] + "\\" + parts[1] + "\\";
  // Each dropped folder leaves its own "...", and the file name counts as a kept part.
  // C:\a\b\c\d.txt has last = 4: keeping 2 gives C:\a\...\c\d.txt, keeping 1 gives
  // C:\a\...\...\d.txt.
  for (int k = 2; k < last; k++) result += k <= last - partsKept ? std::string("...\\") : parts[static_cast<size_t>(k)] + "\\";
  result += parts[static_cast<size_t>(last)];
  // A one-letter folder grows to "...": callers hold display paths in full-path buffers.
  std::strcpy(path, result.c_str());
  return 0;
}
