// Shared fixture of the run-time tests: a fresh model in virtual time, the
// test panel file folder, and callbacks that record what reached them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_clock.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"

struct Seen {
  std::string who;
  int panel, control, event;
  void *data;
  int d1, d2;
};

extern std::vector<Seen> g_seen;

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { cvi_test_reset(); }
  int loadEvery();  // panel 1 of every.uir
};
