// Fixture of the tests over prepared trigger records: the stand-in loader
// with a variable list of the record's channels, raw blocks built row by
// row, the sensors and headers of the definition, and the online trigger
// window chosen through its popup.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cvi_callbacks.h"
#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "graph/graph_first_plot.h"
#include "prep_list_fixture.h"
#include "trigger/trigger_prep.h"

using namespace prepfix;

// One row of the raw block, of which block() uses only what the mode calls for: the counter in
// mode 1, seconds and fraction in mode 3, samples and words in every mode.
struct RawRow {
  uint16_t counter = 0;
  uint32_t seconds = 0, fraction = 0;
  std::vector<float> samples;
  std::vector<uint16_t> words;
};

// Tests fill the loader first and call prepare() last. The list needs the size of the raw block,
// so block() comes before variables(), which takes its result as blockBytes.
class TriggerRecordTest : public PrepListTest {
 protected:
  void SetUp() override {
    PrepListTest::SetUp();
    installBuiltMessages();
    TriggerPrep_ResetForTests();
    // Reset here and again in TearDown, so that no online count passes from one test to the next,
    // whichever fixture that one uses.
    reset_online_trg_count_buffer();
    loader().records = 1;
  }
  void TearDown() override {
    reset_online_trg_count_buffer();
    PrepListTest::TearDown();
  }
  // Sensor texts of channels 1 .. 8 ("" inactive).
  void sensors(const std::vector<std::string> &texts) {
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    // The position gives the channel number, and an empty text makes no entry without moving the
    // later ones: {"A", "", "B"} defines CHSensortype1 and CHSensortype3.
    for (size_t k = 0; k < texts.size(); k++)
      if (!texts[k].empty()) entries.push_back({"CHSensortype" + std::to_string(k + 1), {texts[k]}});
    definition(entries);
  }
  // The list: the named variables plus those the preparation reads.
  void variables(const std::vector<int> &channels, int blockBytes, bool lineToLine, bool digital,
                 const std::vector<std::string> &skip = {}) {
    std::vector<Row> rows;
    // Variables the preparation makes have no file variable.
    auto add = [&](const std::string &name, const char *type, int size, bool made = false) {
      // Names are compared whole, so skipping "Kanal1" leaves Header1, Header_gain1 and Kanal10 in
      // the list.
      for (const auto &s : skip)
        if (s == name) return;
      Row r;
      r.name = name;
      r.var = made ? "" : name;
      r.dataType = type;
      r.size = size;
      rows.push_back(r);
    };
    add("Time", "VAL_DOUBLE", 8, true);
    add("DigitalTime", "VAL_DOUBLE", 8, true);
    add("Sampletime", "VAL_FLOAT", 4, true);
    add("points", "VAL_INTEGER", 4);
    add("GPSflag", "VAL_INTEGER", 4);
    add("incrementtime", "VAL_DOUBLE", 8);
    add("basetime", "VAL_UNSIGNED_INTEGER", 4);
    add("Sampletime_Tmp", "VAL_FLOAT", 4);
    add("TrigData_Tmp", "VAL_CHAR", blockBytes);
    // The 6 bytes are the three 16-bit values that block() stores by default.
    if (digital) add("diconfig", "VAL_SHORT_INTEGER", 6);
    for (int k : channels) {
      add("Kanal" + std::to_string(k), "VAL_FLOAT", 4, true);
      add("Header" + std::to_string(k), "VAL_CHAR", 128);
      add("Header_gain" + std::to_string(k), "VAL_FLOAT", 4);
    }
    // Rows are not checked for duplicates, so channels must not name 9 to 11 itself when
    // lineToLine is set.
    if (lineToLine)
      for (int k = 9; k <= 11; k++) add("Kanal" + std::to_string(k), "VAL_FLOAT", 4, true);
    if (digital)
      for (int d = 1; d <= 36; d++) add("DIGKanal" + std::to_string(d), "VAL_SHORT_INTEGER", 2, true);
    list("VarList_TRG.csv", rows);
  }
  void header(int k, const std::string &text, float gain = 1.0f) {
    // The whole zero-filled line is stored, matching the 128 bytes that variables() declares. A
    // longer text is cut to 127 characters and its terminator.
    std::vector<char> line(128, '\0');
    std::snprintf(line.data(), line.size(), "%s", text.c_str());
    put<char>("Header" + std::to_string(k), 1, line);
    put<float>("Header_gain" + std::to_string(k), 1, {gain});
    // The installed list reads them under the download's names, one
    // repetition per channel.
    put<char>("Sensor_Id", k, line);
    put<float>("gain", k, {gain});
  }
  // The raw block in the time-stamp mode (0 none, 1 counter, 3 GPS) and its
  // parameters; returns its size.
  int block(const std::vector<RawRow> &rows, int mode, double increment = 0.0, float dt = 1.0f / 6400,
            std::vector<int16_t> config = {0, 0, 0}) {
    // Fields are appended one by one, so a row has no padding. With 8 samples and 1 word it takes
    // 18 bytes in mode 0, 20 in mode 1 and 42 in mode 3.
    std::string bytes;
    for (const RawRow &r : rows) {
      auto raw = [&](const void *p, size_t n) { bytes.append(static_cast<const char *>(p), n); };
      if (mode == 3) {
        raw(&r.seconds, 4);
        raw(&r.fraction, 4);
        for (float s : r.samples) raw(&s, 4);
      } else {
        if (mode == 1) raw(&r.counter, 2);
        for (float s : r.samples) {
          // The cast drops the decimals, 12.7 becoming 12. Samples for modes other than 3 must fit
          // 16 signed bits, since converting a float outside that range is undefined.
          int16_t v = static_cast<int16_t>(s);
          raw(&v, 2);
        }
      }
      for (uint16_t w : r.words) raw(&w, 2);
    }
    loader().variables[{"TrigData_Tmp", 1}] = bytes;
    loader().variables[{"trigdata", 1}] = bytes;  // the installed list's name
    put<int32_t>("points", 1, {static_cast<int32_t>(rows.size())});
    put<int32_t>("GPSflag", 1, {mode});
    put<double>("incrementtime", 1, {increment});
    put<float>("Sampletime_Tmp", 1, {dt});
    put<uint32_t>("basetime", 1, {1000});
    put<int16_t>("diconfig", 1, config);
    return static_cast<int>(bytes.size());
  }
  int prepare() { return trigger_prep(buffer_.get(), 7, 100.0, 200.0, 0, 0, nullptr); }
  // Gives an empty vector when the entry is missing or holds no data. T must be the type stored in
  // the slot, because count is taken as a number of T and nothing checks the element size.
  template <typename T>
  std::vector<T> values(const char *name) const {
    const int e = find(name);
    if (e < 0) return {};
    const InfoBufferSlot &s = buffer_->entries[e].slots[0];
    const T *p = static_cast<const T *>(s.data);
    return p ? std::vector<T>(p, p + s.count) : std::vector<T>{};
  }
  void window(double start, int count) {
    // Registered before the panel is loaded, because LoadPanel ties controls to their callbacks by
    // name.
    const CviCallbackEntry callbacks[] = {CVI_CTRL_CALLBACK(points_ok), CVI_CTRL_CALLBACK(shut_ponits)};
    cvi_register_callbacks(callbacks, 2);
    int popup = LoadPanel(0, pq_joined_path(VELMORA_UIR_DIR, "/graph_d.uir"), 7);
    // A failed assertion leaves only this method, and the test itself runs on. ASSERT macros also
    // require the void return type.
    ASSERT_GT(popup, 0);
    SetCtrlVal(popup, kTrgPopupTime, start);
    SetCtrlVal(popup, kTrgPopupCount, count);
    // The popup's values must be set before this commit. Running until idle afterwards lets the
    // resulting events finish before the test looks at their effect.
    cvi_input_commit(popup, 2);
    cvi_test_run_until_idle();
  }
};

// Rows whose channels all carry the same ramp, 0 to 999 and then 0 again at row 1000, which fits
// the 16-bit samples. Counter, seconds and fraction stay 0, so a test of modes 1 or 3 that needs
// running stamps sets them itself.
inline std::vector<RawRow> steady(int n, int channels, int words) {
  std::vector<RawRow> rows(n);
  for (int i = 0; i < n; i++) {
    rows[i].samples.assign(channels, static_cast<float>(i % 1000));
    rows[i].words.assign(words, 0);
  }
  return rows;
}
