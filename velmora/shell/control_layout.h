// Geometric and cosmetic helpers shared by the dialogs: outer window
// geometry over up to three monitors, centring popups, snapping child panels,
// moving and stacking controls, check-box rows, locked controls, numeric
// formats by magnitude and shortened paths.
#pragma once

struct MonitorArea {
  int top, left, height, width;
};

enum { kSnapDistance = 10 };

// ---- Whole panels.
int GetAreaFromAllMonitors(MonitorArea *area);
int GetSystemMetrics_FrameThickness(int panel, int dialogStyle, int *frameX, int *frameY, int *titleBar);
// A negative reference panel asks for the dialog frame; outputs may be null.
int GetPanelSizeAndPositionInclFrame(int panel, int referencePanel, int *top, int *left, int *height, int *width);
int SetPanelSizeAndPositionInclFrame(int panel, int referencePanel, int top, int left, int height, int width);
int LoadPopupPanelAndCenterItToMainPanel(const char *fileName, int resourceId, int referencePanel, int noPopup);
// The panel or area snapped to, or -1.
int SnapToPanelFrame(int panel, int snapToPanels, int snapToArea);
// Non-zero on success (then x and y are written).
int GetScreenCursorPosition(int *x, int *y);

// ---- Controls (control < 0: the panel itself; direction 1 left/width, 0 top/height).
int ContolsMove(int panel, int control, int direction, int offset);
int ContolsChangeSize(int panel, int control, int direction, int offset);
int ControlsUebereinanderPositionieren(int panel, int source, int target, int withSize, int toFront);
int AlleControlsEinesPanelsAusblenden(int panel, int visible);
int CheckIfControlIsOnTop(int panel, int control);
// Side 1: the label 5 pixels right of the control; other sides left of it;
// either way in the control's row, centred on its height.
void AdjustLabelPositionToControl(int panel, int control, int side, const char *labelText);
int SetCursorYposToCenter(int panel, int graph, int cursor);
// Cursors 1 and 2 on the ends of the shown x range, centred in y: a time
// graph just scaled to its data still has its cursors at 0, outside the
// range, where a person sees none and the span between them reads as none.
int SetCursorsOnXRange(int panel, int graph);
// The cursor set only where the shown x range holds x (a span never marked
// is 0 to 0): 0 when set, -1 when left where it was.
int SetCursorWithinXRange(int panel, int graph, int cursor, double x, double y);
int SetValueInListControl(int panel, int listControl, double value, double *chosenValue, int *index);
// Negative boxes are absent; a negative column gap is 30, label gap 5.
int CheckBoxenPositionieren(int panel, int box1, int box2, int box3, int box4, int box5, int columnGap, int labelGap);
void LockControlAndDimmAssociatedLabels(int panel, int control, int label1, int label2, int label3, int hideValue);
void UnLockControlAndUnDimmAssociatedLabels(int panel, int control, int label1, int label2, int label3);
int ChangeColorBrightness(int colour, double factor);
int NumericControl_SetValueAndFormat(int panel, int control, double value, double upperLimit, double lowerLimit,
                                     int digits, int decimals, int innerFormat, int outerFormat);
// Folders between the first two parts and the last *partsKept* become "...".
int PfadAusdrueckeVerkuerzen(char *path, int partsKept);
