// The ripple-control page of the trigger panel: its layout by recorder
// generation and the magnitude response of the first generation's
// band-pass filter. The trigger panel describes its page here when it opens.
#pragma once

enum { kRippleLevels = 4 };

struct TriggerRipplePage_t {
  int panel;  // 0 while the trigger panel is closed
  int frame;
  int levelColumnCaption;
  int levelCaption[kRippleLevels];  // "RuTrigpegel", "RuTrigpegelN", "RuTrigpegel2", "RuTrigpegel2N"
  int levelField[kRippleLevels];
  int levelUnit[kRippleLevels];
  int frequencyField, frequencyUnit, frequencyCaption;  // "RuMittfreq"
  int bandwidthField, bandwidthUnit, bandwidthCaption;  // "RuBandBreite"
  int graph;
  // The trigger panel's field records: whether a field has one (its key is
  // in the definition), setting the value it will store, and freeing it as
  // the field goes with its panel.
  int (*hasRecord)(int panel, int control);
  void (*setFieldRecord)(int panel, int control, float value);
  void (*releaseFieldRecord)(int panel, int control);
};
extern TriggerRipplePage_t g_triggerRipplePage;

enum { kRippleRate = 6400, kRipplePoints = 1000 };

// The page of the trigger panel laid out for the recorder type (4 the second generation).
void RundsteuerPanel_Layout(int page, int corvanType);
// Value changed of the frequency and bandwidth fields; the trigger panel
// calls it for the bandwidth field when it opens and on the page's reset.
int update_betrag_graph(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void TriggerRipple_RegisterCallbacks(void);
