#include "editor_standins.h"

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "settings_editor_entry.h"

static std::vector<std::string> g_calls;

int Excel_Protokoll_Kopf(void) {
  g_calls.push_back("Excel_Protokoll_Kopf");
  return 0;
}

static void remove_dialog(int panel) {
  RemovePopup(0);
  DiscardPanel(panel);
}

int initvlm(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char name[64] = "";
  GetCtrlVal(panel, kInitDialogName, name);
  if (name[0] == '\0') return 0;
  g_calls.push_back(std::string("initvlm ") + name);
  remove_dialog(panel);
  return 0;
}

int quitinitvlm(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_calls.push_back("quitinitvlm");
  remove_dialog(panel);
  return 0;
}

std::vector<std::string> EditorStandins_Calls(void) { return g_calls; }
void EditorStandins_Reset(void) { g_calls.clear(); }

void EditorStandins_RegisterCallbacks(void) {
  static const CviCallbackEntry table[] = {CVI_CTRL_CALLBACK(initvlm), CVI_CTRL_CALLBACK(quitinitvlm)};
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
