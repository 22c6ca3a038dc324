// Panels, controls and the popup menu of "graph_d.uir".
#pragma once

enum {
  kGraphUirToolPanel = 2,
  kGraphUirGraphPanel = 3,
  kGraphUirTrgCountPopup = 7,
  kGraphUirPopupMenuBar = 1,
};

// The graph tool panel (the ids the main menu's graph entries press).
enum {
  kToolHidePlots = 2,
  kToolShowAll = 3,
  kToolZoomIn = 4,
  kToolZoomOut = 5,
  kToolValueTable = 6,
  kToolFlagging = 7,
  kToolPointsOnly = 8,
  kToolTimeAbsolute = 9,
  kToolZoomBack = 10,
  kToolCbemaFirst = 11,  // .. 14, the four CBEMA stepping buttons
  kToolCbemaLast = 14,
  kToolFullSize = 21,
};

// A graph panel.
enum {
  kGrRightList = 2,
  kGrTriggerTime = 3,
  kGrLeftList = 5,
  kGrEndDate = 6,
  kGrBeginDate = 7,
  kGrAddPlots = 8,
  kGrFirstReadout = 9,
  kGrMaximise = 21,
  kGrRestore = 22,
  kGrHold = 23,
  kGrFirstLeftColour = 25,
  kGrFirstRightColour = 30,
  kGrStatus1 = 34,
  kGrStatus2 = 35,
  kGrGraph = 36,
};

// The other buttons of the tool panel and the date marker of a graph panel.
enum {
  kToolPan = 15,
  kToolWord = 16,
  kToolPrint = 18,
  kToolClipboard = 19,
  kToolDataFile = 20,
  kGrDateMark = 24,
};
