// What the display's modules share: the window of each top-level panel.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "cvi_model.h"

namespace cvi::gtk {

struct PanelWindow {
  int panel = 0;
  GtkWindow *window = nullptr;
  GtkWidget *area = nullptr;     // the panel's pixels
  GtkWidget *menuBar = nullptr;  // GtkPopoverMenuBar, or null
  GSimpleActionGroup *actions = nullptr;
  std::string menuShape;  // labels and structure the menu bar was built from
  int width = 0, height = 0;
  std::string title;
  bool shown = false, modal = false;
  // mouse state of the drawing area
  int pressedCtrl = 0;
  int pressedPanel = 0;
  bool leftDown = false;
};

std::map<int, PanelWindow> &windows();
PanelWindow *window_of(int panel);

// Input (cvi_gtk_input.cpp): controllers of the drawing area and the window.
void attach_input(PanelWindow &w);
// Menus (cvi_gtk_menu.cpp): builds or updates the menu bar of the window.
void sync_menu_bar(PanelWindow &w, const Panel &p);
// Lets go of the menus of a window that closes.
void forget_menus(int panel);
// A popup menu of a bar at the mouse: the chosen item, 0 for none.
int run_popup_menu(const PopupRecord &shown);
// Popups (cvi_gtk_popup.cpp): a modal window that waits for the person.
bool run_popup(const PopupRecord &shown, PopupAnswer *answer);
// Runs the main context until *done, the person's answer, is set.
void wait_until(const bool *done);

std::string utf8(const std::string &cp1252);
std::string cp1252(const char *utf8text);

}  // namespace cvi::gtk
