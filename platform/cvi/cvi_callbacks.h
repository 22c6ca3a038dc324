// Callbacks are bound by name: each module registers the callbacks it
// defines, and panel and menu files name them. Registering a name again
// replaces the earlier entry.
#pragma once

#include "cvi_userint.h"

struct CviCallbackEntry {
  const char *name;
  CtrlCallbackPtr ctrl;
  PanelCallbackPtr panel;
  MenuCallbackPtr menu;
  MenuDimmerCallbackPtr dimmer;
};

#define CVI_CTRL_CALLBACK(fn) {#fn, fn, nullptr, nullptr, nullptr}
#define CVI_PANEL_CALLBACK(fn) {#fn, nullptr, fn, nullptr, nullptr}
#define CVI_MENU_CALLBACK(fn) {#fn, nullptr, nullptr, fn, nullptr}
#define CVI_MENU_DIMMER(fn) {#fn, nullptr, nullptr, nullptr, fn}

int cvi_register_callbacks(const CviCallbackEntry *table, int count);
void cvi_clear_callbacks(void);

// Folder of the panel resource files; file names that are not found as given
// are looked up there (default: $PQ_UIR_DIR, else "uir" in the project folder).
void cvi_set_panel_file_dir(const char *dir);
