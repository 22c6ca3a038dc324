// Fixture of the online panel's tests: the program's registry, panel files
// and built messages, the main window, the graph display, the evaluation
// panels of the online sets, a type configuration of the test's online file
// types, a scripted mailbox and definition reader, and the acquisitions and
// settings dialog replaced by recording doubles.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "views/tests/graph_prep_fixture.h"

class OnlineModuleTest : public GraphPrepTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A type configuration with these online file type tags ("RTO", "RTT",
  // "RTC", "RT4"), in button order.
  void useOnlineTypes(const std::vector<std::string> &tags);
  // The online panel built by Rt_Panel_Start_Proc; 0 when none.
  static int onlinePanel();
  // The file-type button of row `row` of the online panel.
  static int button(int row);
  static int dimmed(int panel, int control);
  static int visible(int panel, int control);

 public:
  // The mailbox answers a command with its reply ("" for others) and keeps
  // what it was sent; read_def answers readResult_ and keeps its calls
  // ("path remote expected").
  std::map<std::string, std::string> replies_;
  std::vector<std::string> sent_;
  std::vector<std::string> reads_;
  int readResult_ = 0;

 protected:
  int oscPage_ = 0, tnPage_ = 0;
  std::string previousDir_;
};
