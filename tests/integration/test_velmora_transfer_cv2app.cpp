// The transfer panel against a recording of the real recorder: twelve
// simulated minutes at 20 times real time with a dip in the tenth minute,
// transferred with every file type over the whole span into a temporary
// folder. The copied definition keeps the recording's keys, the MW files
// equal what the independent builder and the record-list check make of the
// recorder's own replies, only kinds with closed groups get files, a second
// copy changes nothing, and closing removes the emulation's temporary files.
// A longer recording, transferred the same way, opens on the evaluation
// panel with the spans its copied index holds, and its 10-minute records
// prepare through the installed variable list into the scenario's RMS
// values, powers, power factors and energies. A lasting dip exactly at the
// dip threshold does not stop the mean-value recording. A measurement that
// still records is copied whole as far as the panel listed it, and again
// with what changed by the next transfer; a group not framed at its place
// is still named as damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cvi_graph.h"
#include "cvi_graph_model.h"
#include "cvi_testdriver.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "download/index_files.h"
#include "download/reconstruct_settings.h"
#include "evaluation/evaluation_panel.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/info_buffer.h"
#include "evaluation/rms_prep.h"
#include "evaluation/time_base_offset.h"
#include "evaluation/var_reader.h"
#include "program_services.h"
#include "shell/cfg.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "transfer/transf.h"
#include "translator/def_collection.h"
#include "translator/def_entity_tables.h"
#include "velmora_recording_fixture.h"
#include "velmora_transfer_fixture.h"

namespace {

using velmora_recording::RecordingOptions;
using velmora_recording::VelmoraRecording;

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using velmora_transfer::kFileTypes;

class VelmoraTransfer : public velmora_transfer::VelmoraTransferRecording {
 protected:
  // The recorder's own reply to get_capability_record_data over one
  // group's window, as the rebuild asks for it.
  Cv2appReply record_data(const GroupWindowRecord &w) {
    auto time = [](const char *edge, std::uint32_t s, std::uint32_t ns) {
      return std::string("<") + edge + "><seconds>" + std::to_string(s) + "</seconds><nanoseconds>" +
             std::to_string(ns) + "</nanoseconds></" + edge + ">";
    };
    const std::string document =
        std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
        Cv2appProcess::AdministratorSecret +
        "</secret></user><command type='get_capability_record_data'><reply_type>binary_xml</reply_type><measurement>"
        "<name>" + options_.name + "</name><version>" + std::to_string(version_) + "</version></measurement><time>" +
        time("begin", w.request_seconds, w.request_nanoseconds) + time("end", w.end_seconds, w.end_nanoseconds) +
        "</time><format_spec><field id='0'>value</field><field id='1'>status</field><field id='2'>seconds</field>"
        "<field id='3'>nanoseconds</field></format_spec><collection id='0'><name>MW</name></collection></command>"
        "</command_set>";
    const Cv2appReply answer = app_->send(document);
    EXPECT_TRUE(answer.complete) << answer.text.substr(0, 500);
    return answer;
  }

  // The MW data file the independent builder makes from the recorder's own
  // list and replies, with the given index header; its index records after
  // the header in *ownIndex.
  std::string own_mw_data_file(const std::string &header, std::string *ownIndex) {
    velmora_cv2app::write_file("list.xml", record_list("MW", 1));
    const std::string lister = std::string("python3 '") + RECORDING_SCRIPTS_DIR + "/record_list_index.py' list.xml '" +
                               VELMORA_CONFIG_DIR + "/format2k.dat' MW 1116 426 3";
    EXPECT_EQ(std::system((lister + " > own_index.bin").c_str()), 0) << lister;
    EXPECT_EQ(std::system((lister + " windows > own_window.bin").c_str()), 0) << lister;
    *ownIndex = read_all("own_index.bin");
    const std::string windows = read_all("own_window.bin");
    for (size_t g = 0; g < windows.size() / 28; g++) {
      GroupWindowRecord w;
      std::memcpy(&w, windows.data() + 28 * g, 28);
      const Cv2appReply answer = record_data(w);
      velmora_cv2app::write_file("reply_" + std::to_string(g) + ".bin", answer.text + answer.binary);
      // U1 (entity 1) of the reply, up to its terminating record.
      for (size_t at = 0; at + 24 <= answer.binary.size(); at += 24) {
        std::int32_t entity;
        double value;
        std::uint32_t seconds, nanoseconds;
        std::memcpy(&entity, answer.binary.data() + at, 4);
        std::memcpy(&value, answer.binary.data() + at + 4, 8);
        std::memcpy(&seconds, answer.binary.data() + at + 12, 4);
        std::memcpy(&nanoseconds, answer.binary.data() + at + 16, 4);
        if (entity == 0) break;
        if (entity == 1) ownU1_[static_cast<std::uint64_t>(seconds) * 1000000000u + nanoseconds] = value;
      }
    }
    velmora_cv2app::write_file("index.bin", header + *ownIndex);
    velmora_cv2app::write_file("window.bin", std::string(55, '\0') + windows);
    std::ofstream rows("entities.txt");
    for (int e = 0; e < entities_MW_count; e++) {
      const DefEntity &r = entities_MW[e];
      rows << r.entity_id << ' ' << r.value_count << ' ' << r.type_code << ' ' << r.fixed_value << ' ' << r.flags
           << '\n';
    }
    rows.close();
    const std::string builder = std::string("python3 '") + DATA_FILE_SCRIPTS_DIR + "/mw_data_file.py' recorded " +
                                "entities.txt '" + VELMORA_CONFIG_DIR + "/format2k.dat' index.bin window.bin '" +
                                CV2APP_SQL_DIR + "/tests/read_binary_reply.py' . expected.bin";
    EXPECT_EQ(std::system(builder.c_str()), 0) << builder;
    return read_all("expected.bin");
  }

