# Reads the program's symbol table: every service the shell is handed must be
# defined once, strongly, in the form of the real module.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
set(wanted
  "get_int(char const*, int, int*)"
  "get_float(char const*, int, float*)"
  "get_string(char const*, int, char*, int)"
  "put_int(char const*, int, int const*)"
  "put_string(char const*, int, char*)"
  "read_def(char const*, int, long, int)"
  "write_def(char const*, int, int)"
  "SetDefDataCurrentBuffer(int)"
  "Create_new_Registr_def_object()"
  "Delete_Registr_def_object()"
  "vlmtalk(char const*, char const*)"
  "setrootpath()"
  "remotetimer(int, int, int, void*, int, int)"
  "Setting_Close(int, int, int, void*, int, int)"
  "Setting_Initialize(int, int, int, void*, int, int)"
  "Editor_SelectCorvan1(int, int, int, void*, int, int)"
  "Editor_SelectCorvan2(int, int, int, void*, int, int)"
  "Property_SetCorvanTypeForSettings(int)"
  "AutoTriggerOnOff(int)"
  "SettingsEditorEntry_BindEditor(int)"
  "getvlmstatus(int, int, void*, int)"
  "CorvanZeitEinstellen()"
  "GpsOptionConfiguration()"
  "AlarmOptionConfiguration()"
  "ConnectDevice(int, int, void*, int)"
  "TransferEthernetPopupPanel(int, char const*, char const*, int)"
  "EtherNet_OK(int, int, int, void*, int, int)"
  "MenuCallback_Transfer(int, int, void*, int)"
  "userpwd(int, int, void*, int)"
  "pwdinit_start(int, int, void*, int)"
  "installieren(int, char const*, int)"
  "checkversion(int, char const*, char*)"
  "set_corvantype_for_install(char const*)"
  "Move_FileTypePanel_CursorPosition(double)"
  "get_ChooseEvalSetHandle()"
  "FileTypeChooser_AvailabilityFlags()"
  "getActualFileTypeHandle()"
  "ChooseEvaluationSet(int, int, int, void*, int, int)"
  "Update_ausw_buttons(int, int)"
  "Auswert_Panel_Start_Proc()"
  "Auswert_Pan_Close(int, int, int, void*, int, int)"
  "compare_timepan(InfoBuffer*, double*, double*)"
  "VersatzGraphPanel(int, int)"
  "WriteValuesToTable(int, int, int, void*, int, int)"
  "data_file(int, int, int, void*, int, int)"
  "print_html(int, int, int, void*, int, int)"
  "PegelZeitDiagramExportieren(int, int, int)"
  "Export_DefaultPfadeSetzen()"
  "Start_ExportConfig()"
  "TreeView_Callback(_TREEITEM*, int, int)"
  "DateiPfadInfoErstellen(int)"
  "add_to_protocol_ini(graph_datastruct*, gr_prep_data*, InfoBuffer*, int, int, char const*, char const*, char const*, short, int, int)"
  "ZoomIn(int, int, int, void*, int, int)"
  "ZoomOut(int, int, int, void*, int, int)"
  "DisplayAll(int, int, int, void*, int, int)"
  "DiagrammAttributeInitialisieren(int)"
  "config_graphcolor(int, int)"
  "GraphPanel_DefaultSizeAndPosition(int, int, int, int, int)"
  "EventPanelList_ArangeWindows(int)"
  "EventPanelList_DeleteHidePanels()"
  "EventPanelList_EnableMenuArrangeWindows(int, int)"
  "OberMenuCallback(int, int, void*, int)"
  "IntHarmMenuCallback(int, int, void*, int)"
  "FlickerMenuCallback(int, int, void*, int)"
  "RmsMenuCallback(int, int, void*, int)"
  "DeviationMenuCallback(int, int, void*, int)"
  "SymMenuCallback(int, int, void*, int)"
  "FreqMenuCallback(int, int, void*, int)"
  "TrigMenuCallback(int, int, void*, int)"
  "RndMenuCallback(int, int, void*, int)"
  "TranMenuCallback(int, int, void*, int)"
  "M4MenuCallback(int, int, void*, int)"
  "Start_Ascii_Eval()"
  "Excel_Protokoll_Kopf()"
  "MenuCallback_Online(int, int, void*, int)"
  "Online_Pan_Close(int, int, int, void*, int, int)"
  "GetOnlineNominalFrequency()"
  "OnlineFeeders_Active(int)"
  "OnlineFeeders_GetName(int, char*)"
  "OnlineAcquisition_SampleCountChanged(int)"
  "link_from_event_to_xt_graph(int, int, int, void*, int, int)"
  "process_to_link_from_event(double, double, char const*, int, int)"
  "wordexport(int, int, void*, int)"
  "saveprintereig(int, int, void*, int)")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(name IN LISTS wanted)
  set(count 0)
  foreach(line IN LISTS lines)
    string(FIND "${line}" " ${name}" at)
    if(NOT at EQUAL -1)
      string(LENGTH "${line}" length)
      string(LENGTH " ${name}" nameLength)
      math(EXPR tail "${at} + ${nameLength}")
      if(tail EQUAL length)
        if(NOT line MATCHES " T ")
          message(FATAL_ERROR "not a strong code symbol: ${line}")
        endif()
        math(EXPR count "${count} + 1")
      endif()
    endif()
  endforeach()
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${name}: ${count} definitions in the program")
  endif()
endforeach()
# The old stand-in forms must be gone.
foreach(old "vlmtalk(char const*, char const*, char*)" "put_int(char const*, int, int)" "put_string(char const*, int, char const*)"
    "LinkStandins_SetOnlineNominalFrequency(float)")
  string(FIND "${symbols}" "${old}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "stand-in still in the program: ${old}")
  endif()
endforeach()
message(STATUS "all services resolve to one real definition")
