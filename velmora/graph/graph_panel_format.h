// How a graph panel is laid out and shown: the call with which every
// evaluation finishes showing a graph panel, the full-size layout that hides
// the caption and read-out fields, the cascading of a new panel below the
// previous one and the automatic sizing of the caption fields on the left.
#pragma once

// The caption and read-out fields of a graph panel, the caption column (on
// the left; the graph begins 8 pixels to its right) first; the second is
// the other caption field that follows the mouse.
enum { kCaptionFieldCount = 12 };
extern const int kCaptionFields[kCaptionFieldCount];

// Draws and shows the panel |panel| (callers pass graph_control's result,
// which may be negative); the hide-plots panel's answer, 0 for panel 0.
int GraphPanelFormatierenUndAnzeigen(int panel);
// The full-size or the normal layout, by the tool panel's full-size button.
int TextFelder_Ausblenden(int panel);
// Places a new panel 20 pixels below and right of the previous one, back at
// the child area's top or left edge where it would leave it.
void VersatzGraphPanel(int panel, int previousPanel);
// Sizes one caption field to its text while the mouse (panel coordinates)
// is on it or within 4 pixels of it, else back to 100 x 19.
int GrosseLeftRightTitelAnpassen(int panel, int control, int mouseY, int mouseX);
// Extended mouse-move events: the two caption fields follow the mouse.
int LeftTitle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RightTitle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The callbacks above by name (panel file "graph_d.uir").
void GraphPanelFormat_RegisterCallbacks(void);
