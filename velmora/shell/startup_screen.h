// The start-up screen: the interface to a second-generation recorder, then
// live display, download or set-up; or offline work.
#pragma once

// Forced 1 (file menu) shows it even when the user switched it off.
int StarUpScreen_StartPanel(int forced);
// Expects the control of a choice (14, 13, 9 or 8), not the interface number, and remembers the
// choice in program.ini.
int StartUpScreen_ChooseInterFace(int panel, int interfaceControl);
// Blocks until the connection dialog is gone, handling events meanwhile; 0 means connected, -1
// not.
int StarUpScreen_ConnectDevice(int panel);
int StartUpScreen_Ethernet(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_USB(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_RS232(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_Modem(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// The handlers from here down to StartUpScreen_Cancel act on a commit alone and then discard the
// panel, so its handle must not be used afterwards, whether or not a connection came about.
int StartUpScreen_Life(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_DownLoad(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_Setup(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_SetUpOffLine(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_ViewRecordedData(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
int StartUpScreen_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Passes the box's value on to program.ini and leaves the screen open.
int StartUpPanel_DoNotShow(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StartUpScreen_PanelCallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
void StartupScreen_RegisterCallbacks(void);
