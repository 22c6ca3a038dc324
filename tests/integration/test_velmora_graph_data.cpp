// Graph data prepared from a real recording: thirty simulated minutes of MW
// values at 3 s with the three voltages dipped to 90 % (207 V) for the
// second half, copied through the program's remote files, read by name
// through the time index into an info buffer and prepared as a probability
// curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "custom_memory.h"
#include "data_prep_series.h"
#include "file_type_chooser.h"
#include "index_dat.h"
#include "info_buffer.h"
#include "remote_files.h"
#include "var_reader.h"
#include "velmora_main.h"
#include "velmora_recording_fixture.h"

namespace {

using velmora_recording::RecordingOptions;
using velmora_recording::VelmoraRecording;

// The scenario's start, the recorder's clock at its first sample.
constexpr long long kScenarioStart = 1767484800;  // 2026-01-04T00:00:00Z
constexpr int kDipAt = 900;                      // scenario seconds

// The whole emulated file, read as the transfer reads one: its length from
// the end, then blocks of 63000 bytes.
std::string remote_file(const std::string &path) {
  const int handle = gfopen(path.c_str(), "rb");
  EXPECT_GT(handle, 0) << path;
  if (handle <= 0) return "";
  EXPECT_EQ(gfseek(handle, 0, SEEK_END), 0);
  const long length = gftell(handle);
  EXPECT_EQ(gfseek(handle, 0, SEEK_SET), 0);
  std::string data;
  while (static_cast<long>(data.size()) < length) {
    const int block = static_cast<int>(std::min<long>(63000, length - static_cast<long>(data.size())));
    std::string piece(static_cast<size_t>(block), '\0');
    if (gfread(&piece[0], 1, block, handle, 0) != block) {
      ADD_FAILURE() << path << " at " << data.size();
      break;
    }
    data += piece;
  }
  EXPECT_EQ(gfclose(handle), 0);
  return data;
}

class GraphDataRecording : public VelmoraRecording {
 protected:
  // Records until as many measuring seconds lie after the dip as before it
  // (the measurement starts a little after the scenario), holding speed as
  // record_holding_speed does.
  void record_dip_halfway(RecordingOptions o) {
    const std::vector<std::string> speeds = slower_speeds(o.speed);
    for (size_t i = 0; i < speeds.size(); i++) {
      o.speed = speeds[i];
      ASSERT_NO_FATAL_FAILURE(start_recording(o));
      const long long late = began_ - kScenarioStart;
      ASSERT_GE(late, 0);
      ASSERT_LT(late, 300) << "the measurement began long after the scenario";
      ASSERT_NO_FATAL_FAILURE(run_for((2.0 * (kDipAt - late)) / 60.0));
      const std::string lost = speed_lost("MW", 1, 3.0);
      if (lost.empty()) return;
      if (i + 1 == speeds.size()) {
        ADD_FAILURE() << lost;
        return;
      }
      std::printf("%sthe run did not hold speed %s; recording again at speed %s\n", lost.c_str(), o.speed.c_str(),
                  speeds[i + 1].c_str());
      std::fflush(stdout);
      ASSERT_NO_FATAL_FAILURE(discard_recording());
    }
  }

