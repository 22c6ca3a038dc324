// Handles of the main window and the callbacks the shell's panel and menu
// files name.
#include "cvi_callbacks.h"
#include "custom_memory.h"
#include "custom_naming.h"
#include "main_menu.h"
#include "main_window.h"
#include "status_line.h"
#include "shell_standins.h"
#include "version_info.h"
#include "messages.h"
#include "vlm695.h"

int g_MainPanelHandle = 0;
int g_MenuHandle = 0;

void Vlm695_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      CVI_CTRL_CALLBACK(toggl_two),          CVI_CTRL_CALLBACK(ok_tabelle),
      CVI_CTRL_CALLBACK(quit_tabelle),       CVI_CTRL_CALLBACK(set_defname),
      CVI_CTRL_CALLBACK(quit_def),           CVI_MENU_CALLBACK(CosPhiScaling),
      CVI_MENU_CALLBACK(PltAveraging),       CVI_MENU_CALLBACK(PowerFactorFormula),
      CVI_MENU_CALLBACK(Menu_Options_Choose_Proc), CVI_PANEL_CALLBACK(MainPanelCallBack),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}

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
  g_MainPanelHandle = g_MenuHandle = 0;
}
