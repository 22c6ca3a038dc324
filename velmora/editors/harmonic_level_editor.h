// The harmonics trigger-level editor: a modal table of the 49 orders of one
// kind (voltage or current) with default levels from a parameter file, the
// admissible currents of the TOR D2 rule, and a live preview on the trigger
// panel's graph. Also the bar graph of the levels that the trigger panel
// draws with it.
#pragma once

// Panel 5 of "trigger.uir".
enum {
  kLevelEditorPanel = 5,
  kLevelTable = 2,
  kLevelOK = 3,
  kLevelCancel = 4,
  kLevelReset = 5,
  kLevelDefault = 6,
  kLevelTorD2 = 7,
  kLevelTorD2Option = 8,
  kLevelRatedCurrent = 9,
  kLevelRatedPower = 10,
  kLevelShortCircuitPower = 11,
  kLevelText1 = 12,  // three static texts: 12..14
  kLevelNetworkBottom = 15,
};
// Columns of the level table.
enum { kLevelIconColumn = 1, kLevelValueColumn = 2, kLevelFlagColumn = 3 };

extern const char kHarmonicsParameterFile[];  // in "vdf_31" of the program folder

int LoadHarmonicsTriggerLevelEditor(int kind, int absolute);
int HarTrgLev_Tabel_FillTableWithData(int panel, int table, const float *levels, const int *states, int insert);
int HarTrgLev_Tabel_InsertItem(int panel, int table, int row, const char *label, float level, int state, int insert);
int HarTrgLev_FillArrayWithTableData(int panel, int table, float *levels, int *states);
int HarTrgLev_WriteTempDataToGraph(int panel, int table);
int HarTrgLev_PlotTriggerLevels(int panel, int graph, float *levels, int *states, int *levelPlot,
                                int *statePlot, int kind);
double HarTrgLev_SetScalingRangeLeftY(int panel, int graph, int count, const float *levels);
// 0, or -1 when the list is absent, empty, not 49 items or holds an item that is no number.
int HarTrgLev_ReadParameterFromFile(float *values, int kind, int torD2);
// One list text (at most 499 characters are read) into values 2..50; 0 or -1 as above.
int HarTrgLev_ParseList(const char *text, float *values);
int HarTrgLev_DefaultValuesCalculation(int panel, int *states, float *levels);
int HarTrgLev_TorD2Calculation(int panel, int *states, float *levels);
int HarTrgLev_TORD2_SetControls(int panel, int optionOn);
// The editor's handle while open, else 0; the THD level of the last TOR D2 run.
int HarTrgLev_Panel(void);
double HarTrgLev_ComputedTHD(void);

int HarTrgLev_TabelTriggerLevel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarTrgLev_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarTrgLev_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarTrgLev_Reset(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarTrgLev_Default(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarTrgLev_TorD2(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarTrgLev_TorD2_Option(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HarTrgLev_PanelCallback(int panel, int event, void *callbackData, int eventData1, int eventData2);
void HarmonicLevelEditor_RegisterCallbacks(void);
void HarmonicLevelEditor_ResetForTests(void);
