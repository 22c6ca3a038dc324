// The kept EN 50160 week loaded into cv2app by the week loader and
// downloaded again through the program's transfer: the files must be the
// kept ones, which the transfer wrote from the records the recorder stored
// during the week's recording. A loader that lost, shifted or retyped a
// value would change a data file; one that moved a group's stamps would
// change an index file; cv2app's reply of the loaded events must be the
// kept reply of the recorded ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "download/record_group_frame.h"
#include "loaded_week_fixture.h"

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every index and data file opens with the 55-byte header whose date text
// (bytes 26 to 50) and reference seconds (51 to 54) are the recorder's clock
// at the download: the only bytes a later download writes otherwise.
constexpr size_t kClockFrom = 26, kClockTo = 55;

// The first differing byte outside the header's clock, or npos.
size_t first_difference(const std::string &kept, const std::string &got, bool header) {
  if (kept.size() != got.size()) return std::min(kept.size(), got.size());
  for (size_t i = 0; i < kept.size(); i++)
    if (kept[i] != got[i] && !(header && i >= kClockFrom && i < kClockTo)) return i;
  return std::string::npos;
}

class VelmoraLoadedWeek : public loaded_week::LoadedWeek {
 protected:
  // The week loaded in the recorder's sample rows or in its file storage,
  // then downloaded: the kept files again.
  void expect_download_as_kept(bool file_storage) {
    ASSERT_NO_FATAL_FAILURE(prepare_recorder("", file_storage));
    ASSERT_NO_FATAL_FAILURE(unpack());
    const week_loader::Stored stored = store();
    ASSERT_TRUE(stored.error.empty()) << stored.error;
    // 169 hourly EN and TSH groups, 28 TL groups of six hours, 7 TD days.
    EXPECT_EQ(stored.groups, 169 + 169 + 28 + 7);
    EXPECT_GT(stored.values, 1000000);
    EXPECT_EQ(stored.events, 10);  // the events of cut_reply.xml
    ASSERT_NO_FATAL_FAILURE(expect_samples_where_kept(stored.values, file_storage));
    ASSERT_NO_FATAL_FAILURE(restart_recorder());
    expect_events_as_kept();
    expect_files_as_kept();
  }

  // Sample rows, or 20-byte records in the data files and no row.
  void expect_samples_where_kept(long long values, bool file_storage) {
    const auto rows = velmora_cv2app::rows(app_->path("data.db"), "SELECT COUNT(*) FROM Data");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::atoll(rows[0].c_str()), file_storage ? 0 : values);
    std::uintmax_t bytes = 0;
    std::error_code error;
    if (std::filesystem::is_directory(app_->path("files"), error))
      for (const auto &entry : std::filesystem::directory_iterator(app_->path("files")))
        if (entry.path().filename().string().rfind(std::string(loaded_week::kName) + "_", 0) == 0)
          bytes += entry.file_size();
    EXPECT_EQ(bytes, file_storage ? static_cast<std::uintmax_t>(values) * 20u : 0u);
  }

  // cv2app answers for the loaded events as it answered for the recorded
  // ones.
  void expect_events_as_kept() {
    const std::string document =
        std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
        Cv2appProcess::AdministratorSecret +
        "</secret></user><command type='get_trigger_record_data'><measurement><name>" + loaded_week::kName + "</name><version>" + std::to_string(version_) +
        "</version></measurement><collection id='0'><name>CUT</name><time><begin><seconds>0</seconds><nanoseconds>0"
        "</nanoseconds></begin><end><seconds>0</seconds><nanoseconds>0</nanoseconds></end></time></collection>"
        "</command></command_set>";
    const Cv2appReply events = app_->send(document);
    ASSERT_TRUE(events.complete);
    EXPECT_EQ(events.text, read_all(kept_folder() + "/cut_reply.xml"));
  }

  void expect_files_as_kept() {
    const std::string destination = file("week");
    const std::vector<std::string> shown = transfer(destination);
    EXPECT_TRUE(shown.empty()) << shown[0];

    const std::string base = destination + "/" + loaded_week::kName + ".";
    const std::string kept = kept_folder() + "/" + loaded_week::kName + ".";
    EXPECT_EQ(read_all(base + "def"), read_all(kept + "def"));
    for (const char *type : {"EN", "ENI", "TSH", "TSI", "TL", "TLI", "TD", "TDI", "CUT", "CUI"}) {
      SCOPED_TRACE(type);
      const std::string want = read_all(kept + type), got = read_all(base + type);
      ASSERT_GT(want.size(), 55u);
      const size_t at = first_difference(want, got, true);
      EXPECT_EQ(at, std::string::npos) << type << ": " << got.size() << " bytes against " << want.size()
                                       << ", first difference at byte " << at;
    }
  }
};

TEST_F(VelmoraLoadedWeek, TheLoadedWeekDownloadsAsTheKeptFiles) { expect_download_as_kept(false); }

// The recorder keeping its samples in its file storage answers the same
// requests from its data files: the same files again.
TEST_F(VelmoraLoadedWeek, TheWeekLoadedInTheFileStorageDownloadsAsTheKeptFiles) { expect_download_as_kept(true); }

// The stamps of the files are fractions of 2^-32 s that the loader turns
// back into the recorder's nanoseconds.
TEST(WeekLoaderStamps, FractionsGoBackToTheirNanoseconds) {
  const struct {
    std::uint32_t nanoseconds;
  } cases[] = {{0}, {1}, {500000000}, {999999999}, {123456789}, {1000}};
  for (const auto &c : cases) {
    const std::uint32_t fraction = nanoseconds_to_fraction(c.nanoseconds);
    EXPECT_EQ(week_loader::fraction_to_nanoseconds(fraction), c.nanoseconds) << fraction;
  }
  // Half a second is 2^31 in the old files' factor, slightly above 2^-32.
  EXPECT_NEAR(nanoseconds_to_fraction(500000000), 2147483648.0, 2.0);
  // Fractions between two nanoseconds' are none of a stamp's.
  EXPECT_EQ(week_loader::fraction_to_nanoseconds(nanoseconds_to_fraction(500000000) + 1), -1);
}

}  // namespace
