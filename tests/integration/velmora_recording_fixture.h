// A recording on the real recorder for the PC program's end-to-end checks:
// the program's translator with its event triggers, a scenario of steady
// three-phase voltages and currents (dips on request), a measurement from a
// small definition stored and started through the legacy commands, run for
// a number of simulated minutes and chosen by GETDEFNAME. Everything of
// VelmoraCv2app (the mailbox answered in process) stays available.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cv2app_fixture.h"
#include "daemon_fixture.h"
#include "download/record_download.h"
#include "link/definition_block.h"
#include "link/pq_tmpfile.h"
#include "translator/def_to_xml.h"
#include "velmora_cv2app_fixture.h"

namespace velmora_recording {

struct RecordingOptions {
  std::string name = "rec";                     // the measurement (and definition file) name
  std::string start = "2026-01-04T00:00:00Z";  // the recorder's clock at scenario time 0
  // Simulated seconds per second: 20 for recorded data, 1 for online
  // checks, 150 for a simulated week; never "max", which cv2app's reads
  // could not keep up with.
  std::string speed = "20";
  std::vector<int> dips;             // second s: "dip = <s>.3s 100ms 50%" on inputs 0-2
  std::string scenario_lines;        // appended to the scenario as they stand
  std::string scenario;              // a whole scenario in place of the steady one
  std::vector<std::pair<std::string, std::string>> keys;  // definition keys added or changed
  bool stop = true;                  // false: left running (online checks)
  bool file_storage = false;
  bool buffering_layer = false;
  std::string log_level;             // cv2app's; empty for the fixture's (DEBUG)
};

// Inputs 0-2 at 230 V / 50 Hz, phases 0, -120, 120; inputs 4-6 at 10 A
// lagging them by 30 degrees; no harmonics, no noise.
inline std::string recording_scenario(const RecordingOptions &o) {
  if (!o.scenario.empty()) return o.scenario;
  std::string text = "[recorder]\ninputs = 8\nstart = " + o.start + "\n";
  const struct {
    int input;
    const char *rms;
    int phase;
  } inputs[] = {{0, "230", 0}, {1, "230", -120}, {2, "230", 120}, {4, "10", -30}, {5, "10", -150}, {6, "10", 90}};
  for (const auto &in : inputs) {
    text += "[input " + std::to_string(in.input) + "]\nscale = 50\nrms = " + in.rms +
            "\nfrequency = 50\nphase = " + std::to_string(in.phase) + "\n";
    if (in.input < 3)
      for (int s : o.dips) text += "dip = " + std::to_string(s) + ".3s 100ms 50%\n";
  }
  return text + o.scenario_lines;
}

// One system, MW recorded continuously at 3 s (19200 samples at 6400 Hz);
// the probes' factor brings the inputs back to volts and amperes. The
// translator adds EN, TSH, TL, TD and the dip, swell and interruption
// triggers by itself.
inline std::string recording_definition(const RecordingOptions &o) {
  std::vector<std::pair<std::string, std::string>> keys = {
      {"Messystem", "0"}, {"MeasureVersion", "1"}, {"nominalVoltage", "230"}, {"MeanInterval", "19200"},
      {"RecRmsCont", "1"}};
  for (int input : {1, 2, 3}) keys.push_back({"CHSensortype" + std::to_string(input), "\"U --- 0.02\""});
  for (int input : {5, 6, 7}) keys.push_back({"CHSensortype" + std::to_string(input), "\"I --- 0.02\""});
  for (const auto &change : o.keys) {
    bool found = false;
    for (auto &k : keys)
      if (k.first == change.first) {
        k.second = change.second;
        found = true;
      }
    if (!found) keys.push_back(change);
  }
  std::string text = "[Hardware]\r\n";
  for (const auto &k : keys) text += k.first + "\r\n" + k.second + "\r\n";
  return text;
}

// One record of a recorder's record list.
struct ListedRecord {
  long long group = 0, size = 0;
  long long begin_ns = 0, end_ns = 0;
};

inline std::vector<ListedRecord> listed_records(const std::string &reply) {
  static const std::regex record(
      "<record id='\\d+'>\\s*<reserved>(\\d+)</reserved>\\s*<size>(\\d+)</size>\\s*<time>\\s*<begin>\\s*"
      "<seconds>(\\d+)</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>\\s*</begin>\\s*<end>\\s*"
      "<seconds>(\\d+)</seconds>\\s*<nanoseconds>(\\d+)</nanoseconds>");
  std::vector<ListedRecord> found;
  for (auto m = std::sregex_iterator(reply.begin(), reply.end(), record); m != std::sregex_iterator(); ++m) {
    ListedRecord r;
    r.group = std::stoll((*m)[1]);
    r.size = std::stoll((*m)[2]);
    r.begin_ns = std::stoll((*m)[3]) * 1000000000LL + std::stoll((*m)[4]);
    r.end_ns = std::stoll((*m)[5]) * 1000000000LL + std::stoll((*m)[6]);
    found.push_back(r);
  }
  return found;
}

class VelmoraRecording : public velmora_cv2app::VelmoraCv2app {
 protected:
  void TearDown() override {
    g_def_builders = kDefBuilders;
    DefinitionBlock_BindTranslator(nullptr);
    app_.reset();
    daemon_.reset();
    // The run's temporary folder lies in this test's folder, which goes
    // now: the next test's index files need a new one.
    PQtmpCleanup();
    velmora_cv2app::VelmoraCv2app::TearDown();
  }

