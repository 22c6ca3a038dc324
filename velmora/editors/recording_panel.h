// Recording-mode panel ("aufzeich.uir" panel 1, "RECMODES"): how each record
// kind is recorded (interval, pretrigger, recording time, hold-off), the
// transient sample frequency, the free interval and, on the second
// generation, continuous RMS and harmonics recording. The field rules are
// in recording_fields; OK writes through recording_store.
#pragma once

// flag 0 opens the panel: -1 when it is open already (brought to the
// front), the negative load result when it cannot be loaded (nothing
// opened), else 0. flag 1 reloads the open panel's fields from the current
// definition buffer.
int Aufz_Panel_Proc(int flag);
int Aufz_Panel_Close_Proc(void);
int AufzPanel_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AufzPanel_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AufzPanel_Default(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int AufzPanel_CallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_continuous_RMS(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int RecMode_continuous_Harm(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

// The hold-off times (s) kept between openings, in the panel's order.
struct RecHoldOffs_t {
  float rms, harm, rnd, osz, trn;
};
RecHoldOffs_t RecModesPanel_HoldOffs(void);
int RecModesPanel_Handle(void);
// Forgets the panel and the hold-off times, as at program start.
void RecModesPanel_ResetForTests(void);
// The panel's callbacks with those of its fields and display options.
void RecModesPanel_RegisterCallbacks(void);
