// The record download on the real recorder: ten simulated minutes of MW
// values recorded continuously at 3 s, their index file opened through the
// program's remote files as the legacy evaluation opens it, and compared
// with what the recorder's own record list gives by the download's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "index_files.h"
#include "reconstruct_settings.h"
#include "remote_files.h"
#include "velmora_recording_fixture.h"

namespace {

using velmora_recording::RecordingOptions;
using velmora_recording::VelmoraRecording;

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole emulated file, read as the legacy code reads one: its length
// from the end, then that many bytes.
std::string remote_file(const std::string &path) {
  const int handle = gfopen(path.c_str(), "rb");
  EXPECT_GT(handle, 0) << path;
  if (handle <= 0) return "";
  EXPECT_EQ(gfseek(handle, 0, SEEK_END), 0);
  const long length = gftell(handle);
  EXPECT_EQ(gfseek(handle, 0, SEEK_SET), 0);
  std::string bytes(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) {
    EXPECT_EQ(gfread(&bytes[0], 1, static_cast<int>(length), handle, 0), length);
  }
  EXPECT_EQ(gfclose(handle), 0);
  return bytes;
}

// The recorder's local time minus UTC from a GETTIME answer's first two lines.
long long zone_offset(const std::string &answer) {
  int d1, mo1, y1, h1, mi1, s1, d2, mo2, y2, h2, mi2, s2;
  if (std::sscanf(answer.c_str(), "OK %d.%d.%d %d:%d:%d,%*d\r\n%d.%d.%d %d:%d:%d", &d1, &mo1, &y1, &h1, &mi1, &s1, &d2,
                  &mo2, &y2, &h2, &mi2, &s2) != 12)
    return -1000000;
  std::tm local{}, utc{};
  local = {s1, mi1, h1, d1, mo1 - 1, y1 - 1900, 0, 0, 0, 0, nullptr};
  utc = {s2, mi2, h2, d2, mo2 - 1, y2 - 1900, 0, 0, 0, 0, nullptr};
  return static_cast<long long>(timegm(&local)) - static_cast<long long>(timegm(&utc));
}

TEST_F(VelmoraRecording, TheMwIndexFileFollowsTheRecordersOwnList) {
  RecordingOptions options;
  options.name = "mwrec";
  ASSERT_NO_FATAL_FAILURE(record_holding_speed(options, 10, "MW", 1, 3.0));
  const std::string shortName = ActiveDefName.shortName;
  ASSERT_EQ(shortName, "mwrec");
  EXPECT_FLOAT_EQ(ActiveDefName.meanInterval, 3.0f);

  const std::string index = remote_file("\\\\127.0.0.1\\DATA\\" + shortName + ".mwi");
  ASSERT_GE(index.size(), 55u) << reply;
  EXPECT_EQ((index.size() - 55) % 28, 0u);
  EXPECT_GE((index.size() - 55) / 28, 4u) << "four groups of 40 values in 10 minutes";

  // By the download's rules from the recorder's list: the group length
  // and record size are the appendix's (header 1116 with the group number,
  // record 426) for MW.
  velmora_cv2app::write_file("list.xml", record_list("MW", 1));
  const std::string command = std::string("python3 '") + RECORDING_SCRIPTS_DIR + "/record_list_index.py' list.xml '" +
                              VELMORA_CONFIG_DIR + "/format2k.dat' MW 1116 426 3 > expected.bin";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string expected = read_all("expected.bin");
  EXPECT_GE(expected.size() / 28, 4u);
  EXPECT_TRUE(index.substr(55) == expected) << "index " << index.size() - 55 << " bytes, expected "
                                            << expected.size();

  // The header: its length, the firmware date, and the recorder's local
  // date against its UTC clock.
  IndexFileHeader header;
  std::memcpy(&header, index.data(), sizeof header);
  EXPECT_EQ(header.length, 55u);
  const std::string version(header.version, 16);
  EXPECT_EQ(version.substr(0, 8), "VERSION ");
  EXPECT_EQ(version.find_first_not_of("0123456789", 8), std::string::npos) << version;
  int year, month, day, zero, hour, minute, second;
  ASSERT_EQ(std::sscanf(header.date_text, "%d %d %d %d %d %d %d", &year, &month, &day, &zero, &hour, &minute, &second),
            7)
      << header.date_text;
  EXPECT_EQ(zero, 0);
  std::tm date = {second, minute, hour, day, month - 1, year - 1900, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(static_cast<long long>(timegm(&date)) - static_cast<long long>(header.reference),
            zone_offset(line("GETTIME")));

  // ALCLEAN removes the index and window files.
  char indexPath[512], windowPath[512];
  const ReconstructSettings *mw = reconstruct_settings_of(kCollectionMW);
  get_index_file_name(indexPath, sizeof indexPath, shortName.c_str(), mw->index_ext);
  get_index_file_name(windowPath, sizeof windowPath, shortName.c_str(), mw->window_ext);
  ASSERT_TRUE(std::filesystem::exists(indexPath)) << indexPath;
  ASSERT_TRUE(std::filesystem::exists(windowPath)) << windowPath;
  EXPECT_EQ(line("ALCLEAN " + shortName + ".def INDEX_TEMP_FILES").rfind("OK", 0), 0u) << reply;
  EXPECT_FALSE(std::filesystem::exists(indexPath));
  EXPECT_FALSE(std::filesystem::exists(windowPath));
}

}  // namespace
