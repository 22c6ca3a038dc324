/*
 * Registers a callback that notes its name in a shared list and returns 0 without printing.
 */
#include "settings_print_double.h"

#include "editors/settings_print.h"

static std::vector<std::string> g_calls;

void SettingsPrintDouble_Install(void) {
  g_calls.clear();
  SettingsPrint_Register([] {
    g_calls.push_back("Excel_Protokoll_Kopf");
    return 0;
  });
}

std::vector<std::string> SettingsPrintDouble_Calls(void) { return g_calls; }
