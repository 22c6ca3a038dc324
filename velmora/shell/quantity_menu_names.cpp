/*
 * Expands one list of names twice, into recording functions and into the table that registers
 * them, so a name added to the list reaches both.
 */
#include "quantity_menu_names.h"

#include <string>

#include "cvi_callbacks.h"
#include "shell_standins.h"

namespace {

// Item 5 of FreqMenuCallback is recorded as "FreqMenuCallback 5".
#define QUANTITY_MENU_STANDIN(name) \
  void name(int, int menuItem, void *, int) { Standins_Record(std::string(#name " ") + std::to_string(menuItem)); }
QUANTITY_MENU_CALLBACKS(QUANTITY_MENU_STANDIN)
#undef QUANTITY_MENU_STANDIN

}  // namespace

void QuantityMenuNames_RegisterStandins(void) {
  static const CviCallbackEntry table[] = {
#define QUANTITY_MENU_ENTRY(name) CVI_MENU_CALLBACK(name),
      QUANTITY_MENU_CALLBACKS(QUANTITY_MENU_ENTRY)
#undef QUANTITY_MENU_ENTRY
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
