// Start-up in its fixed order, the splash screen and shutdown. A start-up
// that ends early returns 1, so a script starting the program can tell.
#include "velmora_main.h"

#include <cstdio>
#include <cstring>

#include "cfg.h"
#include "connection_display.h"
#include "control_layout.h"
#include "custom_files.h"
#include "custom_memory.h"
#include "cvi_clock.h"
#include "cvi_userint.h"
#include "cvi_utility.h"
#include "file_menu.h"
#include "language_menu.h"
#include "main_window.h"
#include "menu_state.h"
#include "messages.h"
#include "program_type.h"
#include "shell_popups.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "startup_screen.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"
#include "tooltips.h"
#include "version_info.h"
#include "vlm695.h"

char g_DefFileName[260] = "";
char savefilename[260] = "";
// Path of the template that new work refers to: "ini.def" in the program folder, or the file
// picked in ask_for_template.
char referencename[1024] = "";
int g_DefFileLoaded = 0;

namespace {
// Above 0 only while the start-up splash is open; a failed load leaves a negative value, so tests
// ask for more than 0.
int g_splashPanel = 0;
// Owned here and handed to menu item 13 as callback data, so it must outlive the event loop.
int *g_editCell = nullptr;
enum { kStartFailed = 1 };
// Counted from the moment the splash appears, so set-up work done meanwhile uses up part of it.
const double kSplashSeconds = 5.0;

// Active program type, template and default-definition folder by the
// configured type and the family tag its type file lists.
struct TypeRow {
  int configuredType;
  const char *tag;
  int activeType;
  const char *templateFile;
  const char *definitionFolder;
};
// The configured and the active type can differ: configured type 3 with tag "K31" runs as active
// type 4, just as configured type 4 does.
const TypeRow kTypeRows[] = {
    {3, "K31", 4, "ini7100.def", "vdf_31"},
    {4, "K31", 4, "ini7100.def", "vdf_31"},
    {1, "K31", 1, "ini7100.def", "vdf_31"},
    {2, "K34", 2, "ini7140.def", "vdf_34"},
};

void open_license_document(void) {
  char start[1024], name[kIniValueMax + 1] = "", path[1024];
  AppFilePath("start.ini", start);
  // A missing entry yields the empty default, which the next check turns into doing nothing.
  ReadIniFile(start, "INSTALL", "LicenseFile", name, "", 0);
  // Only a plain file name: the document lies in the program folder.
  if (name[0] == '\0' || std::strpbrk(name, "/\\:") || std::strstr(name, "..")) return;
  AppFilePath(name, path);
  // The pause follows only when the viewer call reports no error.
  if (OpenDocumentInDefaultViewer(path, 0) >= 0) Delay(5.0);
}

// Takes the first row that matches the type and whose tag is among the loaded file types. Its
// template is copied over the file that referencename names. With no such row, the active type,
// that file and the default folder stay as they are.
void apply_program_type(int configuredType) {
  for (const TypeRow &row : kTypeRows) {
    if (row.configuredType != configuredType || !exist_device("NrOfFiletypes", "Filetype", row.tag)) continue;
    Set_ProgrammType(row.activeType);
    char source[1024];
    AppFilePath(row.templateFile, source);
    CopyFile(source, referencename);
    std::snprintf(default_def_path, sizeof default_def_path, "%s", row.definitionFolder);
    return;
  }
}

// IstFileVorhanden answers 0 for a file that exists. Otherwise the user picks a template, and
// cancelling gives false, which ends the start-up.
bool ask_for_template(void) {
  if (IstFileVorhanden(referencename, 1) == 0) return true;
  char chosen[1024] = "";
  int answer = FileSelectPopup("", "*.def", "*.def", LRS(47, 1), VAL_SELECT_BUTTON, 0, 1, 1, 0, chosen);
  if (answer == VAL_NO_FILE_SELECTED) {
    char title[kMessageResultSize];
    std::snprintf(title, sizeof title, "%s", LRS(47, 2));
    MessagePopup(title, LRS(47, 3));
    return false;
  }
  std::snprintf(referencename, sizeof referencename, "%s", chosen);
  return true;
}
}  // namespace

int *MainMenu_EditCell(void) { return g_editCell; }

