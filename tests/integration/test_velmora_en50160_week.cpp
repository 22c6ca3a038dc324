// The EN 50160 week recorded on the real recorder and kept as test data: the
// scenario "en50160_week.scn" from Sunday 23:00 before Monday 2024-01-01 to
// the week's end, at the long-run factor 150; the week downloaded through
// the transfer panel (definition; EN, TSH, TL, TD and CUT index and data
// files) and the recorder's own reply of its CUT events, packed into
// "en50160_week.tar.xz" beside the scenario.
//
// The simulated recorder keeps every sample the daemon has not read yet, so
// a daemon slower than the clock loses nothing but falls behind it: the
// recording ends when the stored 10-minute values reach the week's end, not
// when the clock does.
//
// PQ_WEEK_UNTIL (UTC seconds) ends the recording at an earlier 10-minute
// stamp and keeps its archive in the build folder; PQ_WEEK_SPEED changes
// the factor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "velmora_transfer_fixture.h"

namespace {

using velmora_recording::RecordingOptions;

// 2024-01-08 00:00 UTC: the stamp of the week's last 10-minute value.
constexpr long long kWeekLastStamp = 1704672000;
// The longest wait for the recording, in hours of wall time: a loaded
// machine lets the daemon fall far behind the factor.
constexpr int kBoundHours = 12;

std::string quoted(const std::string &text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The definition of the week's report as the PC keeps it (limits of EN
// 50160, flagged values left out, no continuous RMS recording): its keys
// after the section line, a key line and a value line each.
std::vector<std::pair<std::string, std::string>> week_keys() {
  std::istringstream in(read_all(std::string(PQ_CORPUS_DIR) + "/en50160_week.def"));
  std::vector<std::pair<std::string, std::string>> keys;
  std::string key, value;
  std::getline(in, key);
  while (std::getline(in, key) && std::getline(in, value)) {
    if (!key.empty() && key.back() == '\r') key.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    keys.push_back({key, value});
  }
  return keys;
}

// The local files kept: the data and index file of each collection.
const char *const kKeptTypes[][2] = {{"EN", "ENI"}, {"TSH", "TSI"}, {"TL", "TLI"}, {"TD", "TDI"}, {"CUT", "CUI"}};

class VelmoraEn50160Week : public velmora_transfer::VelmoraTransferRecording {
 protected:
  // The latest stamp of the collection's stored values, 0 when none.
  long long stored_until(const char *collection) const {
    const auto r = velmora_cv2app::rows(app_->path("data.db"),
                                        "SELECT IFNULL(MAX(Seconds), 0) FROM Data WHERE CapabilityId IN (SELECT Id FROM "
                                        "Capability WHERE Collection = '" + std::string(collection) + "')");
    return r.empty() ? 0 : std::atoll(r[0].c_str());
  }

  // Polls until the EN and TSH values of the stamp are stored, saying the
  // recorder's clock and the stored stamps once a minute; false at the bound.
  bool wait_stored(long long stamp) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::hours(kBoundHours);
    auto said = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < bound) {
      const long long en = stored_until("EN"), tsh = stored_until("TSH");
      if (en >= stamp && tsh >= stamp) return true;
      if (std::chrono::steady_clock::now() - said >= std::chrono::minutes(1)) {
        long long now = 0;
        recorder_seconds(&now);
        std::printf("recorder clock %lld, EN stored to %lld, TSH to %lld, waiting for %lld\n", now, en, tsh, stamp);
        std::fflush(stdout);
        said = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    return false;
  }
};

TEST_F(VelmoraEn50160Week, TheWeekIsRecordedTransferredAndKept) {
  const char *until = std::getenv("PQ_WEEK_UNTIL");
  const long long last = until ? std::atoll(until) : kWeekLastStamp;
  RecordingOptions options;
  options.name = "enweek";
  options.start = "2023-12-31T23:00:00Z";
  options.speed = std::getenv("PQ_WEEK_SPEED") ? std::getenv("PQ_WEEK_SPEED") : "150";
  options.scenario = read_all(std::string(PQ_CORPUS_DIR) + "/en50160_week.scn");
  ASSERT_FALSE(options.scenario.empty());
  options.keys = week_keys();
  ASSERT_GT(options.keys.size(), 20u);
  options.stop = false;
  const auto began = std::chrono::steady_clock::now();
  ASSERT_NO_FATAL_FAILURE(start_recording(options));
  ASSERT_TRUE(wait_stored(last)) << "the recorder did not store the 10-minute values up to " << last << " within "
                                 << kBoundHours << " h";
  const std::string id = options.name + " " + std::to_string(version_);
  ASSERT_EQ(line("STOPMEASUREMENT " + id), "OK") << app_->log();
  const std::string chosen = line("GETDEFNAME");
  ASSERT_EQ(chosen.rfind("OK " + options.name + ".def", 0), 0u) << chosen;
  expect_speed_held("TSH", 94, 600);
  expect_speed_held("EN", 1, 600);

  // The week through the transfer panel, every file type over the whole span.
  const std::string destination = file("week");
  std::filesystem::create_directories(destination);
  ASSERT_EQ(Transfer_Proc(1, destination.c_str(), ""), 0) << reply;
  const int panel = PanelCollection_ExistPanel("TRANSFER");
  ASSERT_GT(panel, 0);
  const std::vector<std::string> shown = copy_all(panel);
  EXPECT_TRUE(shown.empty()) << shown[0];

  const std::filesystem::path kept = file("kept");
  std::filesystem::create_directories(kept);
  const std::string base = destination + "/" + options.name;
  ASSERT_TRUE(std::filesystem::exists(base + ".def"));
  std::filesystem::copy_file(base + ".def", kept / (options.name + ".def"));
  for (const auto &type : kKeptTypes)
    for (const char *extension : type) {
      const std::string path = base + "." + extension;
      // A shortened recording may end before a collection's first group
      // closed (TL's hour, the first event).
      if (until && !std::filesystem::exists(path)) {
        std::printf("the shortened recording has no %s\n", path.c_str());
        continue;
      }
      ASSERT_TRUE(std::filesystem::exists(path)) << path;
      EXPECT_GT(std::filesystem::file_size(path), 55u) << path;
      std::filesystem::copy_file(path, kept / (options.name + "." + extension));
    }

  // The recorder's own reply of every CUT event of the measurement.
  const std::string document =
      std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
      Cv2appProcess::AdministratorSecret + "</secret></user><command type='get_trigger_record_data'><measurement><name>" +
      options.name + "</name><version>" + std::to_string(version_) +
      "</version></measurement><collection id='0'><name>CUT</name><time><begin><seconds>0</seconds><nanoseconds>0"
      "</nanoseconds></begin><end><seconds>0</seconds><nanoseconds>0</nanoseconds></end></time></collection>"
      "</command></command_set>";
  const Cv2appReply events = app_->send(document);
  ASSERT_TRUE(events.complete) << events.text.substr(0, 2000);
  velmora_cv2app::write_file((kept / "cut_reply.xml").string(), events.text);

  // The whole week replaces the corpus archive; a shortened one goes to the
  // test's build folder (the working folder goes with the test).
  const std::string archive = until ? std::string(PQ_WEEK_BUILD_DIR) + "/en50160_week_short.tar.xz"
                                    : std::string(PQ_CORPUS_DIR) + "/en50160_week.tar.xz";
  const std::string command = "tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cJf " +
                              quoted(archive) + " -C " + quoted(kept.string()) + " .";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::uintmax_t unpacked = 0;
  for (const auto &entry : std::filesystem::directory_iterator(kept)) unpacked += entry.file_size();
  std::printf("week kept in %s: %ju bytes (%ju unpacked), %lld s of wall time\n", archive.c_str(),
              std::filesystem::file_size(archive), unpacked,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::steady_clock::now() - began)
                                         .count()));
}

}  // namespace
