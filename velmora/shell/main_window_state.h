// State of the main window shared by its modules (construction, layout,
// positions); nothing outside them reads it.
#pragma once

struct MainWindowState {
  int childArea = 0;
  int toolbar = 0;
  int statusLine = 0;
  int menuBarHeight = 0;
  int toolbarWidth = 0;  // the main tool bar's width plus 2
  int treeview = 0;
  int slots[6] = {0};    // tool bar per window kind 1..5
  int layout = 0;
  int rowBands[2] = {0, 0};  // rows the tool bars added to the first and second row when the area was laid out
  int rectTop = 0, rectLeft = 0, rectHeight = 0, rectWidth = 0;
  int kind1Shown = 0, kind23Shown = 0, kind4Shown = 0;
  int savedHeight = 0, savedWidth = 0;  // MainPanelSize_DisplayAll
};
MainWindowState &main_window_state(void);