  std::map<std::uint64_t, double> ownU1_;  // the recorder's U1 samples by time in ns
};

TEST_F(VelmoraTransfer, ARecordingIsTransferredWholeAndARepeatChangesNothing) {
  RecordingOptions options;
  options.name = "trans";
  options.dips = {570};  // in the tenth minute
  ASSERT_NO_FATAL_FAILURE(record_holding_speed(options, 12, "MW", 1, 3.0));
  const std::string destination = file("to");
  mkdir(destination.c_str(), 0755);

  ASSERT_EQ(Transfer_Proc(1, destination.c_str(), ""), 0) << reply;
  int panel = PanelCollection_ExistPanel("TRANSFER");
  ASSERT_GT(panel, 0);
  const std::vector<std::string> shown = copy_all(panel);
  EXPECT_TRUE(shown.empty()) << shown[0];

  // The definition holds the recording's keys.
  const std::string definition = destination + "/trans.def";
  ASSERT_TRUE(std::filesystem::exists(definition));
  ASSERT_GE(read_def(definition.c_str(), 0, static_cast<long>(std::filesystem::file_size(definition)), 0), 0);
  for (const auto &key : std::vector<std::pair<std::string, std::string>>{{"Messystem", "0"},
                                                                         {"MeasureVersion", "1"},
                                                                         {"nominalVoltage", "230"},
                                                                         {"MeanInterval", "19200"},
                                                                         {"RecRmsCont", "1"}}) {
    char value[256] = "";
    EXPECT_GE(get_string(key.first.c_str(), 1, value, sizeof value), 0) << key.first;
    EXPECT_EQ(std::string(value), key.second) << key.first;
  }
  // The sensors keep their quantity and probe factor (the recorder names the
  // range it chose in the middle word).
  for (int input = 1; input <= 7; input++) {
    if (input == 4) continue;
    char value[256] = "";
    const std::string key = "CHSensortype" + std::to_string(input);
    EXPECT_GE(get_string(key.c_str(), 1, value, sizeof value), 0) << key;
    char quantity[16] = "", range[16] = "";
    double factor = 0;
    ASSERT_EQ(std::sscanf(value, "%15s %15s %lf", quantity, range, &factor), 3) << key << ": " << value;
    EXPECT_STREQ(quantity, input < 4 ? "U" : "I") << key;
    EXPECT_DOUBLE_EQ(factor, 0.02) << key;
  }

  // Files for the kinds with closed groups only, MW and CUT among them.
  const IndexDat *source = Transfer_State().source;
  for (int kind = 0; kind < static_cast<int>(sizeof kFileTypes / sizeof kFileTypes[0]); kind++) {
    const bool groups = IndexDat_HasGroups(source, kind);
    const std::string data = destination + "/trans." + kFileTypes[kind].tag;
    const std::string index = destination + "/trans." + kFileTypes[kind].index;
    EXPECT_EQ(std::filesystem::exists(data), groups) << data;
    EXPECT_EQ(std::filesystem::exists(index), groups) << index;
  }
  ASSERT_TRUE(IndexDat_HasGroups(source, 6)) << "MW";
  ASSERT_TRUE(IndexDat_HasGroups(source, 4)) << "CUT";

  // MW byte for byte: the data file as the builder makes it from the
  // recorder's replies, the index after its header as the list gives it.
  const std::string mwData = read_all(destination + "/trans.MW"), mwIndex = read_all(destination + "/trans.MWI");
  ASSERT_GE(mwIndex.size(), 55u + 4 * 28u) << "four groups of 40 values in twelve minutes";
  std::string ownIndex;
  const std::string expected = own_mw_data_file(mwIndex.substr(0, 55), &ownIndex);
  EXPECT_TRUE(mwIndex.substr(55) == ownIndex) << "index " << mwIndex.size() - 55 << " bytes, own " << ownIndex.size();
  EXPECT_EQ(mwData.size(), expected.size());
  EXPECT_TRUE(mwData == expected) << "the copied MW data file differs from the builder's";

  // Read back from the destination as the evaluation reads it: every MW
  // record's U1 is the recorder's own sample at the record's time, 230 V
  // squared but where the dip falls.
  ASSERT_NE(Transfer_State().destination->kind[6], nullptr);
  const IndexDatEntry *entries = Transfer_State().destination->kind[6]->entries;
  int last = 0;
  while (entries[last + 1].group != -1) last++;
  const unsigned short channels[3] = {1, 1, 1};
  void *results[3] = {};
  int records = 0;
  char version[kVersionTextSize];
  ASSERT_EQ(fgetvarname(Transfer_State().destination, "time timelo Urms", channels, results, entries[0].begin,
                        entries[last].end, 6, &records, kVarReadWindow, version),
            3);
  EXPECT_GE(records, 200) << "twelve minutes at 3 s";
  // The dip (100 ms at half the voltage) takes (230^2 - 115^2) / 30 from the
  // mean square of the 3-s record it falls in, or shares that between two
  // neighbours when it straddles their border; it lies in the tenth minute
  // of the scenario, whose clock starts at 2026-01-04 00:00 UTC.
  const double deficit = (52900.0 - 13225.0) / 30.0;
  std::vector<std::uint32_t> dips;
  double missing = 0;
  for (int r = 0; r < records; r++) {
    const std::uint32_t seconds = static_cast<const std::uint32_t *>(results[0])[r];
    const float u1 = static_cast<const float *>(results[2])[r];
    const auto own = ownU1_.lower_bound(static_cast<std::uint64_t>(seconds) * 1000000000u);
    if (own == ownU1_.end() || own->first / 1000000000u != seconds) {
      ADD_FAILURE() << "record " << r << ": no U1 sample of the recorder at " << seconds;
      continue;
    }
    EXPECT_EQ(u1, static_cast<float>(own->second)) << "record " << r;
    if (std::fabs(u1 - 52900.0) <= 52.9) continue;
    dips.push_back(seconds);
    missing += 52900.0 - u1;
  }
  ASSERT_GE(dips.size(), 1u);
  ASSERT_LE(dips.size(), 2u) << "every record but the dip's at 230 V";
  if (dips.size() == 2) {
    EXPECT_LE(dips[1] - dips[0], 4u) << "neighbours";
  }
  EXPECT_NEAR(missing, deficit, 52.9);
  EXPECT_GE(dips[0], 1767484800u + 540u);
  EXPECT_LE(dips[0], 1767484800u + 660u);
  for (void *&b : results) std::free(b);

  // The copied CUT files hold the recorder's own events, the dip as one
  // three-phase event among them.
  const std::string events =
      std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
      Cv2appProcess::AdministratorSecret + "</secret></user><command type='get_trigger_record_data'><measurement><name>" +
      options.name + "</name><version>" + std::to_string(version_) +
      "</version></measurement><collection id='0'><name>CUT</name><time><begin><seconds>0</seconds><nanoseconds>0"
      "</nanoseconds></begin><end><seconds>0</seconds><nanoseconds>0</nanoseconds></end></time></collection>"
      "</command></command_set>";
  const Cv2appReply cut = app_->send(events);
  ASSERT_TRUE(cut.complete) << cut.text.substr(0, 2000);
  velmora_cv2app::write_file("cut_reply.xml", cut.text);
  const std::string check = std::string("python3 '") + RECORDING_SCRIPTS_DIR + "/cut_files_check.py' cut_reply.xml '" +
                            destination + "/trans.CUI' '" + destination + "/trans.CUT' '" + VELMORA_CONFIG_DIR +
                            "/format2k.dat' > cut_check.txt";
  ASSERT_EQ(std::system(check.c_str()), 0) << check;
  const std::string found = read_all("cut_check.txt");
  EXPECT_NE(found.find("\nthree-phase F 33 "), std::string::npos) << found;
  std::istringstream lines(found);
  for (std::string text; std::getline(lines, text);)
    if (text.rfind("events ", 0) == 0) {
      EXPECT_NE(text.find(" same"), std::string::npos) << text;
    }

  // A repeat leaves every copied file as it is.
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto &entry : std::filesystem::directory_iterator(destination))
    if (entry.path().extension() != ".def") before.push_back({entry.path().string(), read_all(entry.path().string())});
  EXPECT_TRUE(copy_all(panel).empty());
  for (const auto &f : before) EXPECT_TRUE(read_all(f.first) == f.second) << f.first;

