/*
 * Gathers the routines of the layers above the shell into one table of entries and hands it to the
 * shell in a single call, so that control can pass from the shell upwards through the table. Four
 * smaller hand-overs follow: the hook for graphs shown during export editing, the evaluation span
 * for the EN 50160 kernels, the accessors of the graph's reference time, and the writer behind the
 * editors' Print buttons. Nothing is computed here and no service is called; the function only
 * connects names to implementations, two of them through small adapters that restore a typed
 * pointer.
 */
#include "program_services.h"

#include "commands/online_avg_strip.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "editors/instrument_type.h"
#include "editors/settings_editor_entry.h"
#include "editors/settings_print.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_choice.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/graph_reference.h"
#include "evaluation/info_buffer.h"
#include "evaluation/record_layout.h"
#include "firmware/firmware.h"
#include "graph/graph_colours.h"
#include "graph/graph_control.h"
#include "graph/graph_hide_plots.h"
#include "graph/graph_mouse.h"
#include "graph/graph_panel_format.h"
#include "graph/graph_panel_output.h"
#include "graph/graph_panel_tools.h"
#include "graph/graph_panel_window.h"
#include "graph/graph_records.h"
#include "graph/graph_table_file.h"
#include "graph/level_time_export.h"
#include "graph/value_table_window.h"
#include "graph/word_export.h"
#include "link/mailbox_channel.h"
#include "link/remote_control.h"
#include "online/online_acquisition.h"
#include "online/online_feeders.h"
#include "online/online_panel.h"
#include "reports/en50160_services.h"
#include "reports/export_item_list.h"
#include "reports/export_paths_file.h"
#include "reports/export_runs.h"
#include "reports/export_settings.h"
#include "reports/export_settings_summary.h"
#include "reports/wordrpt_export.h"
#include "service/alarm_dialog.h"
#include "service/gps_dialog.h"
#include "service/recorder_clock.h"
#include "service/status_report.h"
#include "servicepanels/calibration.h"
#include "servicepanels/emulation_panel.h"
#include "servicepanels/led_panel.h"
#include "shell/shell_services.h"
#include "transfer/transf.h"
#include "trigger/event_links.h"
#include "trigger/trigaus.h"
#include "trigger/trigger_value_table.h"
#include "views/event_panel_list.h"
#include "views/export_recording.h"

