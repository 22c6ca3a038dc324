// Stand-ins for modules that come later. They answer as for "nothing open,
// nothing connected", answer the registry through a hook and record calls.
#include "shell_standins.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>


#include "cvi_userint.h"
#include "vlm695.h"

static int g_cursorMoves = 0;
static std::vector<std::string> g_linkCalls;
static std::vector<std::string> g_panelCalls;
static int g_chooser = 0, g_graphTools = 0;
static int *g_chooserFlags = nullptr;
static int g_installResult = 0;
static int g_checkVersionAnswer = 1;
static std::vector<StandinTreeNotification> g_treeNotifications;
static int g_graphKindPanel = 0, g_graphKind = 0;

int Move_FileTypePanel_CursorPosition(double) {
  g_cursorMoves++;
  return 0;
}

void AusgabeFormatErmitteln(double, double *factor, char *format) {
  *factor = 1.0;
  std::strcpy(format, "%.3f");
}

int Standins_CursorMoves(void) { return g_cursorMoves; }

void Standins_Reset(void) {
  g_cursorMoves = 0;
  g_linkCalls.clear();
  g_panelCalls.clear();
  g_installResult = 0;
  g_chooser = g_graphTools = 0;
  g_chooserFlags = nullptr;
  g_checkVersionAnswer = 1;
  g_treeNotifications.clear();
  g_graphKindPanel = g_graphKind = 0;
}

void Standins_set_corvantype_for_install(const char *typeWord) {
  g_linkCalls.push_back(std::string("set_corvantype_for_install ") + (typeWord ? typeWord : ""));
}

int Standins_checkversion(int type, const char *, char *versionText) {
  g_linkCalls.push_back("checkversion " + std::to_string(type));
  if (versionText) std::strcpy(versionText, "V1");
  return g_checkVersionAnswer;
}


std::vector<std::string> Standins_LinkCalls(void) { return g_linkCalls; }
void Standins_SetCheckVersionAnswer(int answer) { g_checkVersionAnswer = answer; }

static void record(const std::string &call) { g_panelCalls.push_back(call); }
static std::string num(int value) { return std::to_string(value); }

void DisplayEmulationPanel(int parentPanel) { record("DisplayEmulationPanel " + num(parentPanel)); }
void VersatzGraphPanel(int panel, int previousPanel) { record("VersatzGraphPanel " + num(panel) + " " + num(previousPanel)); }
int GraphPanel_DefaultSizeAndPosition(int, int, int, int, int) { return 0; }