  // Closing removes the emulation's temporary index and window files.
  char indexPath[512], windowPath[512];
  const ReconstructSettings *mw = reconstruct_settings_of(kCollectionMW);
  get_index_file_name(indexPath, sizeof indexPath, "trans", mw->index_ext);
  get_index_file_name(windowPath, sizeof windowPath, "trans", mw->window_ext);
  EXPECT_TRUE(std::filesystem::exists(indexPath)) << indexPath;
  Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_FALSE(std::filesystem::exists(indexPath));
  EXPECT_FALSE(std::filesystem::exists(windowPath));
}

// Forty simulated minutes transferred, then opened for evaluation: one row
// per configured file type, the TSH row's segments the copied index's
// records as an independent reader sees them, together covering the
// recording's 10-minute intervals from the second (the recorder drops the
// first value after a start) to the last whole one; TSH offers its
// evaluations and the whole span holds all its records' bytes.
TEST_F(VelmoraTransfer, TheEvaluationPanelShowsTheTransferredTshRecords) {
  RecordingOptions options;
  options.name = "evaltsh";
  options.keys = {{"RecRmsCont", "0"}};  // no 3-s values to keep pace with
  options.speed = "60";  // 10-minute values only: the reads keep pace at three times the usual factor
  options.stop = false;
  ASSERT_NO_FATAL_FAILURE(record_holding_speed(options, 40, "TSH", 1, 600.0));
  // An interval's values reach cv2app's store a little after the interval
  // ends, one capability after another: wait until every capability holds
  // the last whole one's before stopping (bounded; a slow machine may let
  // the recorder finish one more meanwhile). A stop between them would leave
  // that interval incomplete, downloaded as missing. On a loaded machine the
  // daemon's values at this factor trail its clock by many intervals: the
  // bound counts from the last interval stored, so the wait goes on while
  // they come.
  long long now = 0;
  ASSERT_TRUE(recorder_seconds(&now));
  const long long lastBoundary = now / 600 * 600;
  const auto stored = [&] {
    const auto last = velmora_cv2app::rows(
        app_->path("data.db"),
        "SELECT MIN(Last) FROM (SELECT MAX(Data.Seconds) AS Last FROM Data, Capability WHERE Data.CapabilityId = "
        "Capability.Id AND Capability.Collection = 'TSH' GROUP BY Data.CapabilityId)");
    return last.empty() ? 0LL : std::atoll(last[0].c_str());
  };
  const auto latest = [&] {
    const auto last = velmora_cv2app::rows(app_->path("data.db"),
                                           "SELECT MAX(Data.Seconds) FROM Data, Capability WHERE Data.CapabilityId = "
                                           "Capability.Id AND Capability.Collection = 'TSH'");
    return last.empty() ? 0LL : std::atoll(last[0].c_str());
  };
  auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (long long before = stored(); before < lastBoundary && std::chrono::steady_clock::now() < bound;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const long long reached = stored();
    if (reached > before) bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    before = reached;
  }
  ASSERT_GE(stored(), lastBoundary) << "the interval ending at " << lastBoundary << " was never stored";
  ASSERT_EQ(line("STOPMEASUREMENT " + options.name + " " + std::to_string(version_)), "OK") << app_->log();
  const long long lastStored = latest();
  const std::string destination = file("to");
  mkdir(destination.c_str(), 0755);
  ASSERT_EQ(Transfer_Proc(1, destination.c_str(), ""), 0) << reply;
  const int transfer = PanelCollection_ExistPanel("TRANSFER");
  ASSERT_GT(transfer, 0);
  const std::vector<std::string> shown = copy_all(transfer);
  EXPECT_TRUE(shown.empty()) << shown[0];
  Transfer_Pan_Close(transfer, 9, EVENT_COMMIT, nullptr, 0, 0);

  // The copied TSH index as the reader sees it.
  const std::string index = destination + "/evaltsh.TSI";
  ASSERT_TRUE(std::filesystem::exists(index)) << index;
  const std::string reader =
      std::string("python3 '") + RECORDING_SCRIPTS_DIR + "/index_records.py' '" + index + "' > tsh_records.txt";
  ASSERT_EQ(std::system(reader.c_str()), 0) << reader;
  struct Segment {
    double begin, end;
  };
  std::vector<Segment> records;
  long long bytes = 0;
  {
    std::istringstream lines(read_all("tsh_records.txt"));
    long long group = 0, length = 0;
    Segment s{};
    while (lines >> group >> s.begin >> s.end >> length) {
      records.push_back(s);
      bytes += length;
    }
  }
  ASSERT_FALSE(records.empty());
  const long long firstBoundary = (began_ + 599) / 600 * 600;
  EXPECT_NEAR(records.front().begin, static_cast<double>(firstBoundary), 1e-3);
  EXPECT_NEAR(records.back().end, static_cast<double>(lastStored), 1e-3);
  EXPECT_LE(lastStored, lastBoundary + 600) << "at most one interval more while waiting";
  for (size_t i = 1; i < records.size(); i++)
    EXPECT_NEAR(records[i].begin, records[i - 1].end, 1e-3) << "record " << i << " follows the one before";

  const std::string definition = destination + "/evaltsh.def";
  ASSERT_GE(read_def(definition.c_str(), 0, static_cast<long>(std::filesystem::file_size(definition)), 0), 0);
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", definition.c_str());
  EvaluationPanel_RegisterCallbacks();
  ASSERT_EQ(Auswert_Panel_Start_Proc(), 0);
  const int panel = PanelCollection_ExistPanel("AUSWERT");
  ASSERT_GT(panel, 0);
  FileTypeChoose *chooser = FileTypeChooser_Current();
  ASSERT_NE(chooser, nullptr);
  const int types = static_cast<int>(sizeof kFileTypes / sizeof kFileTypes[0]);
  int tshRow = -1;
  for (int row = 0; row < kFileTypeKinds; row++) {
    if (row < types) {
      EXPECT_GT(chooser->rowButtons[row], 0) << kFileTypes[row].tag;
      void *type = nullptr;
      GetCtrlAttribute(panel, chooser->rowButtons[row], ATTR_CALLBACK_DATA, &type);
      ASSERT_NE(type, nullptr) << kFileTypes[row].tag;
      EXPECT_STREQ(static_cast<::FileType *>(type)->tag, kFileTypes[row].tag);  // the chooser's record
      if (std::string(kFileTypes[row].tag) == "TSH") tshRow = row;
    } else {
      EXPECT_LE(chooser->rowButtons[row], 0) << "row " << row;
    }
  }
  ASSERT_GE(tshRow, 0);
  const double kFrom1900 = 2208988800.0;  // 70 years and 17 leap days

  // The TSH row's segments, in their order on the time axis: the
  // evaluation counts seconds from 1900, the index from 1970 (the recorder
  // keeps UTC).
  cvi::Ctrl *graph = nullptr;
  cvi::GraphState *state = nullptr;
  ASSERT_GE(cvi::lookup_graph(panel, kAuswertGraph, &graph, &state), 0);
  std::vector<Segment> drawn;
  for (const cvi::Plot &p : state->plots)
    if (p.y.size() == 2 && p.y[0] == 50.0 + 100.0 * tshRow) drawn.push_back({p.x[0], p.x[1]});
  std::sort(drawn.begin(), drawn.end(), [](const Segment &a, const Segment &b) { return a.begin < b.begin; });
  ASSERT_EQ(drawn.size(), records.size());
  for (size_t i = 0; i < records.size(); i++) {
    EXPECT_NEAR(drawn[i].begin, records[i].begin + kFrom1900, 1e-6) << "segment " << i;
    EXPECT_NEAR(drawn[i].end, records[i].end + kFrom1900, 1e-6) << "segment " << i;
  }

  // Choosing TSH offers the time-series evaluations of a second-generation
  // recorder; over the whole span the size is every record's bytes.
  void *tsh = nullptr;
  GetCtrlAttribute(panel, chooser->rowButtons[tshRow], ATTR_CALLBACK_DATA, &tsh);
  FileTypeActive(panel, chooser->rowButtons[tshRow], EVENT_COMMIT, tsh, 0, 0);
  EXPECT_EQ(getActualFileType(), 3);
  std::vector<int> offered;
  for (int e = 0; e < kFileTypeKinds; e++)
    if (chooser->evaluationAvailable[e]) offered.push_back(e);
  EXPECT_EQ(offered, (std::vector<int>{2, 3, 4, 5, 6, 11, 12}));
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(panel, kAuswertGraph, VAL_XAXIS, &mode, &lo, &hi);
  EXPECT_LE(lo, records.front().begin + kFrom1900);
  EXPECT_GE(hi, records.back().end + kFrom1900);
  SetGraphCursor(panel, kAuswertGraph, 1, lo, 50.0);
  SetGraphCursor(panel, kAuswertGraph, 2, hi, 50.0);
  PosCursor(panel, kAuswertGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
  char size[64] = "";
  GetTextBoxLine(panel, kAuswertDataSize, 0, size);
  char expected[64];
  if (bytes <= 1000)
    std::snprintf(expected, sizeof expected, "%lld", bytes);
  else if (bytes < 1000000)
    std::snprintf(expected, sizeof expected, "%lld kB", bytes / 1000);
  else
    std::snprintf(expected, sizeof expected, "%lldMB %lld kB", bytes / 1000000, bytes % 1000000 / 1000);
  EXPECT_STREQ(size, expected) << bytes << " bytes in " << records.size() << " records";

  // The RMS preparation of the installed list over the whole span: the
  // scenario's 230 V per phase with 10 A lagging by 30 degrees (the
  // recorder's Q is positive for a lagging current); the energy grows by
  // one sixth of P per 10-minute record.
  std::filesystem::create_directories(file("VarListDef"));
  std::filesystem::copy_file(pq_joined_path(VELMORA_CONFIG_DIR, "/VarListDef/VarList_TSH.csv"), file("VarListDef/VarList_TSH.csv"),
                             std::filesystem::copy_options::overwrite_existing);
  double begin = 0, end = 0;
  compare_timepan(nullptr, &begin, &end);
  auto *rms = static_cast<InfoBuffer *>(std::calloc(1, sizeof(InfoBuffer)));
  ASSERT_NE(rms, nullptr);
  rms->buffers_freed = 1;
  ASSERT_EQ(rms_prep(rms, 3, begin, end, 0), 0);
  const auto slot = [&](const char *name, int k) {
    const int e = GetInfoBufferFromEvaluationName(rms, name);
    EXPECT_GE(e, 0) << name;
    return e < 0 ? nullptr : static_cast<const float *>(rms->entries[e].slots[k].data);
  };
  const int recordsRead = rms->entries[0].slots[0].count;
  EXPECT_GE(recordsRead, 3) << "the whole intervals of 40 minutes after the first";
  // An interval the stop caught half stored is downloaded as missing
  // (status bit 0) with zero values; every other one holds the scenario.
  const int status = GetInfoBufferStatusFromEvaluationName(rms, "Urms");
  ASSERT_GE(status, 0);
  int complete = 0;
  const double p = 2300.0 * std::cos(M_PI / 6), q = 1150.0;
  for (int k = 0; k < 3; k++) {
    const float *u = slot("Urms", k), *pw = slot("P", k), *qw = slot("Q", k), *sq = slot("S", k);
    const float *lambda = slot("Lambda", k), *cosPhi = slot("CosPhi", k), *energy = slot("Arbeit", k);
    ASSERT_TRUE(u && pw && qw && sq && lambda && cosPhi && energy);
    const auto *missing = static_cast<const uint32_t *>(rms->entries[status].slots[k].data);
    ASSERT_NE(missing, nullptr);
    for (int r = 0; r < recordsRead; r++) {
      SCOPED_TRACE("phase " + std::to_string(k) + " record " + std::to_string(r));
      if (missing[r] & 1u) {
        EXPECT_EQ(r, recordsRead - 1) << "only the last interval can be caught by the stop";
        continue;
      }
      complete++;
      EXPECT_NEAR(std::sqrt(u[r]), 230.0, 0.5);
      EXPECT_NEAR(pw[r], p, 0.005 * p);
      EXPECT_NEAR(qw[r], q, 0.005 * p);
      EXPECT_NEAR(std::sqrt(sq[r]), 2300.0, 0.005 * 2300.0);
      EXPECT_NEAR(lambda[r], 0.8660, 1e-3);
      EXPECT_NEAR(cosPhi[r], 0.8660, 1e-3);
      EXPECT_NEAR(energy[r], r * p / 6, 0.005 * p);
    }
  }
  EXPECT_GE(complete, 3 * 3) << "three whole intervals on every phase";
  dealloc_data_buf(rms);
  std::free(rms);
  Auswert_Pan_Close(panel, kAuswertClose, EVENT_COMMIT, nullptr, 0, 0);
  g_DefFileName[0] = '\0';
}

}  // namespace

