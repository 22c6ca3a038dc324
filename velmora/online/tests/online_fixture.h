// Fixture of the online display tests: the evaluation panel's fixture (real
// definition registry, messages, main window), the online chooser built from
// a type configuration of the test's online tags as the online panel builds
// it, the online evaluation sets on its choice panel, and a scripted mailbox
// in place of the recorder: each command takes the next reply of the script
// and is kept as the mailbox received it.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "evaluation/tests/evaluation_panel_fixture.h"

class OnlineTest : public EvaluationPanelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The online chooser of these tags ("RTO", "RTT", "RTC", "RT4"); its panel.
  int onlineChooser(const std::vector<std::string> &tags);
  // The panel of online evaluation set 14, 15 or 17 on the chooser's choice panel.
  int evalSet(int set);
  // Selects the item of this value in a ring.
  static void choose(int panel, int ring, const char *value);
  static std::string ringValue(int panel, int ring);
  static std::string ringLabel(int panel, int ring, int index);
  static int ringCount(int panel, int ring);
  static int intValue(int panel, int control);
  static std::string text(int panel, int control, int attribute);
  // The mailbox's script and what it received (station, command).
  void reply(const std::string &text) { replies_.push_back(text); }
  std::vector<std::string> commands() const { return commands_; }
  int chooserPanel_ = 0;

 public:
  static std::deque<std::string> replies_;
  static std::vector<std::string> commands_, stations_;
};
