// The program's wiring, shared by the program and the player that plays a
// person's steps on it: the services of the layers above the shell are
// handed to it, the callbacks of the shell, the station editor and the
// device search are made known to the run-time by name, the legacy commands
// get their translators.
#include "program_callbacks.h"

#include "commands/cv1_bindings.h"
#include "connect/connection_dialogs.h"
#include "download/record_download.h"
#include "editors/feeder_hardware.h"
#include "editors/feeder_memory.h"
#include "editors/feeders.h"
#include "editors/hardware_panel.h"
#include "editors/memory_panel.h"
#include "editors/nominal_limits.h"
#include "editors/recording_panel.h"
#include "editors/settings_editor_entry.h"
#include "editors/settings_launchers.h"
#include "editors/time_window.h"
#include "editors/tolerance_curves.h"
#include "editors/trigger_panel.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/harmonic_list.h"
#include "firmware/firmware.h"
#include "graph/graph_control.h"
#include "link/search_dialog.h"
#include "link/station_editor.h"
#include "online/online_panel.h"
#include "online/online_settings.h"
#include "program_services.h"
#include "reports/en50160_pages.h"
#include "reports/en50160_report_panel.h"
#include "reports/export_runs.h"
#include "reports/export_settings.h"
#include "reports/wordrpt_export.h"
#include "service/service_callbacks.h"
#include "servicepanels/servicepanels_callbacks.h"
#include "shell/vlm695.h"
#include "transfer/transf.h"
#include "trigger/quantity_menus.h"
#include "trigger/transient_panel.h"
#include "trigger/trigaus.h"
#include "trigger/trigger_value_table.h"
#include "views/cbema_view.h"
#include "views/ereign.h"
#include "views/flicker_front_end.h"
#include "views/frequency_front_end.h"
#include "views/harmonic_selection.h"
#include "views/harmonics_front_end.h"
#include "views/m4_front_end.h"
#include "views/rms_front_end.h"
#include "views/rnd_front_end.h"
#include "views/unbalance_front_end.h"

void Velmora_RegisterProgram(void) {
  Velmora_RegisterServices();
  Vlm695_RegisterCallbacks();
  ExportSettings_RegisterCallbacks();
  ExportRuns_RegisterCallbacks();
  StationEditor_RegisterCallbacks();
  SearchDialog_RegisterCallbacks();
  ConnectionDialogs_RegisterCallbacks();  // with the recorder login
  SettingsEditorEntry_RegisterCallbacks();
  SettingsLaunchers_RegisterCallbacks();
  TimeWindow_RegisterCallbacks();
  FeederMemory_RegisterCallbacks();
  Feeders_RegisterCallbacks();
  FeederHardware_RegisterCallbacks();
  MemoryPanel_RegisterCallbacks();
  HardwarePanel_RegisterCallbacks();  // with the channel rows and the digital inputs
  RecModesPanel_RegisterCallbacks();  // with its fields and display options
  CbemaPanel_RegisterCallbacks();
  NominalValues_RegisterCallbacks();
  TriggerPanel_RegisterCallbacks();  // with its pages and the level editor
  ServiceDialogs_RegisterCallbacks();
  ServicePanels_RegisterCallbacks();
  Firmware_RegisterCallbacks();
  ServiceDialogs_BindConnectPartners();  // the Transfer menu opens some of them
  Cv1Commands_Bind();  // second-generation recorders answer the legacy commands through these
  RecordDownload_Bind();  // and their recorded collections the legacy index and data files
  Transfer_RegisterCallbacks();  // the transfer panel and its file-type chooser
  EvaluationPanel_RegisterCallbacks();  // the evaluation panel and its evaluation choice
  Graph_RegisterCallbacks();  // the graph panels, their tool panel and the online trigger popup
  EN50160Pages_RegisterCallbacks();  // the EN 50160 result, harmonics and event pages
  EN50160Report_RegisterCallbacks();  // the EN 50160 report panels, their commands and text windows
  WordExport_RegisterCallbacks();     // the export menu of the text and table windows
  RmsFrontEnd_Register();  // the RMS and deviation panels with their preparation
  M4FrontEnd_Register();   // the feeder measurement panel, its preparation and sums
  RndFrontEnd_Register();  // the ripple-control panel with its preparation
  OnlineSettings_RegisterCallbacks();  // the online settings dialog and its pages
  UnbalanceFrontEnd_Register();  // the unbalance panel with its preparation
  HarmonicsFrontEnd_Register();  // the harmonics and interharmonics panel with their preparations
  FrequencyFrontEnd_Register();  // the frequency panel with its preparation
  FlickerFrontEnd_Register();  // the flicker panel with its preparation
  HarmonicList_Register();  // the harmonics list popup and its fillers
  HarmonicSelection_Register();  // the harmonic selection table of the harmonics and trigger menus
  EventPanel_Register();  // the event panel with the recorded and online event lists
  CbemaView_Register();  // the event set's CBEMA button
  TransientPanel_Register();  // the transient channel panel, its displays and preparation
  TrigAus_Register();  // the oscilloscope and digital-input evaluations of trigger records
  QuantityMenus_Register();  // the quantity menus of the main menu bar (replacing the shell's stand-ins)
  OnlinePanel_Register();  // the online panel, its refresh and the link's online frequency
  TriggerValueTable_RegisterCallbacks();  // the trigger value-table window and the event tables' print and save
}
