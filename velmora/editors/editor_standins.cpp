/*
 * Logs each call by name in one process-wide list that grows until reset.
 */
#include "editor_standins.h"

static std::vector<std::string> g_calls;

int Excel_Protokoll_Kopf(void) {
  g_calls.push_back("Excel_Protokoll_Kopf");
  return 0;
}

std::vector<std::string> EditorStandins_Calls(void) { return g_calls; }
void EditorStandins_Reset(void) { g_calls.clear(); }