  // The MW voltage U1 of the chosen measurement as entries "Time", "timelo"
  // and "Urms" (mean squares) of a new info buffer.
  InfoBuffer *load_mw_voltage() {
    const std::string shortName = ActiveDefName.shortName;
    const std::string index = remote_file("\\\\127.0.0.1\\DATA\\" + shortName + ".mwi");
    const std::string data = remote_file("\\\\127.0.0.1\\DATA\\" + shortName + ".mw");
    if (index.size() < 55 + 28 || data.empty()) return nullptr;
    const std::string defPath = (std::filesystem::current_path() / "graphmw.def").string();
    velmora_cv2app::write_file("graphmw.MW", data);
    velmora_cv2app::write_file("graphmw.MWI", index);
    char dataTags[kFileTypeKinds][kFileTypeTagSize] = {};
    char indexTags[kFileTypeKinds][kFileTypeTagSize] = {};
    std::strcpy(dataTags[6], "MW");
    std::strcpy(indexTags[6], "MWI");
    const std::string savedDefFile = g_DefFileName;
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", defPath.c_str());
    IndexDat timeIndex{};
    FileTypeChooser_SetCurrent(dataTags, &timeIndex, g_DefFileName);
    const unsigned short channels[3] = {1, 1, 1};
    void *results[3] = {};
    int loaded = 0;
    char version[kVersionTextSize] = "";
    int read = -1;
    if (GetTimeInfo(&timeIndex, defPath.c_str(), 0, indexTags, 6, 1) == 0)
      read = fgetvarname(&timeIndex, "time timelo Urms", channels, results, 0.0, 4294967295.0, 6, &loaded,
                         kVarReadWindow, version);
    free_index_dat(&timeIndex);
    FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
    std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", savedDefFile.c_str());
    EXPECT_EQ(read, 3);
    if (read != 3) return nullptr;

    InfoBuffer *buffer = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
    buffer->file_type_kind = 6;
    std::memcpy(buffer->file_version, version, sizeof buffer->file_version);
    const char *names[3] = {"Time", "timelo", "Urms"};
    for (int e = 0; e < 3; e++) {
      std::snprintf(buffer->entries[e].text, kInfoEntryText, "%-25s1234 50.0#[V]#1#", names[e]);
      buffer->entry_count = e + 1;
      int missing = 0;
      EXPECT_EQ(Infobuf_fill(buffer, results, nullptr, e, 1, e, 4, loaded, &missing, 3), 0);
      buffer->entries[e].slot_count = 1;
    }
    buffer->entries[2].eval_type = 1;  // mean squares
    buffer->entries[2].data_type = 3;
    buffer->entries[2].values_per_record = 1;
    return buffer;
  }
};

// 100 classes from the dipped 207 V to the steady 230 V: the curve starts at
// 100 %, shows the share of records at 230 V above every class between and
// ends at 0 %. That share is counted from the recorder's own record times
// (stored as seconds since 1970) against the dip's start: about half, as
// the run lasts until as long after the dip as the measurement began before
// it, but the first and last records fall where the recorder's clock put
// them. The recorded levels stray by up to 0.1 % (about one class of
// 0.23 V), so "between" leaves five classes at either end.
TEST_F(GraphDataRecording, ProbabilityCurveOfTheRecordedVoltageShowsTheDipHalfTheTime) {
  RecordingOptions options;
  options.name = "graphmw";
  for (int input : {0, 1, 2})
    options.scenario_lines += "[input " + std::to_string(input) + "]\ndip = " + std::to_string(kDipAt) +
                              "s 3600s 90%\n";
  ASSERT_NO_FATAL_FAILURE(record_dip_halfway(options));
  InfoBuffer *buffer = load_mw_voltage();
  ASSERT_NE(buffer, nullptr);
  const int records = buffer->entries[2].slots[0].count;
  EXPECT_GE(records, 500) << "about 30 minutes at 3 s";

  gr_prep_data *record = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  ini_gr_prep_data(record);
  const uint16_t selection[] = {2};
  ASSERT_EQ(data_prepP(buffer, selection, record), 0);
  EXPECT_STREQ(record->unit, "[V]");
  ASSERT_EQ(record->count[0], 101);
  const float *x = static_cast<const float *>(record->values[0]);
  EXPECT_NEAR(x[0], 207.0, 207.0 * 0.005);
  EXPECT_NEAR(x[100], 230.0, 230.0 * 0.005);
  ASSERT_EQ(record->count[1], 101);
  const float *curve = static_cast<const float *>(record->values[1]);
  EXPECT_FLOAT_EQ(curve[0], 100.0f);
  EXPECT_NEAR(curve[100], 0.0f, 1e-4);
  int before = 0;
  for (int i = 0; i < records; i++) {
    uint32_t seconds = 0;
    std::memcpy(&seconds, static_cast<const char *>(buffer->entries[0].slots[0].data) + 4 * i, 4);
    if (seconds < kScenarioStart + kDipAt) before++;
  }
  const double steadyShare = 100.0 * before / records;
  EXPECT_NEAR(steadyShare, 50.0, 5.0) << before << " of " << records << " records before the dip";
  for (int k = 5; k <= 95; k++) EXPECT_NEAR(curve[k], steadyShare, 1.0) << "class " << k - 1;

  Free_gr_prep_data(record);
  dealloc_data_buf(buffer);
  std::free(buffer);
}

}  // namespace
