// Look of the recording-mode panel: the two display options (times, or the
// counts the definition stores), which fields show in each and by device
// type, the unit labels and texts, and the layout for the device type.
#pragma once

int RecMode_OptionDisplayTime(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_OptionDisplayPoints(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void SichtbarkeitUmschalten(int panel, int timeMode);
void refreshVisibility(int panel);
void EinheitBeschriften(int panel, int pointsMode);
void Aufz_Panel_SetTexts(int panel);
void Aufz_Panel_PositionControls(int panel, int type);
void Aufz_Panel_HideControls(int panel, int type);
void Aufz_Panel_SetValues(int panel, int type, int fsn);

void RecordingLayout_RegisterCallbacks(void);
