// Tips below the controls where the mouse rests, from the help list
// "Iconlst.dat", and the program's main callback that sees every event.
#pragma once

int help_liste_aktiv(void);  // 0, or -1 when the list file is missing
int free_helplist(void);
int get_icon_helptext(int panel, int control);  // message number, or -1
int TimerForToolTip(int mode);  // 0 create, 1 enable, 2 disable
int childTimerCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int ctrlTimerCallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int DisplayHelpTextPanel(int mainPanel, int panel, int control);
struct HelpPanelRequest {
  int *tipPanel;
  int mainPanel, panel, control;
  const char *text;
};
int DisplayHelpPanel(const HelpPanelRequest *request);
void Hide(void);
int MainCallBackFunction_SavePanelAndControl(int panel, int control);
int MainCallBackFunction(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int get_offset_to_panel(int panel, int *top, int *left, int *parent);
int Tooltips_TipPanel(void);  // the tip shown now, 0 when none
void Tooltips_ResetForTests(void);
