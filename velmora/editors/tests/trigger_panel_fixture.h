// Fixture of the trigger panel tests: definitions whose every trigger value
// is in "%f" form (thresholds off unless a test sets them), read through the
// trigger keys' test template; opening, OK, Cancel and the stored values.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_settings.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "editors/harmonic_level_editor.h"
#include "editors/instrument_type.h"
#include "editors/trigger_harmonics.h"
#include "editors/trigger_inputs.h"
#include "editors/trigger_keys.h"
#include "editors/trigger_panel.h"
#include "editors/trigger_ripple.h"
#include "shell/main_window.h"
#include "editors_fixture.h"

inline const char kMarker[] = "99999997952.000000";  // 1.0e11 as a float, "%f"

class TriggerPanelTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    TriggerPanel_ResetForTests();
    Property_SetCorvanTypeForSettings(1);
    TriggerHarmonics_ResetForTests();
    HarmonicLevelEditor_ResetForTests();
    TriggerPanel_RegisterCallbacks();
  }
  void TearDown() override {
    // A panel a test left open goes as the program discards it, its fields
    // freeing their records.
    if (int main = TrigPanel_Handle(kTrigMainPanel)) MyDiscardPanel(main);
    TriggerPanel_ResetForTests();
    unsetenv("PQ_PLATFORM_SETTINGS");
    cvi_settings_reload();
    EditorTest::TearDown();
  }
  std::string triggerTemplate() const {
    return readFile(std::string(EDITORS_TEST_DIR) + "/data/trigger_template.def");
  }

  // A definition whose every trigger value is in "%f" form: thresholds off
  // (the marker) unless overridden.
  std::map<std::string, std::vector<std::string>> baseDefinition(int system) {
    std::map<std::string, std::vector<std::string>> d;
    int count = 0;
    const TriggerKeyRow *rows = TriggerKeys_Table(&count);
    for (int k = 0; k < count; k++) {
      const TriggerKeyRow &r = rows[k];
      switch (r.kind) {
        case kKeyBox:
        case kKeyRelAbs: d[r.key] = {"0"}; break;
        case kKeySlopes: d[r.key] = std::vector<std::string>(r.count, "1"); break;
        case kKeyTimeStart: d[r.key] = {"\"2006 05 04 03 02 01\""}; break;
        default: d[r.key] = std::vector<std::string>(r.kind == kKeyFloat ? 1 : r.count, kMarker);
      }
    }
    d["Messystem"] = {std::to_string(system)};
    d["RecRmsCont"] = {"0"};
    d["RecHarmCont"] = {"0"};
    d["DItrg"] = {"5", "6", "7"};
    d["DIactive"] = {"1", "2", "3"};
    return d;
  }
  void loadDefinition(const std::map<std::string, std::vector<std::string>> &d, const std::string &tmpl = "") {
    std::string text;
    for (const auto &[key, values] : d) {
      text += key + "\r\n";
      for (const auto &v : values) text += v + "\r\n";
    }
    load(text, tmpl.empty() ? triggerTemplate() : tmpl);
  }
  int open() {
    EXPECT_EQ(TriggerPanelProc(), 0);
    cvi_test_run_until_idle();
    return TrigPanel_Handle(kTrigMainPanel);
  }
  static int page(TriggerPanelResource r) { return TrigPanel_Handle(r); }
  void ok() {
    commit(TriggerPanel_OK, page(kTrigMainPanel), kTrigOK);
    cvi_test_run_until_idle();
  }
  void cancel() {
    commit(TriggerPanel_Cancel, page(kTrigMainPanel), kTrigCancel);
    cvi_test_run_until_idle();
  }
  // The value lines of a key as the registry holds them.
  static std::vector<std::string> values(const char *key) {
    std::vector<std::string> out;
    const char *at = DefData_FindValues(key);
    if (!at) return out;
    std::istringstream in(at);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || !(line[0] == '-' || line[0] == '"' || (line[0] >= '0' && line[0] <= '9'))) break;
      out.push_back(line);
    }
    return out;
  }
  static void rightClick(int panel, int control) {
    ASSERT_EQ(cvi_input_post(panel, control, EVENT_RIGHT_CLICK, 0, 0), 0);
    cvi_test_run_until_idle();
  }
  static int ledColour(int panel, int led) { return attribute(panel, led, ATTR_ON_COLOR); }
};