// A lasting dip exactly at the dip threshold keeps the half-cycle RMS
// hovering there, so the program's dip LED triggers (no hysteresis) start
// and end at every half cycle. The mean values must go on being recorded
// to the end of the run all the same.
TEST_F(VelmoraTransfer, ALastingDipAtTheThresholdDoesNotStopTheMeanValues) {
  RecordingOptions options;
  options.name = "hover";
  std::string scenario;
  {
    std::istringstream steady(velmora_recording::recording_scenario(options));
    int input = -1;
    for (std::string row; std::getline(steady, row);) {
      scenario += row + "\n";
      if (row.rfind("[input ", 0) == 0) input = std::atoi(row.c_str() + 7);
      // 207 V: 90 % of the definition's 230 V, its dip threshold.
      if (row.rfind("phase = ", 0) == 0 && input >= 0 && input < 3) scenario += "dip = 30s 1000s 90%\n";
    }
  }
  options.scenario = scenario;
  // Left running: on a loaded machine cv2app's reads trail the simulated
  // clock by a minute and more, and a stop at 180 s would cut them short.
  options.stop = false;
  ASSERT_NO_FATAL_FAILURE(start_recording(options));
  ASSERT_NO_FATAL_FAILURE(run_for(3));
  // Values every 3 s from the start on: wait (bounded) for the stored ones
  // to pass 150 s, well beyond the dip at 30 s; mean values stopped by the
  // dip never get there.
  std::vector<std::string> span;
  long long first = 0, last = 0;
  int read = 0;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    span = velmora_cv2app::rows(
        app_->path("data.db"),
        "SELECT MIN(Data.Seconds) || ' ' || MAX(Data.Seconds) FROM Data, Capability WHERE Data.CapabilityId = "
        "Capability.Id AND Capability.Collection = 'MW'");
    ASSERT_EQ(span.size(), 1u);
    read = std::sscanf(span[0].c_str(), "%lld %lld", &first, &last);
    if ((read == 2 && last >= began_ + 150) || std::chrono::steady_clock::now() >= bound) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  ASSERT_EQ(read, 2) << span[0];
  EXPECT_LE(first, began_ + 10) << span[0];
  EXPECT_GE(last, began_ + 150) << "the mean values stopped " << last - began_ << " s after the start (dip at 30 s)\n"
                                << app_->log().substr(0, 2000);
}

