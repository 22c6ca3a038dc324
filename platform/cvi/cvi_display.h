// A live display below the model: a window system that shows the panels and
// feeds the user's input back through the run-time's input (cvi_input.h). The
// model only calls these hooks; with none installed it stays headless (never
// blocking, popups take their default), exactly as the tests run it.
#pragma once

#include <string>

#include "cvi_model.h"

namespace cvi {

struct DisplayHooks {
  // Runs the window system's pending events without waiting; its input is
  // posted to the model's queue.
  void (*pump)(void) = nullptr;
  // Waits for the window system at most `seconds` (the loop is idle).
  void (*wait)(double seconds) = nullptr;
  // Brings the windows in step with the model (redraws what changed); the
  // display may put it off for a moment while only timers tick.
  void (*sync)(void) = nullptr;
  // The same at once: a panel shown, or the program asking for its drawing.
  void (*sync_now)(void) = nullptr;
  // Shows a popup to the person and waits for the answer: false when the
  // display cannot show it (the default answer then stands).
  bool (*popup)(const PopupRecord &shown, PopupAnswer *answer) = nullptr;
  // Where the window of a shown top-level panel has its client area on the
  // screen (the person may have moved it): false when no window shows it.
  bool (*window_position)(int panel, int *top, int *left) = nullptr;
  // Ends a wait of the loop from another thread (a watcher with news).
  void (*wake)(void) = nullptr;
};

// Installs the display (null: headless again).
void set_display(const DisplayHooks *hooks);
const DisplayHooks *display();

// Controls that keep their contents in an extension (graphs, tables) count
// each mutable lookup as a change, so a display knows to redraw.
void note_extension_change();
unsigned long long extension_revision();

}  // namespace cvi
