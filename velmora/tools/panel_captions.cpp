// Caption routines by panel. Routines that caption from the program's state
// get it from the audit's fixture: the type configuration ("type.cfg", the
// file types a chooser shows a row for) and a definition ("sensors.def", the
// channels' sensor types the record panels name their channel buttons by).
// Routines that read an open dialog's state (its tab table, the edit buffer,
// the connected recorder) have none here.
#include "panel_captions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cvi_userint.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "editors/feeder_memory.h"
#include "editors/hardware_panel.h"
#include "editors/instrument_type.h"
#include "editors/nominal_limits.h"
#include "editors/trigger_events.h"
#include "editors/trigger_panel.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/event_kinds.h"
#include "evaluation/file_type_chooser.h"
#include "editors/settings_editor_entry.h"
#include "graph/table_records.h"
#include "graph/table_window.h"
#include "shell/custom_time.h"
#include "views/ereign.h"
#include "online/online_panel.h"
#include "online/online_settings.h"
#include "service/alarm_dialog.h"
#include "service/alarm_edit.h"
#include "shell/cfg.h"
#include "shell/cfg_table.h"
#include "transfer/transf.h"
#include "trigger/transient_prep.h"
#include "trigger/trigger_prep.h"

namespace {

std::string g_fixture;

bool read_text(const std::string &name, std::string *text) {
  std::ifstream in(g_fixture + "/" + name, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

void caption_waveform_page(int page) {
  // As the page opens: the kinds' fields stacked, the captions of no chosen kind.
  TriggerEvents_StackOszi(page);
  PanelOsziTriggerBeschriften(page, -1);
}

void caption_rms_page(int page) {
  TriggerEvents_StackRms(page);
  PanelRmsTriggerBeschriften(page);
}

// The record panels of "EvalSe2_.uir" serve the measuring systems 1 and 3,
// those of "EvalSet_.uir" 0, 2 and 4: the labels' width follows the system.
void trigger_record_toggles(int panel, int system) {
  messystemflag = system;
  TriggerPrep_CaptionToggles(panel);
}
void recorded_trigger_narrow(int panel) { trigger_record_toggles(panel, 0); }
void recorded_trigger_wide(int panel) { trigger_record_toggles(panel, 1); }
void recorded_transients(int panel) {
  messystemflag = 0;
  TransientPrep_CaptionSwitches(panel);
}

// The ripple page of a second-generation recorder: its four level rows with
// their captions, as the program most often shows it.
void ripple_page(int page) { TrigPanel_LayOutRipplePage(page, kInstrumentSecondGeneration); }

// The first alarm output's editor, as its edit button opens it.
void alarm_output_editor(int panel) { AlarmOptionEdit_Caption(panel, 1); }

// The longest span the windows of events show: a week, two days, 23 hours
// and more, from the last second of a year (seconds since 1900).
const double kSpanStart = 3944678399.0;  // 2024-12-31 23:59:59 UTC
const double kSpanEnd = kSpanStart + 9 * 86400.0 + 23 * 3600.0 + 59 * 60.0 + 58.0;

// The events panel of a recorded measurement with that span.
void recorded_events(int panel) {
  EventPanel_CaptionRecorded(panel);
  zeit_anzeige(0, panel, kSpanStart, kSpanEnd, kEventStartControl, kEventEndControl, kEventDurationControl);
}

// The event table window as it opens on three rows, its span shown.
void event_table(int panel) {
  EreignisTabelleBeschriften(panel, 3);
  EreignisTabelleFormatieren(panel, 3);
  table_datastruct *td = constructor_table_datastruct(0);
  if (!td) return;
  td->panel = panel;
  td->start_time = kSpanStart;
  td->end_time = kSpanEnd;
  TableWindow_ShowSpan(td);
  free_table_datastruct(&td);
}

// The recorder's initialisation, for a station of a long name.
void initialisation(int panel) { InitDialog_Caption(panel, "Substation North-East 12"); }

// The nominal values dialog: its five tabs load as children of the main
// panel and are captioned and laid out together with it.
bool nominal_dialog(int main) {
  int tabs[kNominalTabCount] = {};
  for (int k = 0; k < kNominalTabCount; k++)
    if ((tabs[k] = LoadPanel(main, "NominalAndLimitValues.uir", kNominalTab1 + k)) < 0) return false;
  NominalValues_CaptionPanels(main, tabs);
  return true;
}
void nominal_main(int main) { nominal_dialog(main); }

// The hardware dialog: its two pages load as children of the main panel,
// under its page buttons, the analog page in front, as the dialog opens.
bool hardware_dialog(int main, int *analog, int *digital) {
  *analog = LoadPanel(main, "hwdef.uir", kHwAnalogPanel);
  *digital = LoadPanel(main, "hwdef.uir", kHwDigitalPanel);
  if (*analog < 0 || *digital < 0) return false;
  HardwarePanel_CaptionDialog(main, *analog, *digital);
  return true;
}
void hardware_main(int main) {
  int analog = 0, digital = 0;
  hardware_dialog(main, &analog, &digital);
}

const struct {
  const char *file, *panel;
  void (*routine)(int);
} kRoutines[] = {
    {"NominalAndLimitValues.uir", "NOMINAL", nominal_main},
    {"service.uir", "ALARMOPTION", AlarmOptionConfiguration_Caption},
    {"service.uir", "ALARMEDIT", alarm_output_editor},
    {"trigger.uir", "TRIGPANEL", PanelTriggerHauptBeschriften},
    {"trigger.uir", "RMSPAGE", caption_rms_page},
    {"trigger.uir", "OSZIPAGE", caption_waveform_page},
    {"trigger.uir", "TRANSPAGE", PanelTransTriggerBeschriften},
    {"trigger.uir", "RNDPAGE", ripple_page},
    {"trigger.uir", "HARMPAGE", PanelHarmonischeTriggerBeschriften},
    {"trigger.uir", "TIMEPAGE", PanelZeitTriggerBeschriften},
    {"trigger.uir", "DIGPANEL", PanelDigitalTriggerBeschriften},
    {"hwdef.uir", "HWSETTING", hardware_main},
    {"memorym4.uir", "MEMPANELM4", MemoryM4_Captions},
    {"online.uir", "ONLINE_SETTINGS", OnlineSettings_CaptionDialog},
    {"EvalSet_.uir", "EVALSET_19", recorded_trigger_narrow},
    {"EvalSe2_.uir", "EVALSE2_19", recorded_trigger_wide},
    {"EvalSet_.uir", "EVALSET_17", recorded_transients},
    {"ereignis.uir", "EREIGNIS", recorded_events},
    {"table_.uir", "ER_TABLE", event_table},
    {"vlm695.uir", "INITVLM", initialisation},
};

// The file-type panels are built by the chooser, which loads the panel
// itself and adds a button row per file type of the configuration; the
// audit checks the panel it builds. The evaluation choice beside the
// evaluation panel is a panel of its own, checked as the file holds it.
const struct {
  const char *panel;
  int resource, graph, buttonTemplate;
  const char *countKey, *keyPrefix;
} kChoosers[] = {
    {"AUSWERT", 1, kAuswertGraph, kAuswertTemplate, "NrOfFiletypes", "Filetype"},
    {"TRANSFER", 4, kTransferGraph, kTransferFirstButton, "NrOfFiletypes", "Filetype"},
    {"ONLINE_ALL", 3, 0, kOnlineFileTypeTemplate, "NrOfRtFiletypes", "RtFiletype"},
};

// A tab stands alone in the panel file, yet a person sees it only inside the
// dialog: the tab of a dialog built for it is checked. The dialog built for
// the tab before goes then.
int g_nominalForTab = 0;

// The file-type chooser built for its panel, until the audit has checked it:
// its records go with CloseFileTypeChoose, not with its panel.
int g_builtChooser = 0;
bool nominal_tab(const std::string &panel, int *handle) {
  int tab = 0;
  if (std::sscanf(panel.c_str(), "TAB%d", &tab) != 1 || tab < 1 || tab > kNominalTabCount) return false;
  if (g_nominalForTab > 0) DiscardPanel(g_nominalForTab);
  g_nominalForTab = LoadPanel(0, "NominalAndLimitValues.uir", kNominalMain);
  if (g_nominalForTab < 0 || !nominal_dialog(g_nominalForTab)) return false;
  *handle = NominalValues_TabPanel(tab);
  return true;
}

// A page of the hardware dialog likewise: the page of a dialog built for it,
// shown as its page button shows it.
int g_hardwareForPage = 0;
bool hardware_page(const std::string &panel, int *handle) {
  if (panel != "HWANALOG" && panel != "HWDIGITAL") return false;
  int parent = 0;
  GetPanelAttribute(*handle, ATTR_PANEL_PARENT, &parent);
  if (parent > 0) return true;  // a page of a dialog built already: captioned with it
  if (g_hardwareForPage > 0) DiscardPanel(g_hardwareForPage);
  g_hardwareForPage = LoadPanel(0, "hwdef.uir", kHwMainPanel);
  int analog = 0, digital = 0;
  if (g_hardwareForPage < 0 || !hardware_dialog(g_hardwareForPage, &analog, &digital)) return false;
  const bool isAnalog = panel == "HWANALOG";
  HwSetting_SwitchTabPanels(g_hardwareForPage, isAnalog ? kHwAnalogButton : kHwDigitalButton);
  *handle = isAnalog ? analog : digital;
  return true;
}

}  // namespace

bool set_caption_fixture(const std::string &folder) {
  g_fixture = folder;
  std::string config, definition;
  if (!read_text("type.cfg", &config) || !read_text("sensors.def", &definition)) return false;
  char *adopted = static_cast<char *>(std::malloc(config.size() + 1));
  if (!adopted) return false;
  std::memcpy(adopted, config.c_str(), config.size() + 1);
  TypeConfig_Adopt(adopted);
  ParsedDefinition parsed;
  std::string why;
  if (!DefFile_Parse(definition.data(), definition.size(), &parsed, &why)) return false;
  return DefData_Install(0, parsed.text.c_str(), parsed.keys.data(), static_cast<int>(parsed.keys.size()));
}

void close_captioned_panel(int handle) {
  if (handle == g_builtChooser) {
    g_builtChooser = 0;
    CloseFileTypeChoose(handle);
    return;
  }
  DiscardPanel(handle);
}

bool caption_panel(const std::string &file, const std::string &panel, int *handle) {
  for (const auto &r : kRoutines)
    if (file == r.file && panel == r.panel) {
      r.routine(*handle);
      return true;
    }
  if (file == "NominalAndLimitValues.uir") return nominal_tab(panel, handle);
  if (file == "hwdef.uir") return hardware_page(panel, handle);
  if (file != "FileTyp_.uir" || g_fixture.empty()) return false;
  for (const auto &c : kChoosers)
    if (panel == c.panel) {
      int count = 0;
      if (get_int_cfg(c.countKey, 1, &count) < 0) count = 0;
      const int built = CreateFileTypeChoose(file.c_str(), c.resource, c.graph, c.buttonTemplate, "", 0, count, c.keyPrefix);
      if (built <= 0) return false;
      g_builtChooser = built;
      *handle = built;
      return true;
    }
  return false;
}
