// Handles of the main window and the callbacks the shell's panel and menu
// files name.
#include "cvi_callbacks.h"
#include "custom_memory.h"
#include "custom_naming.h"
#include "file_menu.h"
#include "main_menu.h"
#include "main_window.h"
#include "printlst.h"
#include "startup_screen.h"
#include "status_line.h"
#include "tooltips.h"
#include "tree_view.h"
#include "velmora_main.h"
#include "window_menu.h"
#include "shell_standins.h"
#include "version_info.h"
#include "menu_state.h"
#include "messages.h"
#include "connection_services.h"
#include "quantity_menu_names.h"
#include "shell_services.h"
#include "vlm695.h"

// Holds the handles of the main window and its menu, both 0 at the start, and ties the callback
// names used in panel and menu files to their functions. Registration passes one table to the
// run-time and then lets further modules add their own. The reset function puts the shell's
// modules back to their starting state.
int g_MainPanelHandle = 0;
int g_MenuHandle = 0;

void Vlm695_RegisterCallbacks(void) {
  // Static, so the entries stay valid after this function returns. A control or menu item with a
  // new callback needs a row here or in the table of one of the modules called below.
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(toggl_two),          CVI_CTRL_CALLBACK(ok_tabelle),
      CVI_CTRL_CALLBACK(quit_tabelle),       CVI_CTRL_CALLBACK(set_defname),
      CVI_CTRL_CALLBACK(quit_def),           CVI_MENU_CALLBACK(CosPhiScaling),
      CVI_MENU_CALLBACK(PltAveraging),       CVI_MENU_CALLBACK(PowerFactorFormula),
      CVI_MENU_CALLBACK(Menu_Options_Choose_Proc), CVI_PANEL_CALLBACK(MainPanelCallBack),
      CVI_MENU_CALLBACK(MenuCallback),       CVI_MENU_CALLBACK(ShutDownProgramWithMenu),
      CVI_PANEL_CALLBACK(SplashScreen),      CVI_CTRL_CALLBACK(druckall_icon),
      CVI_CTRL_CALLBACK(speichern),          CVI_CTRL_CALLBACK(iconopen),
      CVI_CTRL_CALLBACK(iconnew),            CVI_CTRL_CALLBACK(start_ascii),
      CVI_MENU_CALLBACK(menu_start_ascii),   CVI_MENU_CALLBACK(MenuWindowsMakePanelActive),
      CVI_MENU_CALLBACK(CloseAllPanels),     CVI_MENU_CALLBACK(CloseAllGraphs),
      CVI_MENU_CALLBACK(CloseAllTables),     CVI_MENU_DIMMER(DimmerFunction),
      CVI_CTRL_CALLBACK(activate_fenster_icon), CVI_MENU_CALLBACK(MonMenuCallback),
      CVI_MENU_CALLBACK(menu_graph),          CVI_CTRL_CALLBACK(childTimerCallback),
      CVI_CTRL_CALLBACK(ctrlTimerCallback),
      // The online display lies above the shell: its menu entry goes through the service.
      {"MenuCallback_Online", nullptr, nullptr, services::MenuCallback_Online, nullptr},
  };
  // The count comes from the array itself, so adding a row needs no second change.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
  StartupScreen_RegisterCallbacks();
  FileMenu_RegisterCallbacks();
  PrintDialog_RegisterCallbacks();
  ConnectionServices_RegisterCallbacks();
  QuantityMenuNames_RegisterStandins();
}

// A module that keeps state for the run must have its reset called here; otherwise values left by
// one test reach the next.
void Vlm695_ResetForTests(void) {
  Vlm695_ResetIniForTests();
  Vlm695_ResetOptionsForTests();
  Memory_ResetForTests();
  Messages_ResetForTests();
  VersionInfo_ResetForTests();
  Naming_ResetForTests();
  Standins_Reset();
  MainWindow_ResetForTests();
  MainMenu_ResetForTests();
  StatusLine_ResetForTests();
  VelmoraMain_ResetForTests();
  MenuState_ResetForTests();
  FileMenu_ResetForTests();
  Tooltips_ResetForTests();
  TV_RemoveTreeCtrl();
  PrintDialog_ResetForTests();
  // Zero is also the initial value of both handles, so a reset run starts like a fresh one.
  g_MainPanelHandle = g_MenuHandle = 0;
}