  // The daemon and cv2app on the scenario, the translators and the record
  // download bound, the measurement stored and started.
  void start_recording(const RecordingOptions &o) {
    ASSERT_NE(o.speed, "max") << "cv2app's reads cannot keep up with an unpaced recorder";
    options_ = o;
    daemon_ = std::make_unique<DaemonProcess>(std::vector<std::string>{}, Simulator{recording_scenario(o), o.speed});
    Cv2appOptions options;
    options.share_simulator = true;
    options.file_storage = o.file_storage;
    options.buffering_layer = o.buffering_layer;
    if (!o.log_level.empty()) options.log_level = o.log_level;
    app_ = std::make_unique<Cv2appProcess>(daemon_.get(), options);
    ASSERT_TRUE(app_->start_and_wait_ready());
    ASSERT_NO_FATAL_FAILURE(use(*app_));
    RecordDownload_Bind();
    // The program folder holds the shipped appendix file.
    std::filesystem::copy_file(pq_joined_path(VELMORA_CONFIG_DIR, "/format2k.dat"), file("format2k.dat"),
                               std::filesystem::copy_options::overwrite_existing);
    DefinitionBlock_BindTranslator(cv1_def_to_xml);  // with the event triggers the commands bound
    ASSERT_EQ(login_administrator(), "OK");
    velmora_cv2app::write_file(o.name + ".def", recording_definition(o));
    const std::string stored = line("SETMEASUREMENT " + o.name + ".def");
    const std::string prefix = "OK " + o.name + " ";
    ASSERT_EQ(stored.rfind(prefix, 0), 0u) << stored << "\n" << app_->log();
    version_ = std::atoi(stored.substr(prefix.size()).c_str());
    ASSERT_EQ(line("STARTMEASUREMENT " + o.name + " " + std::to_string(version_) + " 0"), "OK") << app_->log();
    ASSERT_TRUE(recorder_seconds(&began_)) << reply;
  }

  // Runs the measurement until the recorder's clock is the given simulated
  // minutes past its start (polled; the bound grows with a slow machine's
  // share, never a fixed pace), stops it unless the options keep it running,
  // and chooses it by GETDEFNAME.
  void run_for(double minutes) {
    const long long until = began_ + static_cast<long long>(minutes * 60);
    const double speed = std::atof(options_.speed.c_str());
    const auto bound = std::chrono::steady_clock::now() +
                       std::chrono::seconds(120 + static_cast<long long>(10 * minutes * 60 / (speed > 0 ? speed : 1)));
    long long now = began_;
    while (now < until && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      recorder_seconds(&now);
    }
    ASSERT_GE(now, until) << "run " << options_.name << ": the recorder's clock did not reach " << minutes
                          << " simulated minutes";
    if (options_.stop) {
      ASSERT_EQ(line("STOPMEASUREMENT " + options_.name + " " + std::to_string(version_)), "OK") << app_->log();
    }
    const std::string chosen = line("GETDEFNAME");
    ASSERT_EQ(chosen.rfind("OK " + options_.name + ".def", 0), 0u) << chosen;
  }

  // The recorder's UTC seconds from GETTIME.
  static bool recorder_seconds(long long *seconds) {
    const std::string answer = line("GETTIME");
    const size_t last = answer.rfind('\n');
    if (answer.rfind("OK", 0) != 0 || last == std::string::npos) return false;
    *seconds = std::atoll(answer.c_str() + last + 1);
    return *seconds > 0;
  }

  // The recorder's own record list of one entity of the measurement.
  std::string record_list(const char *collection, int entity) const {
    const std::string document =
        std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
        Cv2appProcess::AdministratorSecret +
        "</secret></user><command type='get_capability_record_list'><measurement><name>" + options_.name +
        "</name><version>" + std::to_string(version_) + "</version></measurement><collection id='0'><name>" +
        collection + "</name><entity id='0'>" + std::to_string(entity) +
        "</entity><time><begin><seconds>0</seconds><nanoseconds>0</nanoseconds></begin><end><seconds>0</seconds>"
        "<nanoseconds>0</nanoseconds></end></time></collection></command></command_set>";
    Cv2appReply reply = app_->send(document);
    EXPECT_TRUE(reply.complete) << reply.text.substr(0, 2000);
    return reply.text;
  }

