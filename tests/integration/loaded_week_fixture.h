// The kept EN 50160 week loaded into a fresh recorder: the week's
// definition stored and started on cv2app as the week's recording did, and
// stopped at once; cv2app stopped, the kept files stored as its records by
// the week loader, and cv2app started again on them. The program is then
// ready to transfer the week as if it had just been recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "velmora_transfer_fixture.h"
#include "week_loader.h"

namespace loaded_week {

using velmora_recording::RecordingOptions;

// The name the week was recorded under: its measurement and its files.
inline const char kName[] = "enweek";

// The definition of the week's report as the PC keeps it: its keys after the
// section line, a key line and a value line each.
inline std::vector<std::pair<std::string, std::string>> week_keys() {
  std::ifstream file(std::string(PQ_CORPUS_DIR) + "/en50160_week.def", std::ios::binary);
  std::stringstream in;
  in << file.rdbuf();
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

class LoadedWeek : public velmora_transfer::VelmoraTransferRecording {
 protected:
  // The week's measurement on cv2app, stopped at once, and cv2app ended:
  // its data database waits for the loader. The log level is cv2app's
  // ("INFO" as the recorder runs; the tests' "DEBUG" by default); with
  // file_storage cv2app keeps its samples in its file storage.
  void prepare_recorder(const std::string &log_level = "", bool file_storage = false) {
    RecordingOptions options;
    options.name = kName;
    options.start = "2023-12-31T23:00:00Z";
    options.speed = "1";
    std::ifstream scenario(std::string(PQ_CORPUS_DIR) + "/en50160_week.scn", std::ios::binary);
    std::stringstream text;
    text << scenario.rdbuf();
    options.scenario = text.str();
    ASSERT_FALSE(options.scenario.empty());
    options.keys = week_keys();
    ASSERT_GT(options.keys.size(), 20u);
    options.stop = false;
    options.log_level = log_level;
    options.file_storage = file_storage;
    ASSERT_NO_FATAL_FAILURE(start_recording(options));
    ASSERT_EQ(line("STOPMEASUREMENT " + std::string(kName) + " " + std::to_string(version_)), "OK") << app_->log();
    const std::string chosen = line("GETDEFNAME");
    ASSERT_EQ(chosen.rfind("OK " + std::string(kName) + ".def", 0), 0u) << chosen;
    app_->signal(SIGTERM);
    ASSERT_EQ(app_->wait_exit(), 0) << app_->log();
  }

  // The kept week, unpacked into the test's folder.
  std::string kept_folder() { return file("kept"); }
  void unpack() {
    const std::string error = week_loader::unpack_kept_week(kept_folder());
    ASSERT_TRUE(error.empty()) << error;
  }

  week_loader::Stored store() {
    return week_loader::store_week(app_->path("data.db"), kept_folder(), kName, kName, version_,
                                   options_.file_storage ? app_->path("files") : "");
  }

  // cv2app on the loaded data; the program reaches it as a new peer.
  void restart_recorder() {
    ASSERT_TRUE(app_->start_and_wait_ready()) << app_->log();
    Cv2Exchange_ResetForTests();
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", app_->port());
  }

  void load_week(const std::string &log_level = "", bool file_storage = false) {
    ASSERT_NO_FATAL_FAILURE(prepare_recorder(log_level, file_storage));
    ASSERT_NO_FATAL_FAILURE(unpack());
    const week_loader::Stored stored = store();
    ASSERT_TRUE(stored.error.empty()) << stored.error;
    ASSERT_NO_FATAL_FAILURE(restart_recorder());
  }

  // The program's transfer of every file type over the whole span into
  // destination; the popups it showed.
  std::vector<std::string> transfer(const std::string &destination) {
    std::filesystem::create_directories(destination);
    EXPECT_EQ(Transfer_Proc(1, destination.c_str(), ""), 0) << reply;
    const int panel = PanelCollection_ExistPanel("TRANSFER");
    EXPECT_GT(panel, 0);
    if (panel <= 0) return {"no transfer panel"};
    return copy_all(panel);
  }
};

}  // namespace loaded_week
