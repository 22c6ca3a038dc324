// Caption routines by panel. Only routines that take the panel alone belong
// here: the others read the state of an open dialog (its tab table, the edit
// buffer, the connected recorder) that a tool does not have.
#include "panel_captions.h"

#include "editors/feeder_memory.h"
#include "editors/hardware_panel.h"
#include "editors/trigger_events.h"
#include "online/online_settings.h"

namespace {

void caption_waveform_page(int page) {
  // As the page opens: the kinds' fields stacked, the captions of no chosen kind.
  TriggerEvents_StackOszi(page);
  PanelOsziTriggerBeschriften(page, -1);
}

void caption_rms_page(int page) {
  TriggerEvents_StackRms(page);
  PanelRmsTriggerBeschriften(page);
}

const struct {
  const char *file, *panel;
  void (*routine)(int);
} kRoutines[] = {
    {"trigger.uir", "TRIGPANEL", PanelTriggerHauptBeschriften},
    {"trigger.uir", "RMSPAGE", caption_rms_page},
    {"trigger.uir", "OSZIPAGE", caption_waveform_page},
    {"trigger.uir", "TRANSPAGE", PanelTransTriggerBeschriften},
    {"trigger.uir", "RNDPAGE", PanelRundsteuerTriggerBeschriften},
    {"trigger.uir", "HARMPAGE", PanelHarmonischeTriggerBeschriften},
    {"trigger.uir", "TIMEPAGE", PanelZeitTriggerBeschriften},
    {"trigger.uir", "DIGPANEL", PanelDigitalTriggerBeschriften},
    {"hwdef.uir", "HWSETTING", HardwarePanel_CaptionTabs},
    {"memorym4.uir", "MEMPANELM4", MemoryM4_Captions},
    {"online.uir", "ONLINE_SETTINGS", OnlineSettings_CaptionDialog},
};

}  // namespace

bool caption_panel(const std::string &file, const std::string &panel, int handle) {
  for (const auto &r : kRoutines)
    if (file == r.file && panel == r.panel) {
      r.routine(handle);
      return true;
    }
  return false;
}
