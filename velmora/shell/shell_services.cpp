#include "shell_services.h"

#include <cstring>
#include <string>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "main_window.h"
#include "shell_standins.h"

namespace {
// The empty braces zero the table, so wrappers called before any registration take their
// fallbacks.
ShellServices g_services{};
// Not const because vlmtalk returns char *. The one array is shared by all callers, so writing
// into the reply would change later ones.
char g_noDevice[] = "NOK DEVICE NOT AVAILABLE";
const double kRemoteIdleInterval = 1.0;
}  // namespace

// Replaces the whole table and does not merge: an entry left null in the new table drops the one
// registered before. The struct is copied, so the caller's own need not outlive the call.
void ShellServices_Register(const ShellServices &services) { g_services = services; }
// Refers to the live table, so a reference kept by a caller also shows later registrations.
const ShellServices &ShellServices_Get(void) { return g_services; }

namespace services {
// Without a service the code is 2 and the values are left untouched, so callers set a default
// first. Edit_Proc relies on this: its device type stays 0, and any nonzero code for "automatic"
// makes it use the configured type.
int get_int(const char *key, int count, int *values) {
  return g_services.get_int ? g_services.get_int(key, count, values) : 2;
}
int get_float(const char *key, int count, float *values) {
  return g_services.get_float ? g_services.get_float(key, count, values) : 2;
}
int get_string(const char *key, int unused, char *buffer, int size) {
  if (g_services.get_string) return g_services.get_string(key, unused, buffer, size);
  // The buffer is emptied, so a caller that ignores the code reads an empty string and not
  // leftover bytes.
  if (buffer && size > 0) buffer[0] = '\0';
  return 2;
}
// Code 2 means that nothing was stored, as in the reading functions.
int put_int(const char *key, int n, const int *values) {
  return g_services.put_int ? g_services.put_int(key, n, values) : 2;
}
int put_string(const char *key, int n, char *text) {
  return g_services.put_string ? g_services.put_string(key, n, text) : 2;
}
void SetDefDataCurrentBuffer(int which) {
  if (g_services.SetDefDataCurrentBuffer) g_services.SetDefDataCurrentBuffer(which);
}
// Callers test for a negative result, so a missing service looks like a failed read and
// editrefrenzedef reports it.
int read_def(const char *path, int remote, long expected, int buffer) {
  return g_services.read_def ? g_services.read_def(path, remote, expected, buffer) : -1;
}
// A negative value again, since 0 or more counts as a successful write in Shutdownsave.
int write_def(const char *destination, int mode, int withAppendix) {
  return g_services.write_def ? g_services.write_def(destination, mode, withAppendix) : -1;
}
int Create_new_Registr_def_object(void) {
  return g_services.Create_new_Registr_def_object ? g_services.Create_new_Registr_def_object() : 0;
}
void defdat_vect_deinit_all(void) {
  if (g_services.defdat_vect_deinit_all) g_services.defdat_vect_deinit_all();
}

void Delete_Registr_def_object(void) {
  if (g_services.Delete_Registr_def_object) g_services.Delete_Registr_def_object();
}
// The entry points to a variable, not a function. It is read on each call, so the caller sees the
// present value.
int messystemflag(void) { return g_services.messystemflag ? *g_services.messystemflag : 0; }
// Never returns null by itself: the fallback text starts with N, which editrefrenzedef takes as a
// refusal and Shutdownsave does not take as success.
char *vlmtalk(const char *station, const char *command) {
  return g_services.vlmtalk ? g_services.vlmtalk(station, command) : g_noDevice;
}
int setrootpath(void) { return g_services.setrootpath ? g_services.setrootpath() : 0; }

// Without a service a commit still discards the panel, so the user can close the window; other
// events do nothing.
int Setting_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (g_services.Setting_Close) return g_services.Setting_Close(panel, control, event, callbackData, eventData1, eventData2);
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
// Returning 0 lets the run-time go on handling the event as usual.
int Setting_Initialize(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (!g_services.Setting_Initialize) return 0;
  return g_services.Setting_Initialize(panel, control, event, callbackData, eventData1, eventData2);
}
// Edit_Proc also calls this wrapper and the next one directly with EVENT_COMMIT, so they must cope
// with null callback data and zero event data.
int Editor_SelectCorvan1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (!g_services.Editor_SelectCorvan1) return 0;
  return g_services.Editor_SelectCorvan1(panel, control, event, callbackData, eventData1, eventData2);
}
int Editor_SelectCorvan2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (!g_services.Editor_SelectCorvan2) return 0;
  return g_services.Editor_SelectCorvan2(panel, control, event, callbackData, eventData1, eventData2);
}
void Property_SetCorvanTypeForSettings(int type) {
  if (g_services.Property_SetCorvanTypeForSettings) g_services.Property_SetCorvanTypeForSettings(type);
}
int AutoTriggerOnOff(int on) { return g_services.AutoTriggerOnOff ? g_services.AutoTriggerOnOff(on) : 0; }
void SettingsEditor_Bind(int editorPanel) {
  if (g_services.SettingsEditor_Bind) g_services.SettingsEditor_Bind(editorPanel);
}
// A missing service answers 1 here, not the 0 that many wrappers use, so the caller goes on as for
// a set flag.
int cv2_avg_online(void) { return g_services.cv2_avg_online ? g_services.cv2_avg_online() : 1; }
void getvlmstatus(int menuBar, int menuItem, void *callbackData, int panel) {
  if (g_services.getvlmstatus) g_services.getvlmstatus(menuBar, menuItem, callbackData, panel);
}
// -1 tells the caller that no service did the work, as in the two option configurations below.
int CorvanZeitEinstellen(void) { return g_services.CorvanZeitEinstellen ? g_services.CorvanZeitEinstellen() : -1; }
void kalibriere_all(int menuBar, int menuItem, void *callbackData, int panel) {
  if (g_services.kalibriere_all) g_services.kalibriere_all(menuBar, menuItem, callbackData, panel);
}
void DisplayEmulationPanel(int parentPanel) {
  if (g_services.DisplayEmulationPanel) g_services.DisplayEmulationPanel(parentPanel);
}
int ShowLEDs(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (!g_services.ShowLEDs) return 0;
  return g_services.ShowLEDs(panel, control, event, callbackData, eventData1, eventData2);
}
int GpsOptionConfiguration(void) {
  return g_services.GpsOptionConfiguration ? g_services.GpsOptionConfiguration() : -1;
}
int AlarmOptionConfiguration(void) {
  return g_services.AlarmOptionConfiguration ? g_services.AlarmOptionConfiguration() : -1;
}
void set_corvantype_for_install(const char *typeName) {
  if (g_services.set_corvantype_for_install) g_services.set_corvantype_for_install(typeName);
  else Standins_set_corvantype_for_install(typeName);
}
int checkversion(int type, const char *stationPath, char *versionText) {
  return g_services.checkversion ? g_services.checkversion(type, stationPath, versionText)
                                 : Standins_checkversion(type, stationPath, versionText);
}
int installieren(int type, const char *stationPath, int reconnect) {
  return g_services.installieren ? g_services.installieren(type, stationPath, reconnect)
                                 : Standins_installieren(type, stationPath, reconnect);
}
int GetGraphAttribute(int panel, int id, void *value) {
  return g_services.GetGraphAttribute ? g_services.GetGraphAttribute(panel, id, value)
                                      : Standins_GetGraphAttribute(panel, id, value);
}
int Transfer_Proc(int destinationGiven, const char *directory, const char *ignored) {
  return g_services.Transfer_Proc ? g_services.Transfer_Proc(destinationGiven, directory, ignored)
                                  : Standins_Transfer_Proc(destinationGiven, directory, ignored);
}
int Transfer_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  ShellCtrlCallback close = g_services.Transfer_Pan_Close ? g_services.Transfer_Pan_Close : Standins_Transfer_Pan_Close;
  return close(panel, control, event, callbackData, eventData1, eventData2);
}
int Move_FileTypePanel_CursorPosition(double seconds) {
  return g_services.Move_FileTypePanel_CursorPosition ? g_services.Move_FileTypePanel_CursorPosition(seconds) : 0;
}
// Without a service this gives -1, while getActualFileTypeHandle below gives 0, so a test for a
// missing handle that fits both is "0 or less".
int get_ChooseEvalSetHandle(void) { return g_services.get_ChooseEvalSetHandle ? g_services.get_ChooseEvalSetHandle() : -1; }
// May be null, so callers check the pointer before they read or write through it.
int *ChooseEvalSet_actual_button_visible(void) {
  return g_services.ChooseEvalSet_actual_button_visible ? g_services.ChooseEvalSet_actual_button_visible() : nullptr;
}
int getActualFileTypeHandle(void) { return g_services.getActualFileTypeHandle ? g_services.getActualFileTypeHandle() : 0; }
int ChooseEvaluationSet(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (!g_services.ChooseEvaluationSet) return 0;
  return g_services.ChooseEvaluationSet(panel, control, event, callbackData, eventData1, eventData2);
}
int Update_ausw_buttons(int panel, int control) {
  return g_services.Update_ausw_buttons ? g_services.Update_ausw_buttons(panel, control) : 0;
}
int Auswert_Panel_Start_Proc(void) { return g_services.Auswert_Panel_Start_Proc ? g_services.Auswert_Panel_Start_Proc() : 0; }
// Falls back like Setting_Close: a commit discards the panel and other events are ignored.
int Auswert_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (g_services.Auswert_Pan_Close)
    return g_services.Auswert_Pan_Close(panel, control, event, callbackData, eventData1, eventData2);
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
int GetInfoBufferFromEvaluationName(const void *record, const char *name) {
  // A null record is answered here, so the registered function never receives one; the name is
  // passed on unchecked.
  if (!g_services.GetInfoBufferFromEvaluationName || !record) return -1;
  return g_services.GetInfoBufferFromEvaluationName(record, name);
}
int icon_graphpanel(void) {
  // The leading :: is needed. Without it the name would mean this wrapper, which would then call
  // itself without end.
  return g_services.icon_graphpanel ? g_services.icon_graphpanel() : ::icon_graphpanel();
}
int SetWindowToMaxOrNorm(int panel, int maximiseControl, int restoreControl, int mode) {
  return g_services.SetWindowToMaxOrNorm ? g_services.SetWindowToMaxOrNorm(panel, maximiseControl, restoreControl, mode)
                                         : Standins_SetWindowToMaxOrNorm(panel, maximiseControl, restoreControl, mode);
}
#define GRAPH_PANEL_SERVICE(name) \
  int name(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) { \
    ShellCtrlCallback call = g_services.name ? g_services.name : Standins_##name; \
    return call(panel, control, event, callbackData, eventData1, eventData2); \
  }