// Velmora_RegisterProgram calls this before it registers the callbacks, so the table is in place
// by the time a callback can be looked up by name. Keep that order when a registration is added
// there.
void Velmora_RegisterServices(void) {
  // The empty braces initialise the whole table, so an entry that is left out below does not hold
  // an indeterminate pointer.
  ShellServices services{};
  services.get_int = get_int;
  services.get_float = get_float;
  services.get_string = get_string;
  services.put_int = put_int;
  services.put_string = put_string;
  services.SetDefDataCurrentBuffer = SetDefDataCurrentBuffer;
  services.read_def = read_def;
  services.write_def = write_def;
  services.Create_new_Registr_def_object = Create_new_Registr_def_object;
  services.Delete_Registr_def_object = Delete_Registr_def_object;
  // The address is handed over, not the value, so a reader of this entry sees the flag as it
  // stands at that moment and not as it was at start-up. The EN 50160 captions read the same
  // variable directly when they pick the phase names, so both follow one state.
  services.messystemflag = &messystemflag;
  services.vlmtalk = vlmtalk;
  services.setrootpath = setrootpath;
  services.remotetimer = remotetimer;
  services.Setting_Close = Setting_Close;
  services.Setting_Initialize = Setting_Initialize;
  services.Editor_SelectCorvan1 = Editor_SelectCorvan1;
  services.Editor_SelectCorvan2 = Editor_SelectCorvan2;
  services.Property_SetCorvanTypeForSettings = Property_SetCorvanTypeForSettings;
  services.AutoTriggerOnOff = AutoTriggerOnOff;
  // Here the entry and its implementation have different names; a search for callers has to use
  // the entry's name, a search for the code the other one. The same holds for several entries
  // further down.
  services.SettingsEditor_Bind = SettingsEditorEntry_BindEditor;
  services.cv2_avg_online = cv2_avg_online;
  services.getvlmstatus = getvlmstatus;
  services.CorvanZeitEinstellen = CorvanZeitEinstellen;
  services.kalibriere_all = kalibriere_all;
  services.DisplayEmulationPanel = DisplayEmulationPanel;
  services.ShowLEDs = ShowLEDs;
  services.GpsOptionConfiguration = GpsOptionConfiguration;
  services.AlarmOptionConfiguration = AlarmOptionConfiguration;
  services.set_corvantype_for_install = set_corvantype_for_install;
  services.checkversion = checkversion;
  services.installieren = installieren;
  services.GetGraphAttribute = GetGraphAttribute;
  services.defdat_vect_deinit_all = defdat_vect_deinit_all;
  services.Transfer_Proc = Transfer_Proc;
  services.Transfer_Pan_Close = Transfer_Pan_Close;
  services.Move_FileTypePanel_CursorPosition = Move_FileTypePanel_CursorPosition;
  services.get_ChooseEvalSetHandle = get_ChooseEvalSetHandle;
  // An entry whose old name is kept for the shell while the file-type chooser supplies the
  // implementation.
  services.ChooseEvalSet_actual_button_visible = FileTypeChooser_AvailabilityFlags;
  services.getActualFileTypeHandle = getActualFileTypeHandle;
  services.ChooseEvaluationSet = ChooseEvaluationSet;
  services.Update_ausw_buttons = Update_ausw_buttons;
  services.Auswert_Panel_Start_Proc = Auswert_Panel_Start_Proc;
  services.Auswert_Pan_Close = Auswert_Pan_Close;
  // The entry takes the record as an untyped pointer, while the function wants an InfoBuffer, so
  // this adapter casts it back. The cast checks nothing: whoever calls through the table must pass
  // the address of an InfoBuffer. The lambda captures nothing, which lets it convert to a plain
  // function pointer.
  services.GetInfoBufferFromEvaluationName = [](const void *record, const char *name) {
    return GetInfoBufferFromEvaluationName(static_cast<const InfoBuffer *>(record), name);
  };
  services.icon_graphpanel = GraphToolPanel_Handle;
  services.graph_shut = graph_shut;
  services.SetWindowToMaxOrNorm = SetWindowToMaxOrNorm;
  services.zeit_abs_rel = zeit_abs_rel;
  services.callbackline = callbackline;
  services.activplot = activplot;
  services.full_size = full_size;
  services.printg = printg;
  services.clipboard = clipboard;
  services.VersatzGraphPanel = VersatzGraphPanel;
  services.WriteValuesToTable = WriteValuesToTable;
  services.data_file = data_file;
  services.print_html = print_html;
  services.PegelZeitDiagramExportieren = PegelZeitDiagramExportieren;
  services.Export_DefaultPfadeSetzen = Export_DefaultPfadeSetzen;
  services.Start_ExportConfig = Start_ExportConfig;
  services.TreeView_Callback = TreeView_Callback;
  services.DateiPfadInfoErstellen = DateiPfadInfoErstellen;
  services.ZoomIn = ZoomIn;
  services.ZoomOut = ZoomOut;
  services.DisplayAll = DisplayAll;
  services.DiagrammAttributeInitialisieren = DiagrammAttributeInitialisieren;
  services.config_graphcolor = config_graphcolor;
  services.GraphPanel_DefaultSizeAndPosition = GraphPanel_DefaultSizeAndPosition;
  services.get_digital_online_kanal_name = TrigAus_OnlineInputName;
  services.EventPanelList_ArangeWindows = EventPanelList_ArangeWindows;
  services.EventPanelList_DeleteHidePanels = EventPanelList_DeleteHidePanels;
  services.EventPanelList_EnableMenuArrangeWindows = EventPanelList_EnableMenuArrangeWindows;
  services.Start_Ascii_Eval = Start_Ascii_Eval;
  services.MenuCallback_Online = MenuCallback_Online;
  services.Online_Pan_Close = Online_Pan_Close;
  // These five entries are all answered by the online feeder module, again under different names,
  // so they have to be changed together with it.
  services.get_m4_aktiv = OnlineFeeders_Active;
  services.m4_get_abgang_name = OnlineFeeders_GetName;
  services.get_m4_abgang = OnlineFeeders_Abgang;
  services.get_m4_unit = OnlineFeeders_Unit;
  services.get_m4_einheit = OnlineFeeders_Einheit;
  services.OnlineSampleCountChanged = OnlineAcquisition_SampleCountChanged;
  services.link_from_event_to_xt_graph = link_from_event_to_xt_graph;
  services.process_to_link_from_event = process_to_link_from_event;
  services.wordexport = wordexport;
  services.saveprintereig = saveprintereig;
  // An entry for a new service belongs above this call, because the table is a local variable that
  // ends with this function.
  ShellServices_Register(services);
  // Graphs shown while the export item editor is open become items.
  ExportRecording_Register(add_to_protocol_ini);
  // The EN 50160 kernels take the evaluation span from the evaluation panel.
  En50160Services en50160{};
  // The kernels pass their buffer untyped and the adapter restores the type the evaluation panel
  // expects. Begin and end are handed through as pointers for compare_timepan to use, and its
  // return value goes back to the kernel unchanged.
  en50160.compareTimepan = [](void *buffer, double *begin, double *end) {
    return compare_timepan(static_cast<InfoBuffer *>(buffer), begin, end);
  };
  EN50160_RegisterServices(en50160);
  // The evaluation's loaders and time axes share the graph display's
  // reference time.
  GraphReference_Register({Property_GetActiveGraphReferenzTime, Property_SetActiveGraphReferenzTime});
  // The editors' Print buttons write the export's settings summary.
  SettingsPrint_Register(Excel_Protokoll_Kopf);
}
