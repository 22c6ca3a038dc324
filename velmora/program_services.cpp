#include "program_services.h"

#include "def_file.h"
#include "def_registry.h"
#include "firmware.h"
#include "mailbox_channel.h"
#include "online_acquisition.h"
#include "online_avg_strip.h"
#include "online_feeders.h"
#include "alarm_dialog.h"
#include "gps_dialog.h"
#include "graph_control.h"
#include "graph_panel_output.h"
#include "graph_panel_tools.h"
#include "graph_colours.h"
#include "graph_hide_plots.h"
#include "graph_mouse.h"
#include "graph_panel_window.h"
#include "graph_panel_format.h"
#include "graph_records.h"
#include "graph_reference.h"
#include "graph_table_file.h"
#include "level_time_export.h"
#include "value_table_window.h"
#include "word_export.h"
#include "info_buffer.h"
#include "trigaus.h"
#include "recorder_clock.h"
#include "record_layout.h"
#include "status_report.h"
#include "calibration.h"
#include "emulation_panel.h"
#include "en50160_services.h"
#include "evaluation_panel.h"
#include "event_links.h"
#include "event_panel_list.h"
#include "export_item_list.h"
#include "export_paths_file.h"
#include "export_recording.h"
#include "export_runs.h"
#include "export_settings.h"
#include "export_settings_summary.h"
#include "file_type_choice.h"
#include "file_type_chooser.h"
#include "led_panel.h"
#include "online_panel.h"
#include "instrument_type.h"
#include "remote_control.h"
#include "settings_editor_entry.h"
#include "settings_print.h"
#include "shell_services.h"
#include "transf.h"
#include "trigger_value_table.h"
#include "wordrpt_export.h"

void Velmora_RegisterServices(void) {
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
  services.ChooseEvalSet_actual_button_visible = FileTypeChooser_AvailabilityFlags;
  services.getActualFileTypeHandle = getActualFileTypeHandle;
  services.ChooseEvaluationSet = ChooseEvaluationSet;
  services.Update_ausw_buttons = Update_ausw_buttons;
  services.Auswert_Panel_Start_Proc = Auswert_Panel_Start_Proc;
  services.Auswert_Pan_Close = Auswert_Pan_Close;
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
  ShellServices_Register(services);
  // Graphs shown while the export item editor is open become items.
  ExportRecording_Register(add_to_protocol_ini);
  // The EN 50160 kernels take the evaluation span from the evaluation panel.
  En50160Services en50160{};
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
