// Panel, controls and menu bar of the event-table window in "table_.uir".
#pragma once

enum {
  kTablePanelResource = 1,
  kTableMenuBarResource = 1,
  kTableControl = 2,
  kTableHold = 3,
  kTableNormalSize = 4,
  kTableMaximise = 5,
  kTableClose = 6,
  kTableSpanStart = 7,
  kTableSpanEnd = 8,
  kTableSpanLength = 9,
  kTableMenuCopy = 12,  // dimmed while the selection is a single cell
};
