/*
 * Answers the trigger panel's calls to its neighbouring modules without doing their work. The
 * display, plot and editor functions append a line of text to one shared list, which a test reads
 * back and clears between cases.
 */
#include "trigger_page_standins.h"

#include <string>

#include "cvi_callbacks.h"

static std::vector<std::string> g_calls;
static int g_corvanType = 1;

static void record(const std::string &call) { g_calls.push_back(call); }

int Property_GetCorvanTypeForSettings(void) { return g_corvanType; }
void TriggerPageStandins_SetCorvanType(int type) { g_corvanType = type; }

void DisplayCurrentHarm(int order, int kind) {
  record("DisplayCurrentHarm(" + std::to_string(order) + "," + std::to_string(kind) + ")");
}

// Only the graph and the kind are recorded; the level and state arrays are neither read nor
// changed, and the plot handles keep their values.
int HarTrgLev_PlotTriggerLevels(int, int graph, float *, int *, int *, int *, int kind) {
  record("HarTrgLev_PlotTriggerLevels(" + std::to_string(graph) + "," + std::to_string(kind) + ")");
  return 0;
}

int LoadHarmonicsTriggerLevelEditor(int kind, int absolute) {
  record("LoadHarmonicsTriggerLevelEditor(" + std::to_string(kind) + "," + std::to_string(absolute) + ")");
  return 0;
}

std::vector<std::string> TriggerPageStandins_Calls(void) { return g_calls; }

// Restores the instrument type as well as the list, so a type set by one test does not reach the
// next.
void TriggerPageStandins_Reset(void) {
  g_calls.clear();
  g_corvanType = 1;
}

static int inert(int, int, int, void *, int, int) { return 0; }

void TriggerPageStandins_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {
      {"changeTriggerLim", inert, nullptr, nullptr, nullptr},
      {"changeTriggerLim2", inert, nullptr, nullptr, nullptr},
      {"harmnr_update", inert, nullptr, nullptr, nullptr},
      {"harmnr_update2", inert, nullptr, nullptr, nullptr},
      {"cursor_update", inert, nullptr, nullptr, nullptr},
      {"cursor_update2", inert, nullptr, nullptr, nullptr},
  };
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
