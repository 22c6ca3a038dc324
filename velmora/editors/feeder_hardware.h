// Hardware popup of the feeder measurement ("hwdefm4.uir" panel 1): channel
// type (0, 1, 2) and scale factor of each of the 40 channels, stored in
// "Typ" and "Faktor" on OK. The channel and type names also serve the
// report export.
#pragma once

enum { kM4Channels = 40 };
enum {
  kHwM4Panel = 1,
  kHwM4List = 2,
  kHwM4Channel = 3,
  kHwM4Type1 = 4,
  kHwM4Type2 = 5,
  kHwM4Factor = 6,
  kHwM4OK = 7,
  kHwM4Cancel = 8,
  kHwM4Default = 9,
  kHwM4AllDefault = 10,
  kHwM4SetFactor = 11,
};

// Opens the popup on the definition's values: 0, or the negative result of
// a panel that cannot be loaded (nothing opened then).
int Hardware_Panel_ProcM4(void);
// Stores both arrays as they stand in the popup.
int Hardware_Panel_Close_ProcM4(void);
// Fills the channel list from the arrays and shows the popup.
int actual_tabelm4(const int types[kM4Channels], const float factors[kM4Channels]);
int checkkanal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int sel_kanal(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int update_hwdef(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwPanSetDefaultValueM4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwPanSetAllDefaultValueM4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwPanSetFactorM4(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Channel 1..40 and type 0..2 names; null outside.
char *getchannel(int channel);
char *getnamem4(int type);
// The popup's handle (0 when closed).
int FeederHardware_Handle(void);
void FeederHardware_ForgetPanel(void);
void FeederHardware_ResetForTests(void);
void FeederHardware_RegisterCallbacks(void);
