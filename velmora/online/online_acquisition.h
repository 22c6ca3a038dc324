// The recorder's online oscilloscope and transient acquisitions: each is
// configured with an "on" command carrying its settings page, then asked
// for new data with a "now" command whose data are prepared into the
// evaluation set's display record. Commands go through the command mailbox
// (`vlmtalk`); a second-generation recorder's translator answers the same.
#pragma once

#include <cstdint>

enum {
  kOnlineOscChannels = 8,
  kOnlineTnChannels = 4,
  kOnlineDigitalGroups = 3,
  kOnlineDigitalGroupOn = 4095,  // every input of a checked group
  kOnlinePointsDefault = 32,     // sent when the points control reads below 1
  kOnlineTriggerSwitch = 7,      // of the online panel: "TRIGNOW 1" while on
};

// 1 once the acquisition was configured successfully since the online panel
// was built or a setting changed; 0 makes the next request configure first.
extern int g_RtOscConfig;
extern int g_RtTnConfig;
// The digital-input group words of the last oscilloscope configuration;
// cleared when its reply names no inputs.
extern uint32_t m_DIConfig[kOnlineDigitalGroups];

// Oscilloscope: configures when needed (or when configureOnly is set), then
// unless configureOnly requests and prepares data. 0, or -1 after a message
// box when the configuration failed.
int OnlineOscSettings(int settingsPage, int configureOnly);
// Builds and sends "rtdataon" from the oscilloscope page, the channel
// controls of evaluation set 14 and the digital-input page; the reply
// (valid until the next mailbox call), or null when every channel is off
// (nothing sent). digitalConfig receives the three group words.
char *init_oszi_rt(int settingsPage, int evalSetPanel, int digitalPage, const char *device, uint32_t *digitalConfig);
// Transients: as the oscilloscope. 0; -1 after a message box; -2 when the
// recorder refused the configuration without a message.
int OnlineTnSettings(int settingsPage, int configureOnly);
// A data request ("TRIGNOW 1", "tntrignow", "GETONLINERMS"): 1 when the
// recorder accepted it, -1 after a message box.
int trignow(const char *command);
// Ends the recorder's online oscilloscope stream.
void rtdataoff(void);
// The online panel closes: ends the oscilloscope stream of a first-generation
// recorder that was configured, and clears both configuration flags.
void OnlineAcquisition_Close(void);
// A sample count of a settings page changed (transient 1: the transient
// page): that acquisition is configured anew and the automatic refresh stops.
void OnlineAcquisition_SampleCountChanged(int transient);

