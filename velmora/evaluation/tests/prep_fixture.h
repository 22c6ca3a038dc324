// Fixture of the graph data preparation tests: an info buffer, a fresh
// preparation record and the evaluation-set panel with the controls the
// preparations read (16 quantity mode, 21 phasor order, 25 interharmonics).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "cvi_userint.h"
#include "definition/tests/definition_fixture.h"
#include "eval_buffer.h"
#include "evaluation/harmonic_list.h"

class PrepTest : public DefinitionTest {
 protected:
  void SetUp() override {
    DefinitionTest::SetUp();
    install(0, {{"description", {"x"}}});
    HarmonicList_SetSelectedValue(1);
    buffer_ = evalfix::new_buffer();
    record_ = evalfix::new_record();
    panel_ = NewPanel(0, "eval", 0, 0, 300, 300);
    for (int c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0); c < 25;) c = NewCtrl(panel_, CTRL_NUMERIC, "", 0, 0);
    buffer_->eval_panel = panel_;
  }
  void TearDown() override {
    HarmonicList_SetSelectedValue(1);
    record_.reset();
    buffer_.reset();
    DiscardPanel(panel_);
    DefinitionTest::TearDown();
  }
  InfoBufferEntry &variable(int e, const char *name, int evalType, int valuesPerRecord = 1,
                            const char *info = "1234 50.0#[V]#1#") {
    InfoBufferEntry &entry = evalfix::name_entry(buffer_.get(), e, name, info);
    entry.eval_type = static_cast<int16_t>(evalType);
    entry.data_type = 3;
    entry.values_per_record = static_cast<uint16_t>(valuesPerRecord);
    return entry;
  }
  // Curve s of the record as floats (empty when it has no array).
  std::vector<float> curve(int s) const {
    const float *y = static_cast<const float *>(record_->values[s]);
    return y ? std::vector<float>(y, y + record_->count[s]) : std::vector<float>{};
  }
  // Five curves, so that freeing the record releases whatever a
  // preparation or the test hung into any of them.
  void fresh_record() { record_ = evalfix::new_record(); }
  evalfix::BufferPtr buffer_;
  evalfix::RecordPtr record_;
  int panel_ = 0;
};
