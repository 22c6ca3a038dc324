#include "quantity_menu_names.h"

#include <string>

#include "cvi_callbacks.h"
#include "shell_standins.h"

namespace {

#define QUANTITY_MENU_STANDIN(name) \
  void name(int, int menuItem, void *, int) { Standins_Record(std::string(#name " ") + std::to_string(menuItem)); }
QUANTITY_MENU_STANDIN(OberMenuCallback)
QUANTITY_MENU_STANDIN(IntHarmMenuCallback)
QUANTITY_MENU_STANDIN(FlickerMenuCallback)
QUANTITY_MENU_STANDIN(RmsMenuCallback)
QUANTITY_MENU_STANDIN(DeviationMenuCallback)
QUANTITY_MENU_STANDIN(SymMenuCallback)
QUANTITY_MENU_STANDIN(FreqMenuCallback)
QUANTITY_MENU_STANDIN(TrigMenuCallback)
QUANTITY_MENU_STANDIN(RndMenuCallback)
QUANTITY_MENU_STANDIN(TranMenuCallback)
QUANTITY_MENU_STANDIN(M4MenuCallback)
#undef QUANTITY_MENU_STANDIN

}  // namespace

void QuantityMenuNames_RegisterStandins(void) {
  static const CviCallbackEntry table[] = {
      CVI_MENU_CALLBACK(OberMenuCallback),    CVI_MENU_CALLBACK(IntHarmMenuCallback),
      CVI_MENU_CALLBACK(FlickerMenuCallback), CVI_MENU_CALLBACK(RmsMenuCallback),
      CVI_MENU_CALLBACK(DeviationMenuCallback), CVI_MENU_CALLBACK(SymMenuCallback),
      CVI_MENU_CALLBACK(FreqMenuCallback),    CVI_MENU_CALLBACK(TrigMenuCallback),
      CVI_MENU_CALLBACK(RndMenuCallback),     CVI_MENU_CALLBACK(TranMenuCallback),
      CVI_MENU_CALLBACK(M4MenuCallback),
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