// Runs the whole program in one call. The early failures return before the edit cell exists; a
// refused template comes later and therefore releases what a normal end releases.
int VelmoraMain(int argc, const char *const *argv) {
  // The loop sleeps the most while it waits for events.
  SetSleepPolicy(VAL_SLEEP_MORE);
  StoreCommandLineParameters(argc, argv);
  ShellPopups_TellUnshownFiles();
  // A switch begins with "/"; so does a full path here, which names a file.
  if (argc > 1 && (argv[1][0] != '/' || IstFileVorhanden(argv[1], 1) == 0))
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", argv[1]);
  if (help_liste_aktiv() == 0) InstallMainCallback(MainCallBackFunction, nullptr, 1);
  char dir[1024] = "";
  GetProjectDir(dir);
  SetDir(dir);
  std::snprintf(savefilename, sizeof savefilename, "%s", "untitled.def");
  // Must be set before apply_program_type, which uses this path as the target of its copy.
  AppFilePath("ini.def", referencename);
  if (CheckFirstRunAfterInstall(0) == 1) {
    if (CheckProgrammType() < 0) return kStartFailed;
    open_license_document();
  }
  int type = GetProgrammType();
  // A negative type means none is configured yet, so CheckProgrammType gets a chance to supply
  // one.
  if (type < 0 && (type = CheckProgrammType()) < 0) return kStartFailed;
  if (type < 1 || type > 4) {
    MessagePopup("Start Error", "Wrong Program Type");
    return kStartFailed;
  }
  // The file types must be loaded before apply_program_type, which looks up its rows' tags among
  // them.
  if (FileTypenInitialisieren(TypeConfigFileName(type)) < 0) return kStartFailed;
  apply_program_type(type);
  Get_Version_Informationstring(0);
  init_start_values();
  toggle_excel_status(0);
  // The splash is centred on g_MainPanelHandle, so the main panel has to come first.
  DiplayMainPanel();
  g_splashPanel = DisplaySplashScreen();
  double splashShown = Timer();
  // This is the active type chosen by apply_program_type, not the configured one that
  // GetProgrammType returns.
  if (Get_ProgrammType() == 2) {
    DiscardMenuItem(g_MenuHandle, 591);
    DiscardMenuItem(g_MenuHandle, 590);
  }
  InstallMenuDimmerCallback(g_MenuHandle, DimmerFunction);
  g_editCell = static_cast<int *>(mallocmy(sizeof(int)));
  if (g_editCell) *g_editCell = 0;
  SetMenuBarAttribute(g_MenuHandle, 13, ATTR_CALLBACK_DATA, static_cast<void *>(g_editCell));
  TimerForToolTip(0);
  TimerForToolTip(1);
  ConnectionDisplay_Register();
  config_stations(0);
  services::Create_new_Registr_def_object();
  services::DiagrammAttributeInitialisieren(0);
  if (!ask_for_template()) {
    FreeAllocatedMemory();
    freeNULL(&g_editCell);
    return kStartFailed;
  }
  services::setrootpath();
  ShellServices_StartRemoteTimer(g_MainPanelHandle);
  GetPltAveraging();
  CheckCosPhiScaling();
  CheckPowerFactorFormula(1);
  services::Export_DefaultPfadeSetzen();
  // A file named on the command line goes through the menu dispatcher under an item number of its
  // own.
  if (g_DefFileName[0]) MenuCallback(g_MenuHandle, kItemCommandLineFile, nullptr, 0);
  CheckFirstRunAfterInstall(1);
  // Waits out the rest of the five seconds: after 3.5 s of set-up, 1.5 s remain, and after 6 s
  // none. Events are processed meanwhile, so a click or key can close the splash, which sets the
  // handle to 0 and ends the loop.
  while (g_splashPanel > 0 && Timer() - splashShown < kSplashSeconds) {
    ProcessSystemEvents();
    ProcessDrawEvents();
    Delay(0.01);
  }
  // Skipped when the user has already closed the splash, as its panel is then gone.
  if (g_splashPanel > 0) {
    DiscardPanel(g_splashPanel);
    g_splashPanel = 0;
  }
  StarUpScreen_StartPanel(0);
  if (default_def_name[0] == '\0') start_def_choose();
  services::EventPanelList_ArangeWindows(-1);
  // Returns once ShutDownProgram has called QuitUserInterface; the release below happens only
  // then.
  RunUserInterface();
  FreeAllocatedMemory();
  freeNULL(&g_editCell);
  return 0;
}

// ---- Splash screen (panels 15 and 16 of "vlm695.uir").