  // The speed held while cv2app read the recorder: no value of the
  // collection stored with the lost-value bit 0x800, and no record of its
  // list beginning later than an interval and a half after the one before
  // ended. A failure names the run.
  void expect_speed_held(const char *collection, int entity, double interval) {
    const std::string lost = speed_lost(collection, entity, interval);
    EXPECT_TRUE(lost.empty()) << lost;
  }

  // What shows that the run did not hold its speed, naming the run; empty
  // when it did. The daemon marks the first value after values that no read
  // fetched in time with 0x800; cv2app clears it only on a window's first
  // block, where the values before were not meant to be read, so a marked
  // stored value is a value lost to the pace; and cv2app says when a stop
  // found values due before it still missing.
  std::string speed_lost(const char *collection, int entity, double interval) const {
    const std::string run = "run " + options_.name + " at speed " + options_.speed;
    std::string found;
    if (!options_.file_storage) {
      const auto lost = velmora_cv2app::rows(
          app_->path("data.db"),
          "SELECT COUNT(*) FROM Data WHERE (Status & 2048) <> 0 AND CapabilityId IN (SELECT Id FROM Capability "
          "WHERE Collection = '" + std::string(collection) + "')");
      if (lost.empty() || lost[0] != "0")
        found += run + ": values lost to the recorder's pace (" + (lost.empty() ? "?" : lost[0]) + ")\n" +
                 Cv2appProcess::sql(app_->path("data.db"),
                                    "SELECT Data.Seconds, Data.Nanoseconds, Data.Status, Capability.Type, "
                                    "Capability.Entity FROM Data, Capability WHERE Data.CapabilityId = Capability.Id "
                                    "AND (Status & 2048) <> 0 AND Capability.Collection = '" +
                                        std::string(collection) + "' LIMIT 20") + "\n";
    }
    // The daemon fell so far behind the recorder's clock that the stop did
    // not get the run's values due before it in time: the run ends early.
    if (app_->log().find("stopped without its values up to the stop") != std::string::npos)
      found += run + ": the stop came before the recorder's values up to it\n";
    const std::vector<ListedRecord> records = listed_records(record_list(collection, entity));
    for (size_t i = 1; i < records.size(); i++)
      if (records[i].begin_ns - records[i - 1].end_ns > static_cast<long long>(1.5 * interval * 1e9))
        found += run + ": the record list of " + collection + " has a gap before group " +
                 std::to_string(records[i].group) + "\n";
    return found;
  }

  // The factors a recording falls back to when a busy machine lets the
  // recorder outrun cv2app's reads; the slowest is the last try.
  static std::vector<std::string> slower_speeds(const std::string &speed) {
    std::vector<std::string> speeds = {speed};
    for (const char *lower : {"5", "2"})
      if (std::atof(lower) < std::atof(speeds.back().c_str())) speeds.push_back(lower);
    return speeds;
  }

  // start_recording and run_for, then the speed check of the collection: a
  // run that lost values is no valid run, but a busy machine is no fault of
  // the recorder either, so such a run is said, stopped and removed, and
  // recorded again at a lower factor. Only the slowest run's losses fail.
  void record_holding_speed(RecordingOptions o, double minutes, const char *collection, int entity,
                            double interval) {
    const std::vector<std::string> speeds = slower_speeds(o.speed);
    for (size_t i = 0; i < speeds.size(); i++) {
      o.speed = speeds[i];
      ASSERT_NO_FATAL_FAILURE(start_recording(o));
      ASSERT_NO_FATAL_FAILURE(run_for(minutes));
      const std::string lost = speed_lost(collection, entity, interval);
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

  // Stops (when left running) and removes the measurement, and ends both
  // processes with their folders, so the next run starts on an empty
  // recorder.
  void discard_recording() {
    const std::string id = options_.name + " " + std::to_string(version_);
    if (!options_.stop) {
      ASSERT_EQ(line("STOPMEASUREMENT " + id), "OK") << app_->log();
    }
    ASSERT_EQ(line("REMOVEMEASUREMENT " + id), "OK") << app_->log();
    app_.reset();
    daemon_.reset();
    Cv2Exchange_ResetForTests();  // the next cv2app is a new peer
  }

  RecordingOptions options_;
  std::unique_ptr<DaemonProcess> daemon_;
  std::unique_ptr<Cv2appProcess> app_;
  int version_ = 0;
  long long began_ = 0;
};

}  // namespace velmora_recording