namespace {

// An index file's records as the file holds them: a 55-byte header (its
// length its first word), then group, begin, begin fraction, end, end
// fraction, offset and length, 32-bit little-endian words.
struct CopiedGroup {
  std::uint32_t group, begin, beginFraction, end, endFraction, offset, length;
  bool same_listing(const CopiedGroup &o) const {
    return group == o.group && begin == o.begin && beginFraction == o.beginFraction && end == o.end &&
           endFraction == o.endFraction && length == o.length;
  }
};

std::vector<CopiedGroup> copied_groups(const std::string &index) {
  const std::string bytes = read_all(index);
  std::vector<CopiedGroup> groups;
  if (bytes.size() < 4) return groups;
  std::uint32_t header = 0;
  std::memcpy(&header, bytes.data(), 4);
  for (size_t at = header; at + 28 <= bytes.size(); at += 28) {
    CopiedGroup g;
    std::memcpy(&g, bytes.data() + at, 28);
    groups.push_back(g);
  }
  return groups;
}

// The source's entries of one kind, as the transfer panel loaded them.
std::vector<CopiedGroup> listed_groups(int kind) {
  std::vector<CopiedGroup> groups;
  const IndexDatKind *slot = Transfer_State().source ? Transfer_State().source->kind[kind] : nullptr;
  if (!slot || !slot->entries) return groups;
  for (const IndexDatEntry *e = slot->entries; e->group != -1; e++)
    groups.push_back({static_cast<std::uint32_t>(e->group), e->begin_stored, e->begin_fraction, e->end_stored,
                      e->end_fraction, e->offset, e->length});
  return groups;
}

// Every group the index names lies framed in the data file: its first and
// last word are its number.
std::string unframed_groups(const std::string &data, const std::vector<CopiedGroup> &groups) {
  const std::string bytes = read_all(data);
  std::string found;
  for (const CopiedGroup &g : groups) {
    std::uint32_t first = 0, last = 0;
    if (g.length < 8 || static_cast<size_t>(g.offset) + g.length > bytes.size()) {
      found += " " + std::to_string(g.group) + " (outside the file)";
      continue;
    }
    std::memcpy(&first, bytes.data() + g.offset, 4);
    std::memcpy(&last, bytes.data() + g.offset + g.length - 4, 4);
    if (first != g.group || last != g.group) found += " " + std::to_string(g.group);
  }
  return found;
}

// One sample of a recorder's binary_xml reply: 24 bytes each, up to the
// terminating record.
struct StoredSample {
  std::int32_t entity;
  double value;
  std::uint32_t seconds, nanoseconds, status;
};

std::vector<StoredSample> stored_samples(const Cv2appReply &reply) {
  std::vector<StoredSample> samples;
  for (size_t at = 0; at + 24 <= reply.binary.size(); at += 24) {
    StoredSample s;
    std::memcpy(&s.entity, reply.binary.data() + at, 4);
    std::memcpy(&s.value, reply.binary.data() + at + 4, 8);
    std::memcpy(&s.seconds, reply.binary.data() + at + 12, 4);
    std::memcpy(&s.nanoseconds, reply.binary.data() + at + 16, 4);
    std::memcpy(&s.status, reply.binary.data() + at + 20, 4);
    if (s.entity == 0) break;
    samples.push_back(s);
  }
  return samples;
}

// A time as the index and data files hold it: seconds and a fraction of
// 2^-32 s.
using FileTime = std::pair<std::uint32_t, std::uint32_t>;
// The status the copy gives a record's value that no sample of its span
// brought (the value filled in from the neighbouring records).
const std::uint32_t kFilledStatus = 1;
FileTime file_time(std::uint32_t seconds, std::uint32_t nanoseconds) {
  return {seconds, static_cast<std::uint32_t>(std::trunc(nanoseconds / 1e9 / 2.328306437e-10))};
}

// The samples an MW group as the data file holds it lacks or holds other
// than the recorder had stored when the copy listed it (`stored`, asked of
// the recorder then): every record's value of an entity is its latest
// sample up to the record's time (after the record before; for the first
// record, from the group's begin on, where the copy's window starts), value
// and status; a record without such a sample holds the copy's mark of a
// value filled in (status 1); and every time of entity 1 (the records' time
// line) up to the listed end has its record. Empty when the group holds
// them all.
std::string group_short_of(const std::string &data, const CopiedGroup &g, const std::vector<StoredSample> &stored) {
  // The group: its number and sensor block (1116 bytes), its records, its
  // number again; a record is its time, then each entity's value (a float
  // and its status, or a fixed byte).
  const size_t kHead = 1116, kFoot = 4;
  size_t recordLength = 8;
  for (int e = 0; e < entities_MW_count; e++) recordLength += entities_MW[e].flags & kEntFixed ? 1 : 8;
  if (g.length < kHead + kFoot || (g.length - kHead - kFoot) % recordLength != 0 || g.offset + g.length > data.size())
    return "group " + std::to_string(g.group) + " is no MW group of whole records";
  std::vector<FileTime> times;
  std::string found;
  for (size_t at = g.offset + kHead; at + recordLength <= g.offset + g.length - kFoot; at += recordLength) {
    FileTime t;
    std::memcpy(&t.first, data.data() + at, 4);
    std::memcpy(&t.second, data.data() + at + 4, 4);
    // A sample before the group's begin is the group before's: the copy
    // never asks for it.
    const FileTime after = times.empty() ? FileTime{0, 0} : times.back();
    const FileTime from = times.empty() ? FileTime{g.begin, g.beginFraction} : FileTime{0, 0};
    times.push_back(t);
    size_t slot = at + 8;
    for (int e = 0; e < entities_MW_count && found.size() < 2000; e++) {
      const DefEntity &entity = entities_MW[e];
      if (entity.flags & kEntFixed) {
        slot += 1;
        continue;
      }
      const StoredSample *latest = nullptr;
      for (const StoredSample &s : stored) {
        const FileTime when = file_time(s.seconds, s.nanoseconds);
        if (s.entity == static_cast<std::int32_t>(entity.entity_id) && when <= t &&
            (times.size() == 1 ? when >= from : when > after))
          latest = &s;
      }
      float value = 0;
      std::uint32_t status = 0;
      std::memcpy(&value, data.data() + slot, 4);
      std::memcpy(&status, data.data() + slot + 4, 4);
      slot += 8;
      if (latest && (value != static_cast<float>(latest->value) || status != latest->status))
        found += " entity " + std::to_string(entity.entity_id) + " at " + std::to_string(t.first) + " holds " +
                 std::to_string(value) + " (status " + std::to_string(status) + "), stored " +
                 std::to_string(latest->value) + " (status " + std::to_string(latest->status) + ");";
      else if (!latest && status != kFilledStatus)
        found += " entity " + std::to_string(entity.entity_id) + " at " + std::to_string(t.first) +
                 " holds status " + std::to_string(status) + " where nothing was stored;";
    }
  }
  const FileTime end{g.end, g.endFraction};
  for (const StoredSample &s : stored) {
    const FileTime when = file_time(s.seconds, s.nanoseconds);
    if (s.entity == 1 && when >= FileTime{g.begin, g.beginFraction} && when <= end &&
        std::find(times.begin(), times.end(), when) == times.end())
      found += " no record at " + std::to_string(s.seconds) + "." + std::to_string(s.nanoseconds) + ";";
  }
  return found.empty() ? "" : "group " + std::to_string(g.group) + ":" + found;
}

}  // namespace

