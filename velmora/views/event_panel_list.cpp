// The event panel list. The arrangements measure a graph panel and the
// event choice panel from their panel files, so that the places fit beside
// the evaluation panel and the graph tool panel whatever size the files
// give them; all arithmetic is in whole pixels, divisions truncate.
#include "event_panel_list.h"

#include <cstdio>
#include <string>

#include "cvi_userint.h"
#include "graph/graph_panel_window.h"
#include "shell/main_window.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"

EventPanelPlace EventPanelList[kEventPanelPlaces];

namespace {

const char *const kSection = "EventPanelList";
enum { kArrangeItemFirst = 14, kArrangeItemSecond = 18 };
// Five places step over four gaps, but the step is a third of the room:
// the last places overlap the edge as the windows' own arrangement does.
enum { kStepDivisor = 3 };

bool valid_place(int place) { return place >= 0 && place < kEventPanelPlaces; }

// Only a negative status counts as gone; the visible value itself is ignored, so a hidden panel
// still exists here. This catches a handle left in a place after its window was closed.
bool panel_exists(int panel) {
  int visible = 0;
  return panel > 0 && GetPanelAttribute(panel, ATTR_VISIBLE, &visible) >= 0;
}

// Builds the ini key of one field; place 2 with Top gives EventPanel2_Top. Saving and reading both
// go through it and so meet on the same key.
std::string key(int place, const char *field) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%d_%s", "EventPanel", place, field);
  return text;
}

// Top, left, width and height of a panel into the place.
void take_geometry(EventPanelPlace &p) {
  GetPanelAttribute(p.panel, ATTR_TOP, &p.top);
  GetPanelAttribute(p.panel, ATTR_LEFT, &p.left);
  GetPanelAttribute(p.panel, ATTR_WIDTH, &p.width);
  GetPanelAttribute(p.panel, ATTR_HEIGHT, &p.height);
}

// Pixel sizes the arrangement works with; the fields of a panel that could not be loaded stay 0,
// and the arithmetic runs on with that 0.
struct Measures {
  int titleBar = 0, frame = 0, height = 0, width = 0;  // a graph panel
  int eventHeight = 0, eventFrame = 0;                 // the event choice panel
  int areaWidth = 0, areaHeight = 0, areaFrame = 0;    // the child-panel area
};

// Each panel is loaded only to read its sizes and discarded at once, so no panel handle outlives
// the call.
void measure(Measures &m) {
  const int graph = MyLoadPanel(0, "graph_d.uir", 3, kKindChild);
  if (graph > 0) {
    GetPanelAttribute(graph, ATTR_TITLEBAR_THICKNESS, &m.titleBar);
    GetPanelAttribute(graph, ATTR_FRAME_THICKNESS, &m.frame);
    GetPanelAttribute(graph, ATTR_HEIGHT, &m.height);
    GetPanelAttribute(graph, ATTR_WIDTH, &m.width);
    DiscardPanel(graph);
  }
  const int events = MyLoadPanel(0, "EvalSet_.uir", 4, kKindChild);
  if (events > 0) {
    GetPanelAttribute(events, ATTR_HEIGHT, &m.eventHeight);
    GetPanelAttribute(events, ATTR_FRAME_THICKNESS, &m.eventFrame);
    DiscardPanel(events);
  }
  GetChildPanelAttribute(ATTR_WIDTH, &m.areaWidth);
  GetChildPanelAttribute(ATTR_HEIGHT, &m.areaHeight);
  GetChildPanelAttribute(ATTR_FRAME_THICKNESS, &m.areaFrame);
}

}  // namespace

// Writes what the place holds, not what the window shows now, so callers refresh or compute the
// geometry first.
int EventPanelList_SavePanelAttribute(int place) {
  if (!valid_place(place)) return 0;
  const EventPanelPlace &p = EventPanelList[place];
  WriteAppIniFile_Integer(kSection, key(place, "Top").c_str(), p.top);
  WriteAppIniFile_Integer(kSection, key(place, "Left").c_str(), p.left);
  WriteAppIniFile_Integer(kSection, key(place, "Height").c_str(), p.height);
  WriteAppIniFile_Integer(kSection, key(place, "Width").c_str(), p.width);
  return 0;
}

// Fills only the geometry: panel and hidden stay as they are, and no window is moved.
int EventPanelList_ReadPanelAttribute(int place) {
  if (!valid_place(place)) return 0;
  EventPanelPlace &p = EventPanelList[place];
  ReadAppIniFile_Integer(kSection, key(place, "Width").c_str(), &p.width, 0);
  ReadAppIniFile_Integer(kSection, key(place, "Height").c_str(), &p.height, 0);
  ReadAppIniFile_Integer(kSection, key(place, "Top").c_str(), &p.top, 0);
  ReadAppIniFile_Integer(kSection, key(place, "Left").c_str(), &p.left, 0);
  return 0;
}