GRAPH_PANEL_SERVICE(graph_shut)
GRAPH_PANEL_SERVICE(zeit_abs_rel)
GRAPH_PANEL_SERVICE(callbackline)
GRAPH_PANEL_SERVICE(activplot)
GRAPH_PANEL_SERVICE(full_size)
GRAPH_PANEL_SERVICE(printg)
GRAPH_PANEL_SERVICE(clipboard)
GRAPH_PANEL_SERVICE(WriteValuesToTable)
GRAPH_PANEL_SERVICE(data_file)
GRAPH_PANEL_SERVICE(print_html)
GRAPH_PANEL_SERVICE(ZoomIn)
GRAPH_PANEL_SERVICE(ZoomOut)
GRAPH_PANEL_SERVICE(DisplayAll)
#undef GRAPH_PANEL_SERVICE
void VersatzGraphPanel(int panel, int previousPanel) {
  if (g_services.VersatzGraphPanel) g_services.VersatzGraphPanel(panel, previousPanel);
  else Standins_VersatzGraphPanel(panel, previousPanel);
}
int PegelZeitDiagramExportieren(int panel, int graph, int width) {
  return g_services.PegelZeitDiagramExportieren ? g_services.PegelZeitDiagramExportieren(panel, graph, width)
                                                : Standins_PegelZeitDiagramExportieren(panel, graph, width);
}
void Export_DefaultPfadeSetzen(void) {
  if (g_services.Export_DefaultPfadeSetzen) g_services.Export_DefaultPfadeSetzen();
}
int Start_ExportConfig(void) { return g_services.Start_ExportConfig ? g_services.Start_ExportConfig() : 0; }
int TreeView_Callback(HTREEITEM item, int mask, int event) {
  return g_services.TreeView_Callback ? g_services.TreeView_Callback(item, mask, event) : 0;
}
int DateiPfadInfoErstellen(int where) {
  return g_services.DateiPfadInfoErstellen ? g_services.DateiPfadInfoErstellen(where) : 0;
}
int DiagrammAttributeInitialisieren(int mode) {
  return g_services.DiagrammAttributeInitialisieren ? g_services.DiagrammAttributeInitialisieren(mode)
                                                    : Standins_DiagrammAttributeInitialisieren(mode);
}
int config_graphcolor(int mode, int graphPanel) {
  return g_services.config_graphcolor ? g_services.config_graphcolor(mode, graphPanel)
                                      : Standins_config_graphcolor(mode, graphPanel);
}
int GraphPanel_DefaultSizeAndPosition(int panel, int top, int left, int height, int width) {
  return g_services.GraphPanel_DefaultSizeAndPosition
             ? g_services.GraphPanel_DefaultSizeAndPosition(panel, top, left, height, width)
             : Standins_GraphPanel_DefaultSizeAndPosition(panel, top, left, height, width);
}
void EventPanelList_ArangeWindows(int mode) {
  if (g_services.EventPanelList_ArangeWindows) g_services.EventPanelList_ArangeWindows(mode);
}
void EventPanelList_DeleteHidePanels(void) {
  if (g_services.EventPanelList_DeleteHidePanels) g_services.EventPanelList_DeleteHidePanels();
}
// Passes the menu bar on when a service is set and otherwise switches the two arrange items off.
void EventPanelList_EnableMenuArrangeWindows(int menuBar, int panel) {
  enum { kArrangeItemFirst = 14, kArrangeItemSecond = 18 };
  if (g_services.EventPanelList_EnableMenuArrangeWindows) {
    g_services.EventPanelList_EnableMenuArrangeWindows(menuBar, panel);
    return;
  }
  // Without a service the two items are dimmed, so the user cannot pick a command that the
  // fallback leaves undone.
  SetMenuBarAttribute(menuBar, kArrangeItemFirst, ATTR_DIMMED, 1);
  SetMenuBarAttribute(menuBar, kArrangeItemSecond, ATTR_DIMMED, 1);
}
int Start_Ascii_Eval(void) { return g_services.Start_Ascii_Eval ? g_services.Start_Ascii_Eval() : -1; }
void MenuCallback_Online(int menuBar, int menuItem, void *callbackData, int panel) {
  if (g_services.MenuCallback_Online) {
    g_services.MenuCallback_Online(menuBar, menuItem, callbackData, panel);
    return;
  }
  // Leaves a trace of the call and opens nothing; item 7 is recorded as "MenuCallback_Online 7".
  Standins_Record("MenuCallback_Online " + std::to_string(menuItem));
}
int Online_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  if (g_services.Online_Pan_Close) return g_services.Online_Pan_Close(panel, control, event, callbackData, eventData1, eventData2);
  // Recorded before the event is tested, so each event leaves an entry, while only a commit
  // discards the panel.
  Standins_Record("Online_Pan_Close " + std::to_string(panel));
  if (event == EVENT_COMMIT) MyDiscardPanel(panel);
  return 0;
}
void OnlineSampleCountChanged(int transient) {
  if (g_services.OnlineSampleCountChanged) g_services.OnlineSampleCountChanged(transient);
}
int link_from_event_to_xt_graph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2) {
  return g_services.link_from_event_to_xt_graph
             ? g_services.link_from_event_to_xt_graph(panel, control, event, callbackData, eventData1, eventData2)
             : Standins_link_from_event_to_xt_graph(panel, control, event, callbackData, eventData1, eventData2);
}
int process_to_link_from_event(double begin, double duration, const char *name, int phase, int lineToLine) {
  return g_services.process_to_link_from_event
             ? g_services.process_to_link_from_event(begin, duration, name, phase, lineToLine)
             : Standins_process_to_link_from_event(begin, duration, name, phase, lineToLine);
}
// Without a service the wrapper records its name, the item and the panel: item 5 on panel 2 gives
// "wordexport 5 2". The callback data is not recorded.
#define MENU_SERVICE(name)                                                       \
  void name(int menuBar, int menuItem, void *callbackData, int panel) {          \
    if (g_services.name) g_services.name(menuBar, menuItem, callbackData, panel); \
    else Standins_Record(std::string(#name) + " " + std::to_string(menuItem) + " " + std::to_string(panel)); \
  }
MENU_SERVICE(wordexport)
MENU_SERVICE(saveprintereig)
}  // namespace services

// Returns the timer's control ID, 0 when there is no timer service or no valid panel, or the
// negative code of NewCtrl. The service must be registered first, since without it no timer is
// created.
int ShellServices_StartRemoteTimer(int panel) {
  if (!g_services.remotetimer || panel <= 0) return 0;
  int timer = NewCtrl(panel, CTRL_TIMER, "", 0, 0);
  if (timer < 0) return timer;
  // The interval is in seconds and is set before the callback is installed, so the callback does
  // not run at another rate first.
  SetCtrlAttribute(panel, timer, ATTR_INTERVAL, kRemoteIdleInterval);
  // The pointer is taken from the table at this moment, so a later registration does not change
  // the callback of a timer already made.
  InstallCtrlCallback(panel, timer, g_services.remotetimer, nullptr);
  return timer;
}

// Registers the wrappers and not the functions in the table, so it may run before
// ShellServices_Register. A service set later is still found when the menu item is picked.
void ShellServices_RegisterMenuCallbacks(void) {
  static const CviCallbackEntry table[] = {
      {"wordexport", nullptr, nullptr, services::wordexport, nullptr},
      {"saveprintereig", nullptr, nullptr, services::saveprintereig, nullptr},
  };
  // The count follows from the table's size, so a new row needs no other change. The table is
  // static and stays valid after this function returns.
  cvi_register_callbacks(table, static_cast<int>(sizeof table / sizeof table[0]));
}