int DisplaySplashScreen(void) {
  enum { kSplashBoth = 16, kSplash = 15 };
  bool both = GetProgrammType() == 3;
  // A negative result is passed on to the caller, who must check it before using the panel.
  int panel = LoadPopupPanelAndCenterItToMainPanel("vlm695.uir", both ? kSplashBoth : kSplash, g_MainPanelHandle, 1);
  if (panel < 0) return panel;
  if (both) {
    SetCtrlVal(panel, 2, "PC-Software");
    SetCtrlVal(panel, 7, Get_Version_Informationstring(4));
    SetCtrlVal(panel, 6, "BRANNT 4410");
    SetCtrlVal(panel, 5, "CORVAN 2");
    SetCtrlVal(panel, 4, "CORVAN 1");
    SetCtrlVal(panel, 3, "Rimora Premium");
  } else {
    struct Field {
      int control, kind;
    };
    // Each pair is a control and a version text: control 4, for example, gets text 7, the notice
    // broken into lines. The texts are empty until Get_Version_Informationstring(0) has built
    // them.
    for (Field f : {Field{2, 6}, Field{3, 3}, Field{4, 7}, Field{5, 4}})
      SetCtrlVal(panel, f.control, Get_Version_Informationstring(f.kind));
  }
  InstallPopup(panel);
  return panel;
}

// Help > About: the splash's texts in a window with a title and a Close
// button (Escape and the close box close it too).
int DisplayAboutWindow(void) {
  int panel = DisplaySplashScreen();
  if (panel < 0) return panel;
  // A menu text usually ends in dots, which a title should not: "About ..." becomes "About".
  std::string title = LRS(3, 86);
  while (!title.empty() && (title.back() == '.' || title.back() == ' ')) title.pop_back();
  SetPanelAttribute(panel, ATTR_TITLEBAR_VISIBLE, 1);
  SetPanelAttribute(panel, ATTR_TITLE, title.c_str());
  int height = 0, width = 0;
  GetPanelAttribute(panel, ATTR_HEIGHT, &height);
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  // The button is 90 wide and starts 110 from the right edge, leaving a margin of 20: in a panel
  // 400 wide it spans 290 to 380.
  int close = NewCtrl(panel, CTRL_COMMAND_BUTTON, LRS(35, 9), height - 40, width - 110);
  if (close < 0) return panel;
  SetCtrlAttribute(panel, close, ATTR_WIDTH, 90);
  SetCtrlAttribute(panel, close, ATTR_SHORTCUT_KEY, VAL_ESC_VKEY);
  // The close box now acts as a press of this button, so the one callback below serves the button,
  // Escape and the box.
  SetPanelAttribute(panel, ATTR_CLOSE_CTRL, close);
  InstallCtrlCallback(panel, close, [](int about, int, int event, void *, int, int) -> int {
    if (event == EVENT_COMMIT) DiscardPanel(about);
    return 0;
  }, nullptr);
  return panel;
}

// Clearing the handle ends the waiting loop in VelmoraMain and keeps it from discarding the same
// panel again. Another panel's handle leaves it alone.
int SplashScreen(int panel, int event, void *, int, int) {
  if (event == EVENT_LEFT_CLICK || event == EVENT_KEYPRESS) {
    DiscardPanel(panel);
    if (panel == g_splashPanel) g_splashPanel = 0;
  }
  return 0;
}

int GetSplashScreenPanel(void) { return g_splashPanel; }

// ---- Release and shutdown.

void FreeAllocatedMemory(void) {
  // The edit cell is not released here; VelmoraMain frees it right after each call.
  FileTypenDeInitialisieren();
  services::Delete_Registr_def_object();
  SpracheDeinitialisieren();
  services::defdat_vect_deinit_all();
}

// Quitting the event loop comes last: it lets RunUserInterface return, after which VelmoraMain
// releases the remaining memory.
void ShutDownProgram(void) {
  PanelCollection_CloseAllPanels(0);
  free_helplist();
  FreeMemoryConnectionList();
  setkomm(0);
  DiscardMainPanel();
  QuitUserInterface(0);
}

void ShutDownProgramWithMenu(int, int, void *, int) { ShutDownProgram(); }

void VelmoraMain_ResetForTests(void) {
  g_DefFileName[0] = savefilename[0] = referencename[0] = '\0';
  g_DefFileLoaded = 0;
  g_splashPanel = 0;
  freeNULL(&g_editCell);
}
