// The options kept in program.ini and shown as checked menu items: cos-phi
// scaling, the Plt averaging mode and the power-factor formula.
#include "cvi_userint.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "vlm695.h"

// Keeps three options in program.ini and mirrors them as ticks in the main menu. The reading
// functions turn a stored value into its menu item and call the menu callback themselves, so a
// stored setting and a click take the same path of ticking and writing back. They use
// g_MenuHandle, which must be set before the ticks can appear.
int g_CosPhiScaleCompareFlag = 0;
int g_CosPhiSkalierung = 0;
// Becomes 1 once PltAveraging has set the ticks; until then a call is carried out even if the mode
// is unchanged.
static int g_pltMenuSetUp = 0;

static void check_items(int menuBar, int chosen, const int *items, int count) {
  for (int i = 0; i < count; i++) SetMenuBarAttribute(menuBar, items[i], ATTR_CHECKED, items[i] == chosen ? 1 : 0);
}

void CheckCosPhiScaling(void) {
  int on = 1;
  ReadAppIniFile_Integer("CosPhiScale", "UseCosPhiScaling", &on, 1);
  CosPhiScaling(g_MenuHandle, on ? kMenuCosPhiOn : kMenuCosPhiOff, nullptr, g_MainPanelHandle);
}

void CosPhiScaling(int menuBar, int menuItem, void *, int) {
  static const int items[] = {kMenuCosPhiOff, kMenuCosPhiOn};
  if (menuItem == kMenuCosPhiOff) {
    check_items(menuBar, kMenuCosPhiOff, items, 2);
    g_CosPhiScaleCompareFlag = 0;
    g_CosPhiSkalierung = 0;
    WriteAppIniFile_Integer("CosPhiScale", "UseCosPhiScaling", 0);
  } else if (menuItem == kMenuCosPhiOn) {
    check_items(menuBar, kMenuCosPhiOn, items, 2);
    g_CosPhiScaleCompareFlag = 1;
    WriteAppIniFile_Integer("CosPhiScale", "UseCosPhiScaling", 1);
  }
}

int GetPltAveraging(void) {
  int mode = 2;
  ReadAppIniFile_Integer("Option", "PltAveraging", &mode, 2);
  // Any stored value other than 0 or 1 selects the two-hour item.
  int item = mode == 0 ? kMenuPltNonSliding : (mode == 1 ? kMenuPltSliding : kMenuPltTwoHour);
  PltAveraging(g_MenuHandle, item, nullptr, g_MainPanelHandle);
  return mode;
}

void PltAveraging(int menuBar, int menuItem, void *, int) {
  static const int items[] = {kMenuPltTwoHour, kMenuPltNonSliding, kMenuPltSliding};
  int mode;
  switch (menuItem) {
    case kMenuPltTwoHour: mode = 2; break;
    case kMenuPltNonSliding: mode = 0; break;
    case kMenuPltSliding: mode = 1; break;
    default: return;
  }
  int stored = 2;
  ReadAppIniFile_Integer("Option", "PltAveraging", &stored, 2);
  // Choosing the active mode again does nothing. Without the flag, the first call from
  // GetPltAveraging would also stop here, since it passes the stored mode, and no item would be
  // ticked.
  if (mode == stored && g_pltMenuSetUp) return;
  check_items(menuBar, menuItem, items, 3);
  // Mode and flag are set before the cursor move, so a GetPltAveraging call made during the
  // recompute sees the new mode and returns at the check above instead of moving the cursor again.
  WriteAppIniFile_Integer("Option", "PltAveraging", mode);
  g_pltMenuSetUp = 1;
  services::Move_FileTypePanel_CursorPosition(0.001);  // an open evaluation recomputes its Plt
}

int CheckPowerFactorFormula(int applyToMenu) {
  int formula = 0;
  ReadAppIniFile_Integer("PowerFactor", "CalculationFormula", &formula, 0);
  // Other arguments just query the setting and leave menu and ini file alone.
  if (applyToMenu == 1)
    PowerFactorFormula(g_MenuHandle, formula ? kMenuPowerFactor1 : kMenuPowerFactor0, nullptr, g_MainPanelHandle);
  return formula ? 1 : 0;
}

void PowerFactorFormula(int menuBar, int menuItem, void *, int) {
  static const int items[] = {kMenuPowerFactor0, kMenuPowerFactor1};
  // Tested first because check_items with an unknown item would clear both ticks.
  if (menuItem != kMenuPowerFactor0 && menuItem != kMenuPowerFactor1) return;
  check_items(menuBar, menuItem, items, 2);
  WriteAppIniFile_Integer("PowerFactor", "CalculationFormula", menuItem == kMenuPowerFactor1 ? 1 : 0);
}

void Vlm695_ResetOptionsForTests(void) {
  g_CosPhiScaleCompareFlag = g_CosPhiSkalierung = 0;
  g_pltMenuSetUp = 0;
}
