// The online settings dialog ("online.uir" panel 4) with one page per
// configurable online file type: oscilloscope (panel 2), transients
// (panel 3) and, with a recorder of kind 3, the digital inputs (panel 1).
// The pages keep their values while hidden; the acquisitions read them at
// each configuration; "statevlm.dat" keeps them between panels.
#pragma once

#include <string>
#include <vector>

enum {
  // Panels of "online.uir".
  kOnlineDigitalPanel = 1,
  kOnlineOscPanel = 2,
  kOnlineTnPanel = 3,
  kOnlineDialogPanel = 4,
  // Saved states of the pages in "statevlm.dat".
  kOnlineOscState = 1,
  kOnlineTnState = 5,
  kOnlineDigitalState = 10,
  // Dialog controls.
  kOnlineDialogLabel1 = 2,
  kOnlineDialogLabel2 = 3,
  kOnlineOscTab = 4,
  kOnlineTnTab = 5,
  kOnlineDigitalTab = 6,
  kOnlineTabCover = 7,
  kOnlinePageFrame = 8,
  // Page controls: channel rings start at 2.
  kOnlineFirstRing = 2,
  kOnlineOscPointsCtrl = 10,
  kOnlineTnPointsCtrl = 6,
  kOnlineTnDecimationCtrl = 8,
  kOnlineDigitalTable = 2,
  kOnlineDigitalGroupRows = 3,
  kOnlineDigitalFirstNameRow = 4,
  kOnlineDigitalNameRows = 36,
  kOnlineSecondGenerationPoints = 1024,  // the least a second-generation recorder takes
  kOnlineFirstGenerationTnPoints = 65536,
};

// 0 while not loaded.
extern int m_Panel_RT;          // the dialog
extern int m_Panel_RT_TRG;      // oscilloscope page
extern int m_Panel_RT_TN;       // transient page
extern int m_Panel_DIG_ONLINE;  // digital-input page

// Builds the dialog and its pages for the current chooser; 0.
int CreateSettings(void);
// The dialog's title, labels and the texts of its three tab buttons.
void OnlineSettings_CaptionDialog(int dialog);
int Online_All_Settings(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OnlineSetting_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OnlineSetting_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OnlineSetting_Oszi(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OnlineSetting_Trans(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OnlineSetting_Digital(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OnlineSetting_Rahmen(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int start_online_digital(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int OnlineDigCancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Shows the page of tab button 4, 5 or 6 under the tabs; 0.
int OnlineSetting_SwitchTabPanels(int dialog, int tabButton);
// Fill the channel rings from the "Online" words of "sensors.dat"; 0.
int ini_TRG_settings(int page);
int ini_TN_settings(int page);
int get_dig_handle(void);
// The words of a "sensors.dat" text (blank-separated, at most 100 words of
// at most 20 characters) between "Online" and the next "Ende", or to the
// end; false without "Online".
bool OnlineSettings_OnlineWords(const std::string &content, std::vector<std::string> *words);
// Discards the dialog with its pages; the handles become 0.
void OnlineSettings_Discard(void);
// Saves states 1, 5 and 10 of the pages into "statevlm.dat".
void OnlineSettings_SaveStates(void);
// Binds the dialog's and the pages' callbacks by name (before loading it).
void OnlineSettings_RegisterCallbacks(void);