// The close callbacks discard their panel on a commit, as the real ones do.
static int close_on_commit(const char *name, int panel, int event) {
  record(std::string(name) + " " + num(panel));
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
int Auswert_Pan_Close(int panel, int, int event, void *, int, int) { return close_on_commit("Auswert_Pan_Close", panel, event); }
int Transfer_Pan_Close(int panel, int, int event, void *, int, int) { return close_on_commit("Transfer_Pan_Close", panel, event); }
int Online_Pan_Close(int panel, int, int event, void *, int, int) { return close_on_commit("Online_Pan_Close", panel, event); }
int graph_shut(int panel, int, int event, void *, int, int) { return close_on_commit("graph_shut", panel, event); }
int SetWindowToMaxOrNorm(int panel, int, int, int mode) {
  record("SetWindowToMaxOrNorm " + num(panel) + " " + num(mode));
  return 0;
}
std::vector<std::string> Standins_PanelCalls(void) { return g_panelCalls; }
void Standins_Record(const std::string &call) { record(call); }
void Standins_RecordLink(const std::string &call) { g_linkCalls.push_back(call); }

static std::string str(const char *text) { return text ? text : ""; }
void DiagrammAttributeInitialisieren(int mode) { record("DiagrammAttributeInitialisieren " + num(mode)); }
void Export_DefaultPfadeSetzen(void) { record("Export_DefaultPfadeSetzen"); }
void EventPanelList_ArangeWindows(int mode) { record("EventPanelList_ArangeWindows " + num(mode)); }
int get_ChooseEvalSetHandle(void) { return g_chooser; }
int ChooseEvaluationSet(int panel, int control, int, void *, int, int) {
  record("ChooseEvaluationSet " + num(panel) + " " + num(control));
  return 0;
}
int Update_ausw_buttons(int panel, int button) {
  record("Update_ausw_buttons " + num(panel) + " " + num(button));
  return 0;
}
int Transfer_Proc(int mode, const char *directory, const char *file) {
  record("Transfer_Proc " + num(mode) + " [" + str(directory) + "] [" + str(file) + "]");
  return 0;
}
int Standins_installieren(int type, const char *address, int flag) {
  record("installieren " + num(type) + " " + str(address) + " " + num(flag));
  return g_installResult;
}
int config_graphcolor(int, int) {
  record("config_graphcolor");
  return 0;
}
int Start_ExportConfig(void) {
  record("Start_ExportConfig");
  return 0;
}
int Auswert_Panel_Start_Proc(void) {
  record("Auswert_Panel_Start_Proc");
  return 0;
}
void defdat_vect_deinit_all(void) { record("defdat_vect_deinit_all"); }
int Start_Ascii_Eval(void) {
  record("Start_Ascii_Eval");
  return 0;
}
void Standins_SetInstallResult(int result) { g_installResult = result; }
void MenuCallback_Online(int, int menuItem, void *, int) { record("MenuCallback_Online " + num(menuItem)); }

int icon_graphpanel(void) { return g_graphTools; }
int *ChooseEvalSet_actual_button_visible(void) { return g_chooserFlags; }
int GetInfoBufferFromEvaluationName(void *, const char *) { return -1; }
#define STANDIN_MENU_HANDLER(name) \
  void name(int, int menuItem, void *callbackData, int) { \
    record(std::string(#name) + " " + num(menuItem) + " " + num(static_cast<int>(reinterpret_cast<intptr_t>(callbackData)))); \
  }
STANDIN_MENU_HANDLER(kalibriere_all)
int getActualFileTypeHandle(void) { return 0; }
int scale_flag = 0;
void reset_scale_flag(void) {
  record("reset_scale_flag");
  scale_flag = 0;
}
void Standins_SetEvaluationChooser(int panel, int *flags) {
  g_chooser = panel;
  g_chooserFlags = flags;
}
void Standins_SetGraphToolPanel(int panel) { g_graphTools = panel; }
#define STANDIN_CTRL_HANDLER(name) \
  int name(int panel, int control, int event, void *, int, int) { \
    record(std::string(#name) + " " + num(panel) + " " + num(control) + " " + num(event)); \
    return 0; \
  }
STANDIN_CTRL_HANDLER(ZoomIn)
STANDIN_CTRL_HANDLER(ZoomOut)
STANDIN_CTRL_HANDLER(DisplayAll)
STANDIN_CTRL_HANDLER(zeit_abs_rel)
STANDIN_CTRL_HANDLER(callbackline)
STANDIN_CTRL_HANDLER(activplot)
STANDIN_CTRL_HANDLER(full_size)
STANDIN_CTRL_HANDLER(printg)
STANDIN_CTRL_HANDLER(clipboard)
STANDIN_CTRL_HANDLER(WriteValuesToTable)
STANDIN_CTRL_HANDLER(data_file)
STANDIN_CTRL_HANDLER(print_html)

int *TreeView_Callback(HTREEITEM item, int mask, int event) {
  static int lastEvent = 0;
  g_treeNotifications.push_back({item, mask, event});
  lastEvent = event;
  return &lastEvent;
}
std::vector<StandinTreeNotification> Standins_TreeNotifications(void) { return g_treeNotifications; }
int DateiPfadInfoErstellen(int where) {
  record("DateiPfadInfoErstellen " + num(where));
  return 0;
}
int PegelZeitDiagramExportieren(int panel, int graph, int width) {
  record("PegelZeitDiagramExportieren " + num(panel) + " " + num(graph) + " " + num(width));
  return 0;
}
int GetGraphAttribute(int panel, int id, int *value) {
  if (panel <= 0 || panel != g_graphKindPanel || id != 2 || !value) return -1;
  *value = g_graphKind;
  return 0;
}
void Standins_SetGraphKind(int panel, int kind) {
  g_graphKindPanel = panel;
  g_graphKind = kind;
}