// A measurement copied while it still records: the copy takes every group
// the panel listed, the last one as far as it was written then, without a
// word of damage, although the recorder wrote on into that group before the
// copy ran; that last group holds every value the recorder had stored when
// the panel listed it, value for value. The next transfer into the same
// folder appends the groups recorded since and copies again the group that
// grew, its index record rewritten in place; once the measurement has
// stopped, every group the two copies hold is that of a copy of the stopped
// measurement byte for byte, but for the last, which the stopped copy holds
// grown: it holds what the recorder had stored by the listing, value for
// value, and a value no sample brought is marked as filled in. A last group
// copied short, or with a value altered or filled in unmarked, fails these
// checks.
TEST_F(VelmoraTransfer, ACopyWhileRecordingTakesEveryListedGroupAndTheNextOneWhatChanged) {
  RecordingOptions options;
  options.name = "live";
  options.stop = false;
  ASSERT_NO_FATAL_FAILURE(start_recording(options));
  ASSERT_NO_FATAL_FAILURE(run_for(6));
  const int kMW = 6;
  const std::string destination = file("to");
  mkdir(destination.c_str(), 0755);
  // The recorder's own list of the MW groups; a group holds a fixed number
  // of values, the first one's, and the last one grows until it has them.
  const auto recorder_list = [&] { return velmora_recording::listed_records(record_list("MW", 1)); };
  // What the recorder holds of a listed group now: its samples from before
  // its begin to past its listed end.
  const auto stored_now = [&](const CopiedGroup &g) {
    GroupWindowRecord w{g.group, g.begin, 0, g.begin - 10, 0, g.end + 10, 0};
    return stored_samples(record_data(w));
  };
  // True as soon as the condition holds: asked once more, a list that grew
  // meanwhile may no longer show what the condition saw (and kept).
  const auto wait_for = [](const std::function<bool()> &condition) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < bound) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
  };
  long long full = 0;
  ASSERT_TRUE(wait_for([&] {
    const auto now = recorder_list();
    if (now.size() < 3) return false;
    full = now.front().size;
    return now.back().size >= 2 && now.back().size <= full / 2;
  })) << "no group of the recording was half written";

  // The panel lists the group being written; the copy runs only once the
  // recorder has written more into it.
  ASSERT_EQ(Transfer_Proc(1, destination.c_str(), ""), 0) << reply;
  int panel = PanelCollection_ExistPanel("TRANSFER");
  ASSERT_GT(panel, 0);
  const std::vector<CopiedGroup> first = listed_groups(kMW);
  ASSERT_GE(first.size(), 3u);
  const std::vector<StoredSample> storedAtFirst = stored_now(first.back());
  const auto grown_past = [&](const CopiedGroup &g) {
    return [&, g] {
      const auto now = recorder_list();
      for (const auto &r : now)
        if (r.group == g.group) return r.end_ns / 1000000000 > g.end;
      return false;
    };
  };
  ASSERT_TRUE(wait_for(grown_past(first.back()))) << "the recorder wrote nothing into its last group";
  std::vector<std::string> shown = copy_all(panel);
  EXPECT_TRUE(shown.empty()) << shown[0];
  std::vector<CopiedGroup> copied = copied_groups(destination + "/live.MWI");
  ASSERT_EQ(copied.size(), first.size());
  for (size_t i = 0; i < first.size(); i++) EXPECT_TRUE(copied[i].same_listing(first[i])) << "group " << first[i].group;
  EXPECT_EQ(unframed_groups(destination + "/live.MW", copied), "");
  EXPECT_EQ(group_short_of(read_all(destination + "/live.MW"), copied.back(), storedAtFirst), "");
  EXPECT_TRUE(copy_all(panel).empty()) << "a repeat on the same panel";
  const size_t firstCopy = read_all(destination + "/live.MW").size();
  Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);

  // The next transfer into the same folder, once a group after the first
  // listing's last has begun.
  ASSERT_TRUE(wait_for([&] { return recorder_list().back().group > first.back().group; }));
  ASSERT_EQ(Transfer_Proc(1, destination.c_str(), ""), 0) << reply;
  panel = PanelCollection_ExistPanel("TRANSFER");
  ASSERT_GT(panel, 0);
  const std::vector<CopiedGroup> second = listed_groups(kMW);
  ASSERT_GT(second.size(), 0u);
  const std::vector<StoredSample> storedAtSecond = stored_now(second.back());
  shown = copy_all(panel);
  EXPECT_TRUE(shown.empty()) << shown[0];
  Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
  copied = copied_groups(destination + "/live.MWI");
  ASSERT_EQ(copied.size(), second.size()) << "one record per group: a group that grew is rewritten, not added";
  for (size_t i = 0; i < second.size(); i++)
    EXPECT_TRUE(copied[i].same_listing(second[i])) << "group " << second[i].group;
  EXPECT_EQ(unframed_groups(destination + "/live.MW", copied), "");
  const CopiedGroup &before = first.back(), &after = copied[first.size() - 1];
  EXPECT_EQ(after.group, before.group);
  EXPECT_GT(after.length, before.length) << "the group that grew copied again";
  EXPECT_GE(after.offset, firstCopy) << "appended after what the first copy wrote";

  // The stopped measurement copied afresh elsewhere.
  ASSERT_EQ(line("STOPMEASUREMENT " + options.name + " " + std::to_string(version_)), "OK") << app_->log();
  const std::string fresh = file("fresh");
  mkdir(fresh.c_str(), 0755);
  ASSERT_EQ(Transfer_Proc(1, fresh.c_str(), ""), 0) << reply;
  panel = PanelCollection_ExistPanel("TRANSFER");
  shown = copy_all(panel);
  EXPECT_TRUE(shown.empty()) << shown[0];
  Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
  const std::vector<CopiedGroup> whole = copied_groups(fresh + "/live.MWI");
  const std::string incremental = read_all(destination + "/live.MW"), stopped = read_all(fresh + "/live.MW");
  // Every group but the last as the stopped copy holds it; the last holds
  // what the recorder had stored when the copy listed it.
  for (const CopiedGroup &g : copied) {
    if (g.group == copied.back().group) continue;
    bool compared = false;
    for (const CopiedGroup &w : whole)
      if (g.same_listing(w)) {
        compared = true;
        EXPECT_TRUE(incremental.compare(g.offset, g.length, stopped, w.offset, w.length) == 0) << "group " << g.group;
      }
    EXPECT_TRUE(compared) << "group " << g.group << " is not the stopped copy's";
  }
  EXPECT_EQ(group_short_of(incremental, copied.back(), storedAtSecond), "");
  // The same check finds a last group copied short, its last record cut
  // off, and one whose value differs.
  CopiedGroup cut = copied.back();
  std::string shortened = incremental;
  size_t oneRecord = 8;
  for (int e = 0; e < entities_MW_count; e++) oneRecord += entities_MW[e].flags & kEntFixed ? 1 : 8;
  ASSERT_GE(cut.length, 1116 + 4 + 2 * oneRecord) << "the last group holds two records at least";
  shortened.erase(cut.offset + cut.length - 4 - oneRecord, oneRecord);
  cut.length -= static_cast<std::uint32_t>(oneRecord);
  EXPECT_NE(group_short_of(shortened, cut, storedAtSecond).find("no record at "), std::string::npos)
      << "a last group copied short passes the check";
  std::string altered = incremental;
  altered[copied.back().offset + 1116 + 8] ^= 0x40;
  EXPECT_NE(group_short_of(altered, copied.back(), storedAtSecond).find("entity 1 at "), std::string::npos)
      << "a value copied other than stored passes the check";
  // A first record to which no sample of an entity came (a value lost, or
  // stamped past the record's time) holds the next record's value, marked
  // as filled in; the group before's last sample is no value it lacks.
  const CopiedGroup &last = copied.back();
  // The second entity's slot of the first record: after the record's time
  // and the first entity's value and status.
  ASSERT_FALSE((entities_MW[0].flags | entities_MW[1].flags) & kEntFixed);
  const int gapEntity = static_cast<int>(entities_MW[1].entity_id);
  const size_t slot = last.offset + 1116 + 8 + 8;
  std::uint32_t firstSeconds = 0, firstFraction = 0;
  std::memcpy(&firstSeconds, incremental.data() + last.offset + 1116, 4);
  std::memcpy(&firstFraction, incremental.data() + last.offset + 1116 + 4, 4);
  std::vector<StoredSample> gapped;
  for (const StoredSample &s : storedAtSecond) {
    const FileTime when = file_time(s.seconds, s.nanoseconds);
    if (s.entity != gapEntity || when < FileTime{last.begin, last.beginFraction} ||
        when > FileTime{firstSeconds, firstFraction})
      gapped.push_back(s);
  }
  ASSERT_LT(gapped.size(), storedAtSecond.size()) << "entity " << gapEntity << " had a sample in the first record";
  std::string filled = incremental;
  filled.replace(slot, 4, incremental, slot + oneRecord, 4);
  std::memcpy(&filled[slot + 4], &kFilledStatus, 4);
  EXPECT_EQ(group_short_of(filled, last, gapped), "");
  std::string unmarked = filled;
  std::memset(&unmarked[slot + 4], 0, 4);
  EXPECT_NE(group_short_of(unmarked, last, gapped).find("where nothing was stored"), std::string::npos)
      << "a filled value not marked as such passes the check";
}

