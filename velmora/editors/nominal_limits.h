// The nominal and limit values panel: nominal voltage and frequency, event
// thresholds, EN 50160 limits, harmonic limits and rapid voltage changes on
// five tabs. The stored forms are the consumers' (percent scales, frequency
// limits as deviations from 100 %).
#pragma once

// Resources of "NominalAndLimitValues.uir": the main panel and its five tabs.
enum {
  kNominalMain = 1,
  kNominalTab1 = 2,  // tabs 1..5 are resources 2..6
  kNominalTabCount = 5,
};
// Main panel.
enum {
  kNomTabButton1 = 2,  // the five tab header buttons: 2..6
  kNomFrame = 7,
  kNomJoinStrip = 8,
  kNomOK = 9,
  kNomCancel = 10,
};
// Tab 1: nominal values.
enum {
  kNom1VoltagePhN = 2,
  kNom1VoltagePhPh = 3,
  kNom1LoadCurrent = 4,
  kNom1Frequency = 5,
  kNom1FrequencyCv2 = 6,
  kNom1Default = 7,
  kNom1DecorationUsa = 8,
  kNom1Decoration = 9,
  kNom1Caption = 10,  // ten caption texts: 10..19
};
// Tab 2: event thresholds.
enum {
  kNom2Dip = 2,
  kNom2Swell = 3,
  kNom2Interruption = 4,
  kNom2Hysteresis = 5,
  kNom2ShortLong = 6,
  kNom2Flagging = 7,
  kNom2SlidingRef = 8,
  kNom2FullCycle = 9,
  kNom2HalfCycle = 10,
  kNom2Default = 11,
  kNom2Caption = 12,  // thirteen caption texts: 12..24
};
// Tab 3: EN 50160 limits.
enum {
  kNom3Over95 = 2,
  kNom3Fall95 = 3,
  kNom3Over100 = 4,
  kNom3Fall100 = 5,
  kNom3Option95 = 6,
  kNom3Option995 = 7,
  kNom3Freq95Plus = 8,
  kNom3Freq95Minus = 9,
  kNom3FreqPlus = 10,
  kNom3FreqMinus = 11,
  kNom3PltSliding = 12,
  kNom3Plt = 13,
  kNom3Eventlim = 14,
  kNom3Vsymlim = 15,
  kNom3Default = 16,
  kNom3Heading95 = 17,
  kNom3Caption = 18,  // twenty-one caption texts: 18..38
};
// Tab 4: harmonic limits.
enum {
  kNom4THD = 2,
  kNom4Order = 3,
  kNom4Limit = 4,
  kNom4Graph = 5,
  kNom4Default = 6,
  kNom4Caption = 7,  // five caption texts: 7..11
};
// Tab 5: rapid voltage changes.
enum {
  kNom5FastVtrans = 2,
  kNom5SteadyVoltage = 3,
  kNom5MinSteadyTime = 4,
  kNom5MinVoltDifference = 5,
  kNom5Default = 6,
  kNom5Caption = 7,  // ten caption texts: 7..16
};

// 0 shown; -1 when "NOMINAL" is open already (brought to the front); the
// negative load result when a panel cannot be loaded (nothing opens then).
int NominalValues_LoadPanel(void);
int NominalValues_TabPanelsBeschriften(int panel, int option);
// The loaded main panel and its five tabs (children of it) captioned and laid
// out for the recorder type as the dialog opens them, before their values.
void NominalValues_CaptionPanels(int main, const int tabs[]);
int NominalValues_LoadTabPanelWithData(int tabPanel, int source);
int NominalValues_SaveTabPanelData(int tabPanel);
int NominalValues_SwitchTabPanels(int mainPanel, int tabButton);
// Handles while open (0 when closed); tab 1..5.
int NominalValues_MainPanel(void);
int NominalValues_TabPanel(int tab);
// The working copy of the harmonic limits, order 0..50.
float NominalValues_HarmonicLimit(int order);

int NominalValues_PanelCallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
int NominalValues_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int NominalValues_Cancel(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel2_FullCycle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel2_HalfCycle(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel1_NominalVoltage(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel1_NominalVoltagePhPh(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel3_SlowVoltVar95posLim(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel3_SlowVoltVar95negLim(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel3_Option95Percent(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel3_Option995Percent(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel4_HarmNoSelected(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel4_HarmLimitValue(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int TabPanel4_HarmGraph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Default buttons of the tabs, tab panel callbacks and tab header buttons
// are registered by name with the rest.
void NominalValues_RegisterCallbacks(void);
void NominalValues_ResetForTests(void);
