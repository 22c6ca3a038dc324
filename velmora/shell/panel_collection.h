// The collection of open panels of the main window: one entry per panel
// shown through MyDisplayPanel, with its refresh key, window kind and the
// graph display's maximise state. The window menu, the close-all operations
// and the online refresh read it.
#pragma once

enum {
  kPanelAttrRefreshKey = 3,
  kPanelAttrWindowKind = 4,
  kPanelAttrMaxState = 5,
  kPanelAttrSavedTop = 6,
  kPanelAttrSavedLeft = 7,
  kPanelAttrSavedHeight = 8,
  kPanelAttrSavedWidth = 9,
  kPanelAttrMaximiseCtrl = 10,  // the control hidden while maximised
  kPanelAttrRestoreCtrl = 11,   // the control shown while maximised
  kRefreshHandlesMax = 100,  // the size of the callers' arrays
};

// Operation 0 removes the panel's entry (returns the new count, 0 when it is
// not collected); 1 adds it (an entry already there is kept, not doubled);
// 2 returns the first panel of constant name *name*, or 0.
int PanelCollection(int panel, int operation, const char *name);
int PanelCollection_AddPanel(int panel);
int PanelCollection_RemovePanel(int panel);
int PanelCollection_ExistPanel(const char *name);
// Attributes 3..11; -1 for a panel not collected or another number.
int PanelCollection_GetAttribute(int panel, int attribute, int *value);
int PanelCollection_SetAttribute(int panel, int attribute, int value);
// Index -1: the count; otherwise the handle of that entry (0 past the end).
int PanelCollection_GetPanelFromIndex(int index);
// Panels with this refresh key, at most kRefreshHandlesMax of them.
int GetRefreshPanelHandles(int key, int *handles, int *keys);

// Created with the main window, freed with it; nothing is collected between.
void PanelCollection_Create(void);
void PanelCollection_Free(void);
int PanelCollection_Exists(void);
