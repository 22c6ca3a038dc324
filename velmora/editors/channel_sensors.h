// The eight channel rows of the hardware panel's analog page: measured
// quantity, sensor type, scale factor and AC/DC coupling of each analog
// channel, the choices offered by "sensors.dat" (Windows-1252 text in the
// program directory), the setting texts "CHSensortype1".."8" and the
// coupling mask "DCcoupling".
#pragma once

enum {
  kHwChannels = 8,
  kSettingTextSize = 100,
  kSensorFileWords = 100,
  kSensorWordSize = 20,  // 19 characters and the terminator
};

// Controls of one row on the analog page.
struct ChannelRow_t {
  int quantity, quantityText, sensor, scale, coupling;
};
ChannelRow_t ChannelRow(int channel);  // channel 1..8
// The channel of a row control, 0 when the control belongs to no row.
int ChannelOfControl(int control);

// What the rows' dimming rules read of the main panel.
struct ChannelContext_t {
  int mainPanel, thirdCurrentBox, system;
};
extern ChannelContext_t g_channelContext;

// "UL1".."IMP" → 1..8, anything else -1.
int convertsystem(const char *name);
// The name of 1..8, a single blank otherwise; returns 1.
int convertback(int number, char *name);
int getctrlValue(int panel, int control, char *text);
int ControlsAktualisieren(int page, int quantity, int quantityText, int sensor, int scale, int coupling,
                          const char *setting);
int ControlsWerteEinlesen(int page, int quantity, int sensor, int scale, char *text);
// Fills the choices of the eight rows for a measuring system and sets the
// coupling switches from "DCcoupling"; -1 (nothing changed) when
// "sensors.dat" cannot be opened.
int ChannelSensors_Fill(int page, int system);
// Words of a sensors file as the program reads them (at most 100 of 19
// characters); the section after a heading, up to the next heading.
int ChannelSensors_ReadWords(const char *path, char words[kSensorFileWords][kSensorWordSize]);
int ChannelSensors_Section(char words[kSensorFileWords][kSensorWordSize], int count, const char *heading,
                           const char *section[kSensorFileWords]);
extern const char *const kSensorHeadings[7];  // CP1252 bytes
int ChannelSensors_CouplingMask(int page);
// The factor display rule of the scale fields.
void ChannelSensors_ShowFactor(int page, int control, double factor);
int HwSetting_Range(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int set_new_scale(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int HwSetting_ACDC(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void ChannelSensors_RegisterCallbacks(void);