// A panel already registered in the place is overwritten without being closed. Clearing hidden
// keeps EventPanelList_DeleteHidePanels from closing the new one.
int EventPanelList_UpdatePanelList(int place, int panel) {
  if (!valid_place(place) || !panel_exists(panel)) return 0;
  EventPanelPlace &p = EventPanelList[place];
  p.panel = panel;
  take_geometry(p);
  SetPanelAttribute(panel, ATTR_VISIBLE, 1);
  p.hidden = 0;
  EventPanelList_SavePanelAttribute(place);
  return 0;
}

int EventPanelList_ArangeWindows(int mode) {
  if (mode == kArrangeStored) ReadAppIniFile_Integer(kSection, "ArrangeMode", &mode, kArrangeCascadeVertical);
  WriteAppIniFile_Integer(kSection, "ArrangeMode", mode);
  if (mode >= kArrangeCascadeHorizontal && mode <= kArrangeTileVertical) {
    Measures m;
    measure(m);
    // With the named panel present the offset is negative and adds two event-panel frames to the
    // room (frame 4 gives -8); otherwise the event choice panel's height is taken off.
    const int offsetVertical = PanelCollection_ExistPanel("GRPANEL") ? -2 * m.eventFrame : m.eventHeight;
    const int offsetHorizontal = PanelCollection_ExistPanel("ICON_AUSW") ? -2 * m.eventFrame : m.eventHeight;
    int width = m.width, height = m.height;
    // A panel already in the first place sets the size of all five.
    if (panel_exists(EventPanelList[0].panel)) {
      GetPanelAttribute(EventPanelList[0].panel, ATTR_WIDTH, &width);
      GetPanelAttribute(EventPanelList[0].panel, ATTR_HEIGHT, &height);
    }
    // Top that sets a panel against the lower edge of the remaining room: area 800, height 300,
    // frame 4, offset 100 and area frame 2 give 394.
    const int bottomRow = m.areaHeight - height - m.frame - offsetVertical - m.areaFrame;
    const int rightColumn = m.areaWidth - width - m.frame - offsetHorizontal - m.areaFrame;
    int step = 0;
    switch (mode) {
      case kArrangeCascadeHorizontal:
        // Area 1000, offset 100, area frame 2, width 400 and frame 4 leave 490, so the step is 163
        // and the lefts are 4, 167, 330, 493 and 656. A panel larger than the room can make the
        // step negative.
        step = (m.areaWidth - offsetHorizontal - m.areaFrame - width - 2 * m.frame) / kStepDivisor;
        break;
      case kArrangeCascadeVertical:
        step = (m.areaHeight - offsetVertical - m.areaFrame - height - m.titleBar - 2 * m.frame) / kStepDivisor;
        break;
      case kArrangeTileHorizontal: step = width + 2 * m.frame; break;
      default: step = height + m.titleBar + 2 * m.frame; break;
    }
    const bool rowWise = mode == kArrangeCascadeHorizontal || mode == kArrangeTileHorizontal;
    for (int i = 0; i < kEventPanelPlaces; i++) {
      EventPanelPlace &p = EventPanelList[i];
      p.width = width;
      p.height = height;
      p.top = rowWise ? bottomRow : i * step + m.titleBar + m.frame;
      p.left = rowWise ? i * step + m.frame : rightColumn;
      // Stored before the panel test, so free places receive their new position too.
      EventPanelList_SavePanelAttribute(i);
      if (!panel_exists(p.panel)) continue;
      SetPanelPos(p.panel, p.top, p.left);
      SetPanelSize(p.panel, p.height, p.width);
      SetPanelAttribute(p.panel, ATTR_WINDOW_ZOOM, 0);
    }
  }
  ChildPanel_SetScrollBars();
  return 0;
}

int EventPanelList_DeleteHidePanels(void) {
  for (int i = 0; i < kEventPanelPlaces; i++) {
    EventPanelPlace &p = EventPanelList[i];
    // A panel the user closed meanwhile leaves only its place.
    const bool exists = panel_exists(p.panel);
    // Must precede graph_close, after which the position can no longer be read. For a vanished
    // panel the last known geometry is stored instead.
    if (exists) take_geometry(p);
    EventPanelList_SavePanelAttribute(i);
    // Two cases free a place: the link hid its panel, or the handle is stale. A live panel that
    // was not hidden stays registered and open.
    if (p.hidden == 1 || (p.panel && !exists)) {
      if (exists) graph_close(p.panel);
      p.panel = 0;
      p.hidden = 0;
    }
  }
  return 0;
}

int EventPanelList_EnableMenuArrangeWindows(int menuBar, int) {
  bool shown = false;
  for (const EventPanelPlace &p : EventPanelList) {
    int visible = 0;
    // Unlike panel_exists this needs the value too: a live but hidden panel does not enable the
    // items.
    if (p.panel > 0 && GetPanelAttribute(p.panel, ATTR_VISIBLE, &visible) >= 0 && visible) shown = true;
  }
  SetMenuBarAttribute(menuBar, kArrangeItemFirst, ATTR_DIMMED, shown ? 0 : 1);
  SetMenuBarAttribute(menuBar, kArrangeItemSecond, ATTR_DIMMED, shown ? 0 : 1);
  return 0;
}

void EventPanelList_ResetForTests(void) {
  for (EventPanelPlace &p : EventPanelList) p = {};
}
