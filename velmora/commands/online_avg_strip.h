// The developers' live strip chart of one recorder capability (Ctrl+Shift+O
// on the main panel while a second-generation recorder is connected): the
// capability is registered through the oscilloscope stream and its values
// plotted with their running average until the user stops.
#pragma once

// Panel "strip.uir" 1 and its controls.
enum {
  kStripPanel = 1,
  STRIP_CHART = 2,
  STRIP_TIME = 3,  // time of the newest sample
  STRIP_DIFF = 4,  // the diff value asked for (dimmed)
  STRIP_STOP = 5,
};

// 0 after a run, 1 when nothing was run.
int cv2_avg_online(void);
int StopStrip(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int StopStrip1(int panel, int event, void *callbackData, int eventData1, int eventData2);
void OnlineAvgStrip_RegisterCallbacks(void);

// The display settings of a capability type (the diff adds flag 32 and
// sets the offset to 0).
struct StripSettings {
  double gain, offset;
  unsigned flags;
  int samplesPerRead, pointsPerScreen;
  bool followAverage;
};
StripSettings online_strip_settings(int capabilityType, int diff);
