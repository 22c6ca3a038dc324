// Services of the layers above the shell that the shell (and the link) call:
// the definition registry and files, the mailbox command channel and the
// remote-control mailbox. The shell lies below them, so it never calls them
// by name: the program registers them at start-up, tests register doubles.
// The forms are those of the real modules.
#pragma once

#include "win_treeview.h"

typedef int (*ShellCtrlCallback)(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

struct ShellServices {
  // Definition registry: 0 all read, 1 fewer, 2 key missing.
  int (*get_int)(const char *key, int count, int *values);
  int (*get_float)(const char *key, int count, float *values);
  int (*get_string)(const char *key, int unused, char *buffer, int size);
  // Edit the opened definition: 0 replaced, 2 key missing, 3 refused.
  int (*put_int)(const char *key, int n, const int *values);
  int (*put_string)(const char *key, int n, char *text);
  void (*SetDefDataCurrentBuffer)(int which);
  // Definition files: 0 read (else negative); bytes written (else negative).
  int (*read_def)(const char *path, int remote, long expected, int buffer);
  int (*write_def)(const char *destination, int mode, int withAppendix);
  int (*Create_new_Registr_def_object)(void);
  void (*Delete_Registr_def_object)(void);
  // The measuring-system code of the opened definition.
  const int *messystemflag;
  // One mailbox command to a station; the reply, valid until the next call.
  char *(*vlmtalk)(const char *station, const char *command);
  // The remote-control mailbox: its folder, and its timer's callback.
  int (*setrootpath)(void);
  int (*remotetimer)(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
  // The settings editor's entry: its close and initialise buttons, the two
  // instrument buttons, the instrument type for settings, the trigger mode.
  ShellCtrlCallback Setting_Close;
  ShellCtrlCallback Setting_Initialize;
  ShellCtrlCallback Editor_SelectCorvan1;
  ShellCtrlCallback Editor_SelectCorvan2;
  void (*Property_SetCorvanTypeForSettings)(int type);
  int (*AutoTriggerOnOff)(int on);
  // Installs the editor's button callbacks on a newly built editor panel.
  void (*SettingsEditor_Bind)(int editorPanel);
  // The developers' live strip chart of a second-generation recorder.
  int (*cv2_avg_online)(void);
  // The recorder's status report (menu callback) and clock dialog.
  void (*getvlmstatus)(int menuBar, int menuItem, void *callbackData, int panel);
  int (*CorvanZeitEinstellen)(void);
  // The calibration panel (menu callback) and the developers' emulation panel.
  void (*kalibriere_all)(int menuBar, int menuItem, void *callbackData, int panel);
  void (*DisplayEmulationPanel)(int parentPanel);
  // The LED panel of a connected second-generation recorder, opened from the
  // status line's connection lamp.
  ShellCtrlCallback ShowLEDs;
  // The GPS receiver and alarm output dialogs.
  int (*GpsOptionConfiguration)(void);
  int (*AlarmOptionConfiguration)(void);
  // Firmware: the connected recorder's type name for the installation, the
  // version check and the installation.
  void (*set_corvantype_for_install)(const char *typeName);
  int (*checkversion)(int type, const char *stationPath, char *versionText);
  int (*installieren)(int type, const char *stationPath, int reconnect);
  // An attribute of a graph panel (the printout asks its graph kind, id 2).
  int (*GetGraphAttribute)(int panel, int id, void *value);
  // Frees the evaluation's record layouts at program end.
  void (*defdat_vect_deinit_all)(void);
  // The transfer of a measurement: opening it, and its panel's close button.
  int (*Transfer_Proc)(int destinationGiven, const char *directory, const char *ignored);
  ShellCtrlCallback Transfer_Pan_Close;
  // The evaluation file-type panel and its evaluation choice: opening and
  // closing the panel, moving its span, the choice panel with the current
  // chooser's availability flags, and pressing a choice button.
  int (*Move_FileTypePanel_CursorPosition)(double seconds);
  int (*get_ChooseEvalSetHandle)(void);
  int *(*ChooseEvalSet_actual_button_visible)(void);
  int (*getActualFileTypeHandle)(void);
  ShellCtrlCallback ChooseEvaluationSet;
  int (*Update_ausw_buttons)(int panel, int control);
  int (*Auswert_Panel_Start_Proc)(void);
  ShellCtrlCallback Auswert_Pan_Close;
  // The evaluation's lookup of an info-buffer entry by name (the record is
  // the evaluation's info buffer): its index, -1 when absent.
  int (*GetInfoBufferFromEvaluationName)(const void *record, const char *name);
  // The graph display's tool panel (0 while it is not loaded), whose
  // buttons the graph menu presses.
  int (*icon_graphpanel)(void);
  // The graph display's panel services: closing a graph panel (the close
  // operations of the main window), maximising and restoring a child panel
  // (the window menu and the main window's resize), and the tool-panel
  // buttons the graph menu presses.
  ShellCtrlCallback graph_shut;
  int (*SetWindowToMaxOrNorm)(int panel, int maximiseControl, int restoreControl, int mode);
  ShellCtrlCallback zeit_abs_rel;
  ShellCtrlCallback callbackline;
  ShellCtrlCallback activplot;
  ShellCtrlCallback full_size;
  ShellCtrlCallback printg;
  ShellCtrlCallback clipboard;
  // Cascades a newly shown graph panel below and right of the previous one.
  void (*VersatzGraphPanel)(int panel, int previousPanel);
  // The graph display's text exports: the value-table window and the text
  // file of the active graph (tool panel buttons 6 and 20), the Word export
  // (button 16) and the level-time export the printout reads back.
  ShellCtrlCallback WriteValuesToTable;
  ShellCtrlCallback data_file;
  ShellCtrlCallback print_html;
  int (*PegelZeitDiagramExportieren)(int panel, int graph, int width);
  // The export settings: their defaults at start-up, the settings panel
  // (menu item 632), the export item tree's selection notices, and the
  // export paths file the graph printout writes.
  void (*Export_DefaultPfadeSetzen)(void);
  int (*Start_ExportConfig)(void);
  int (*TreeView_Callback)(HTREEITEM item, int mask, int event);
  int (*DateiPfadInfoErstellen)(int where);
  // The graph menu's zoom commands on the active graph (tool-panel buttons).
  ShellCtrlCallback ZoomIn;
  ShellCtrlCallback ZoomOut;
  ShellCtrlCallback DisplayAll;
  // The curve colours and widths from "program.ini" (start-up, mode 0),
  // their dialog (main menu, mode 0), and the geometry the next graph panel
  // takes (applied by every panel shown, panel 0 stores it).
  int (*DiagrammAttributeInitialisieren)(int mode);
  int (*config_graphcolor)(int mode, int graphPanel);
  int (*GraphPanel_DefaultSizeAndPosition)(int panel, int top, int left, int height, int width);
  // The names of the online digital inputs as the oscilloscope evaluation's
  // input choice last read them (input 0 .. 35).
  const char *(*get_digital_online_kanal_name)(int input);
  // The places of the graph panels opened from events: their arrangement
  // (start-up with -1, the event table's Window menu), the closing of the
  // panels a link hid (event table closed) and the arrange items' dimming.
  int (*EventPanelList_ArangeWindows)(int mode);
  int (*EventPanelList_DeleteHidePanels)(void);
  int (*EventPanelList_EnableMenuArrangeWindows)(int menuBar, int panel);
  // The ASCII export run (the main window's tool button and menu item).
  int (*Start_Ascii_Eval)(void);
  // The online display: its menu entry (also the start-up screen's live
  // entry) and its panel's close, called with the commit event by the file
  // menu, the main window, the connection display and the connection dialogs.
  void (*MenuCallback_Online)(int menuBar, int menuItem, void *callbackData, int panel);
  ShellCtrlCallback Online_Pan_Close;
  // The online display's feeder state (feeder 0 .. 11: the active flag and
  // the name), and the change of an online sample count on its settings
  // pages (transient 1: the transient page), after which that acquisition is
  // configured anew and the automatic refresh stops.
  int *(*get_m4_aktiv)(int feeder);
  int (*m4_get_abgang_name)(int feeder, char *name);
  // The online feeder labels (feeder 0 .. 11): the feeder's name (which 0)
  // or its phase 1 .. 3's, its unit text, and whether the last reply had units.
  const char *(*get_m4_abgang)(int feeder, int which);
  char *(*get_m4_unit)(int feeder);
  int (*get_m4_einheit)(void);
  void (*OnlineSampleCountChanged)(int transient);
  // The links from an event to the time graphs: an event diagram's double
  // click and the event table's link command.
  ShellCtrlCallback link_from_event_to_xt_graph;
  int (*process_to_link_from_event)(double begin, double duration, const char *name, int phase, int lineToLine);
  // The menus of the text and table windows that the graph display loads:
  // the Word and Excel export (items 7 to 9) and the event table's print
  // and save items.
  void (*wordexport)(int menuBar, int menuItem, void *callbackData, int panel);
  void (*saveprintereig)(int menuBar, int menuItem, void *callbackData, int panel);
};

// Replaces the whole set (members left null answer as "not there").
void ShellServices_Register(const ShellServices &services);
const ShellServices &ShellServices_Get(void);

// The calls the shell and the link make. Without a registered service:
// getters and puts 2 (missing), read_def/write_def -1, vlmtalk
// "NOK DEVICE NOT AVAILABLE", messystemflag 0, the rest nothing.
namespace services {
int get_int(const char *key, int count, int *values);
int get_float(const char *key, int count, float *values);
int get_string(const char *key, int unused, char *buffer, int size);
int put_int(const char *key, int n, const int *values);
int put_string(const char *key, int n, char *text);
void SetDefDataCurrentBuffer(int which);
int read_def(const char *path, int remote, long expected, int buffer);
int write_def(const char *destination, int mode, int withAppendix);
int Create_new_Registr_def_object(void);
void Delete_Registr_def_object(void);
int messystemflag(void);
char *vlmtalk(const char *station, const char *command);
int setrootpath(void);
// The settings editor's entry. Without the service Setting_Close still
// discards the editor on a commit; the others do nothing.
int Setting_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Setting_Initialize(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Editor_SelectCorvan1(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Editor_SelectCorvan2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void Property_SetCorvanTypeForSettings(int type);
int AutoTriggerOnOff(int on);
void SettingsEditor_Bind(int editorPanel);
int cv2_avg_online(void);  // 1 (nothing run) without the service
// The recorder's status report and clock dialog (nothing without the service).
void getvlmstatus(int menuBar, int menuItem, void *callbackData, int panel);
int CorvanZeitEinstellen(void);
// The calibration and emulation panels (nothing without the service).
void kalibriere_all(int menuBar, int menuItem, void *callbackData, int panel);
void DisplayEmulationPanel(int parentPanel);
// The LED panel (nothing without the service).
int ShowLEDs(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The GPS receiver and alarm output dialogs (nothing without the service).
int GpsOptionConfiguration(void);
int AlarmOptionConfiguration(void);
// Firmware (recorded among the stand-ins' link calls without the service).
void set_corvantype_for_install(const char *typeName);
int checkversion(int type, const char *stationPath, char *versionText);
int installieren(int type, const char *stationPath, int reconnect);
// Graph panel attributes (the stand-in's answer without the service).
int GetGraphAttribute(int panel, int id, void *value);
// The record layouts (nothing without the service).
void defdat_vect_deinit_all(void);
// The transfer (the stand-ins' recorded answers without the service).
int Transfer_Proc(int destinationGiven, const char *directory, const char *ignored);
int Transfer_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The evaluation file-type panel (without the service: no panel open, no
// choice panel (-1), no flags; the calls do nothing, the close discards the
// panel on a commit).
int Move_FileTypePanel_CursorPosition(double seconds);
int get_ChooseEvalSetHandle(void);
int *ChooseEvalSet_actual_button_visible(void);
int getActualFileTypeHandle(void);
int ChooseEvaluationSet(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Update_ausw_buttons(int panel, int control);
int Auswert_Panel_Start_Proc(void);
int Auswert_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The info-buffer lookup (-1, nothing found, without the service or a record).
int GetInfoBufferFromEvaluationName(const void *record, const char *name);
// The graph tool panel (the stand-in's without the service).
int icon_graphpanel(void);
// The graph display's panel services (the stand-ins' recorded answers
// without the service; graph_shut then discards the panel on a commit).
int graph_shut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int SetWindowToMaxOrNorm(int panel, int maximiseControl, int restoreControl, int mode);
int zeit_abs_rel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int callbackline(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int activplot(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int full_size(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int printg(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int clipboard(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Cascading of a graph panel (the stand-in records the call without the service).
void VersatzGraphPanel(int panel, int previousPanel);
// The graph display's text exports (the stand-ins record the calls without
// the service).
int WriteValuesToTable(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int data_file(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int print_html(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int PegelZeitDiagramExportieren(int panel, int graph, int width);
// The export settings (nothing, 0, without the service).
void Export_DefaultPfadeSetzen(void);
int Start_ExportConfig(void);
int TreeView_Callback(HTREEITEM item, int mask, int event);
int DateiPfadInfoErstellen(int where);
// Zoom commands, diagram attributes and the next graph panel's geometry
// (the stand-ins' recorded answers without the service).
int ZoomIn(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ZoomOut(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int DisplayAll(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int DiagrammAttributeInitialisieren(int mode);
int config_graphcolor(int mode, int graphPanel);
int GraphPanel_DefaultSizeAndPosition(int panel, int top, int left, int height, int width);
// The event panel list (without the service: nothing is arranged or
// closed, and the arrange items are dimmed as with no event panel open).
void EventPanelList_ArangeWindows(int mode);
void EventPanelList_DeleteHidePanels(void);
void EventPanelList_EnableMenuArrangeWindows(int menuBar, int panel);
// The ASCII export run (-1, nothing run, without the service).
int Start_Ascii_Eval(void);
// The online display (without the service the entry is recorded and the
// close records the call and discards the panel on a commit).
void MenuCallback_Online(int menuBar, int menuItem, void *callbackData, int panel);
int Online_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// An online sample count changed (nothing without the online display).
void OnlineSampleCountChanged(int transient);
// The event links (the stand-ins' recorded answers without the service).
int link_from_event_to_xt_graph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int process_to_link_from_event(double begin, double duration, const char *name, int phase, int lineToLine);
// The export, print and save menus (recorded as "wordexport 8 <panel>" and
// so on without the service).
void wordexport(int menuBar, int menuItem, void *callbackData, int panel);
void saveprintereig(int menuBar, int menuItem, void *callbackData, int panel);
}  // namespace services

// Binds "wordexport" and "saveprintereig" to the calls
// above, for the panel files the graph display loads; the modules that
// define them bind their own after it.
void ShellServices_RegisterMenuCallbacks(void);

// The remote-control mailbox's timer on the panel (none without the
// service); it polls every second until the mailbox switches it faster.
int ShellServices_StartRemoteTimer(int panel);
