// The online panel's own module: what the acquisitions and the settings
// dialog need of it (panel handle, reply time offset, channel captions,
// timer stop, rebuild), then its entry, panel, refresh and module state.
#pragma once

// The online panel ("ONLINE_ALL"), 0 when none is built.
int get_RtFileTypePanelHandle(void);
// Offset in seconds of the time count in a configuration reply's head line.
int get_online_UNC(const char *reply);
// Writes the display caption of an analog channel ("UL1" ... "IMP") under
// the current measuring system into caption; others leave it unchanged.
void map_online_channel_names(char *caption, const char *channel);
// Nominal frequency of the online display in Hz (50 until configured).
extern float m_OnlineNominalFrequency;
// Stops the automatic refresh of the online panel.
void turnoff_timer(int panel);
// Builds and shows the online panel; every acquisition is configured again. 0.
int Rt_Panel_Start_Proc(void);
// Value-changed callback of the settings pages' controls.
int Reset_Online_Refresh(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// ---- The online panel's own module (entry, panel, refresh).
struct FileType;
struct FileTypeChoose;
struct InfoBuffer;

enum {
  // Controls of the online panel (panel 3 of "FileTyp_.uir").
  kOnlineFileTypeTemplate = 2,
  kOnlineRefreshInterval = 3,
  kOnlineAutoRefresh = 4,
  kOnlineSettingsButton = 5,
  kOnlineRefreshButton = 6,
  kOnlineTriggerControl = 7,
  kOnlineRefreshTimer = 10,
  kOnlineInfoText = 11,
  kOnlineDefNameMax = 255,  // the longest definition name the recorder may give
};

// The panel's chooser (stale after a close), the online file type activated
// last (null while none), and the number of online file types.
extern FileTypeChoose *m_RtChoose;
extern FileType *m_ActiveRtFileType;
extern int m_NrOfRtFiletypes;
extern int m_OnlineRefreshBusy;  // 1 while a refresh runs

// The menu entry of the online display (also the start-up screen's).
void MenuCallback_Online(int menuBar, int menuItem, void *callbackData, int panel);
// Reads the name and length of a "GETDEFNAME" reply ("OK <name> <length>",
// the line break of the translator's form counts as a blank). 0 when the
// name is a plain definition file name (no "\\", "/", ":" or "..", ending
// ".def" in any case, at most kOnlineDefNameMax characters) and the length
// positive; -1 otherwise, name "" and length 0.
int OnlineEntry_ParseDefName(const char *reply, char *name, int size, long *length);
// Callback of the file-type buttons; the two event values are the
// configure-only and no-panel flags. Commit only; 0.
int FileRtTypeActive(int panel, int control, int event, void *callbackData, int configureOnly, int noPanel);
float GetOnlineNominalFrequency(void);
int online_panel(int panel, int event, void *callbackData, int eventData1, int eventData2);
int Online_Pan_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// Refresh: interval, switch, stop, the refresh itself, the settings pages'
// and selection table's stops, the empty and the cancel callbacks.
int timerin(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int timer_manual(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Online_All_Refresh(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int toggle_active(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int online_refresh(int panel, int control, int event);
int OnlineHwCancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Begin and end time of an online event list: base + smallest / largest
// tick (18.20648193 per second) of the record set's times; 0.
int zeit_ini_onlineereig(const unsigned *times, int count, short kind, InfoBuffer *buffer);

// What the panel's module asks of the acquisitions and the settings dialog,
// one entry per call; the defaults are the program's own, tests replace
// entries.
struct OnlineAcquisitionCalls {
  int (*oscilloscope)(int settingsPage, int configureOnly);  // OnlineOscSettings
  int (*transients)(int settingsPage, int configureOnly);    // OnlineTnSettings
  int (*feeders)(int unused);                                // OnlineM40Settings
  void (*close)(void);                                       // OnlineAcquisition_Close
  int (*create_settings)(void);                              // CreateSettings
  void (*discard_settings)(void);                            // OnlineSettings_Discard
  void (*save_states)(void);                                 // OnlineSettings_SaveStates
  int (*digital_page)(void);                                 // get_dig_handle
};
OnlineAcquisitionCalls &OnlinePanel_AcquisitionCalls(void);
void OnlinePanel_ResetAcquisitionCalls(void);

// The online panel's callbacks by name, its registration rows for the
// evaluation and the frequency getter the link reads; once at start.
void OnlinePanel_Register(void);
// Module state back to its start (tests).
void OnlinePanel_ResetForTests(void);