// A group whose place in the data file does not hold it (its last word is
// not its number) is still named as damaged and left out; the others are
// copied.
TEST_F(VelmoraTransfer, AGroupNotFramedAtItsPlaceIsNamedAsDamagedAndLeftOut) {
  RecordingOptions options;
  options.name = "framed";
  ASSERT_NO_FATAL_FAILURE(start_recording(options));
  ASSERT_NO_FATAL_FAILURE(run_for(9));
  const int kMW = 6;
  const std::string destination = file("to");
  mkdir(destination.c_str(), 0755);
  ASSERT_EQ(Transfer_Proc(1, destination.c_str(), ""), 0) << reply;
  const int panel = PanelCollection_ExistPanel("TRANSFER");
  ASSERT_GT(panel, 0);
  const std::vector<CopiedGroup> listed = listed_groups(kMW);
  ASSERT_GE(listed.size(), 3u);
  // The second group taken four bytes short: its place ends inside it.
  IndexDatEntry &damaged = Transfer_State().source->kind[kMW]->entries[1];
  damaged.length -= 4;
  const std::vector<std::string> shown = copy_all(panel);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Transfer: Some record groups were damaged at the source and were not copied.");
  const std::vector<CopiedGroup> copied = copied_groups(destination + "/framed.MWI");
  ASSERT_EQ(copied.size(), listed.size() - 1);
  for (size_t i = 0, j = 0; i < listed.size(); i++) {
    if (i == 1) continue;
    EXPECT_TRUE(copied[j++].same_listing(listed[i])) << "group " << listed[i].group;
  }
  EXPECT_EQ(unframed_groups(destination + "/framed.MW", copied), "");
}
