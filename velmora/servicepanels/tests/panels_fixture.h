// The service dialogs' fixture with the calibration's messages as their own
// numbers and the panels' callbacks registered.
#pragma once

#include <string>

#include "service/tests/service_fixture.h"

class PanelsTest : public ServiceTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void debugMode();
  static std::string listLabel(int panel, int control, int index);
};
