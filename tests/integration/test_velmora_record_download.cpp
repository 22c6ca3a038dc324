// The record download on the real recorder: ten simulated minutes of MW
// values recorded continuously at 3 s, their index file opened through the
// program's remote files as the legacy evaluation opens it, and compared
// with what the recorder's own record list gives by the download's rules;
// the CUT files of a recording with a dip, compared with the recorder's own
// events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "download/index_files.h"
#include "download/reconstruct_settings.h"
#include "evaluation/eval_loading.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/graph_reference.h"
#include "evaluation/index_dat.h"
#include "evaluation/info_buffer.h"
#include "evaluation/time_axes.h"
#include "evaluation/time_base_offset.h"
#include "evaluation/var_reader.h"
#include "link/remote_files.h"
#include "shell/custom_memory.h"
#include "shell/velmora_main.h"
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

// The words of the check script's line that begins with the given word.
std::vector<std::vector<std::string>> lines_of(const std::string &text, const std::string &first) {
  std::vector<std::vector<std::string>> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty() && w[0] == first) found.push_back(w);
  }
  return found;
}

TEST_F(VelmoraRecording, TheCutFilesHoldTheRecordersEventsAndTheDipAsOneThreePhaseEvent) {
  RecordingOptions options;
  options.name = "cutrec";
  options.dips = {150};  // 150.3 s for 100 ms at 50 %, all three inputs
  ASSERT_NO_FATAL_FAILURE(start_recording(options));
  ASSERT_NO_FATAL_FAILURE(run_for(5));
  const std::string shortName = ActiveDefName.shortName;

  const std::string index = remote_file("\\\\127.0.0.1\\DATA\\" + shortName + ".cui");
  ASSERT_GE(index.size(), 55u + 28u) << reply;
  const std::string data = remote_file("\\\\127.0.0.1\\DATA\\" + shortName + ".cut");
  ASSERT_GE(data.size(), 55u) << reply;
  velmora_cv2app::write_file("cut_index.bin", index);
  velmora_cv2app::write_file("cut_data.bin", data);

  // The recorder's own reply for all CUT events of the measurement.
  const std::string document =
      std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
      Cv2appProcess::AdministratorSecret + "</secret></user><command type='get_trigger_record_data'><measurement><name>" +
      options.name + "</name><version>" + std::to_string(version_) +
      "</version></measurement><collection id='0'><name>CUT</name><time><begin><seconds>0</seconds><nanoseconds>0"
      "</nanoseconds></begin><end><seconds>0</seconds><nanoseconds>0</nanoseconds></end></time></collection>"
      "</command></command_set>";
  const Cv2appReply events = app_->send(document);
  ASSERT_TRUE(events.complete) << events.text.substr(0, 2000);
  velmora_cv2app::write_file("cut_reply.xml", events.text);
  const std::string command = std::string("python3 '") + RECORDING_SCRIPTS_DIR +
                              "/cut_files_check.py' cut_reply.xml cut_index.bin cut_data.bin '" + VELMORA_CONFIG_DIR +
                              "/format2k.dat' > cut_check.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string check = read_all("cut_check.txt");
  SCOPED_TRACE(check);

  // Every event of the reply, as the files keep it.
  const auto counted = lines_of(check, "events");
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_GE(std::atoi(counted[0][1].c_str()), 3);
  EXPECT_EQ(counted[0][2], "same");
  // The dip's events: one per phase, the translator's entities of the dips.
  EXPECT_EQ(lines_of(check, "dip-numbers"),
            std::vector<std::vector<std::string>>({{"dip-numbers", "65605", "131141", "196677"}}));
  // One three-phase dip, in the group of the dip's begin second with the
  // three per-phase dips, holding their earliest begin, latest end and
  // smallest value: (230 V / 2)^2, a mean square, for the scenario's 100 ms.
  const auto merged = lines_of(check, "three-phase");
  ASSERT_EQ(merged.size(), 1u);
  const std::vector<std::string> &f = merged[0];
  EXPECT_EQ(f[1], "F");
  EXPECT_EQ(f[2], "33");
  // The key is the dip's begin second, within the measurement.
  EXPECT_EQ(f[4], f[3]);
  EXPECT_GE(std::atoll(f[3].c_str()), began_);
  EXPECT_LE(std::atoll(f[3].c_str()), began_ + 5 * 60);
  EXPECT_NEAR(std::atof(f[8].c_str()), 13225.0, 13225.0 * 0.002);
  EXPECT_EQ(f[9], "joined");
  EXPECT_GE(std::atof(f[10].c_str()), 90.0);
  EXPECT_LE(std::atof(f[10].c_str()), 130.0);
  EXPECT_EQ(f[11], "E1,E2,E3");

  // The appendix: the CUT section behind CR LF at 55, the first word past it.
  const auto appendix = lines_of(check, "appendix");
  ASSERT_EQ(appendix.size(), 1u);
  EXPECT_EQ(appendix[0][1], "same");
  EXPECT_EQ(lines_of(check, "data-first-word"),
            std::vector<std::vector<std::string>>(
                {{"data-first-word", std::to_string(55 + std::atoi(appendix[0][2].c_str()))}}));
}

}  // namespace

namespace {

// The recorder's own reply to get_capability_record_data over one group's
// window, as the rebuild asks for it.
Cv2appReply record_data(Cv2appProcess &app, const std::string &name, int version, const GroupWindowRecord &w) {
  auto time = [](const char *edge, std::uint32_t s, std::uint32_t ns) {
    return std::string("<") + edge + "><seconds>" + std::to_string(s) + "</seconds><nanoseconds>" +
           std::to_string(ns) + "</nanoseconds></" + edge + ">";
  };
  const std::string document =
      std::string("<command_set><user><name>") + Cv2appProcess::Administrator + "</name><secret>" +
      Cv2appProcess::AdministratorSecret +
      "</secret></user><command type='get_capability_record_data'><reply_type>binary_xml</reply_type><measurement>"
      "<name>" + name + "</name><version>" + std::to_string(version) + "</version></measurement><time>" +
      time("begin", w.request_seconds, w.request_nanoseconds) + time("end", w.end_seconds, w.end_nanoseconds) +
      "</time><format_spec><field id='0'>value</field><field id='1'>status</field><field id='2'>seconds</field>"
      "<field id='3'>nanoseconds</field></format_spec><collection id='0'><name>MW</name></collection></command>"
      "</command_set>";
  const Cv2appReply answer = app.send(document);
  EXPECT_TRUE(answer.complete) << answer.text.substr(0, 500);
  return answer;
}

// The samples of such a reply by entity and time.
struct OwnSample {
  float value;
  std::uint32_t status;
};
std::map<std::pair<int, std::uint64_t>, OwnSample> own_samples(const Cv2appReply &answer) {
  std::map<std::pair<int, std::uint64_t>, OwnSample> samples;
  for (size_t at = 0; at + 24 <= answer.binary.size(); at += 24) {
    std::int32_t entity;
    double value;
    std::uint32_t s, ns, status;
    std::memcpy(&entity, answer.binary.data() + at, 4);
    std::memcpy(&value, answer.binary.data() + at + 4, 8);
    std::memcpy(&s, answer.binary.data() + at + 12, 4);
    std::memcpy(&ns, answer.binary.data() + at + 16, 4);
    std::memcpy(&status, answer.binary.data() + at + 20, 4);
    if (entity == 0) break;
    samples[{entity, static_cast<std::uint64_t>(s) * 1000000000u + ns}] = {static_cast<float>(value), status};
  }
  return samples;
}

// The MW data file of ten recorded minutes, read through the program's
// remote files in the transfer's blocks of 63000 bytes after its index file,
// equals byte for byte the file that the independent builder makes from the
// recorder's own replies over the groups' windows, both computed on their own
// from the recorder's record list. Decoded: every group framed by its reserved
// word with as many records as its index record says; record times 3 s apart;
// each record's time, U1's mean square and the frequency with their status
// words those of the recorder's own samples (U1 at 230 V, the frequency near
// 50 Hz); every sync byte 0x40. The same file loaded by the evaluation gives
// U1 at 230 V on a 3 s time axis and the recorder's own time range.
TEST_F(VelmoraRecording, TheMwDataFileHoldsTheRecordedValues) {
  RecordingOptions options;
  options.name = "mwdat";
  ASSERT_NO_FATAL_FAILURE(record_holding_speed(options, 10, "MW", 1, 3.0));
  const std::string shortName = ActiveDefName.shortName;
  const std::string index = remote_file("\\\\127.0.0.1\\DATA\\" + shortName + ".mwi");
  ASSERT_GE(index.size(), 55u + 28u) << reply;
  char windowPath[512];
  get_index_file_name(windowPath, sizeof windowPath, shortName.c_str(), reconstruct_settings_of(kCollectionMW)->window_ext);
  const std::string windows = read_all(windowPath);
  ASSERT_EQ(windows.size(), index.size());

  const int handle = gfopen(("\\\\127.0.0.1\\DATA\\" + shortName + ".mw").c_str(), "rb");
  ASSERT_GT(handle, 0);
  ASSERT_EQ(gfseek(handle, 0, SEEK_END), 0);
  const long length = gftell(handle);
  ASSERT_EQ(gfseek(handle, 0, SEEK_SET), 0);
  std::string data;
  while (static_cast<long>(data.size()) < length) {
    const int block = static_cast<int>(std::min<long>(63000, length - static_cast<long>(data.size())));
    std::string piece(static_cast<size_t>(block), '\0');
    ASSERT_EQ(gfread(&piece[0], 1, block, handle, 0), block) << "at " << data.size();
    data += piece;
  }
  EXPECT_EQ(gfclose(handle), 0);

  // The groups and their request windows from the recorder's own list, by
  // the download's rules (group header 1116 with the group number, record
  // 426); the program's files must say the same.
  const std::string list = record_list("MW", 1);
  velmora_cv2app::write_file("list.xml", list);
  const std::vector<velmora_recording::ListedRecord> listed = velmora_recording::listed_records(list);
  const std::string lister = std::string("python3 '") + RECORDING_SCRIPTS_DIR + "/record_list_index.py' list.xml '" +
                             VELMORA_CONFIG_DIR + "/format2k.dat' MW 1116 426 3";
  ASSERT_EQ(std::system((lister + " > own_index.bin").c_str()), 0) << lister;
  ASSERT_EQ(std::system((lister + " windows > own_window.bin").c_str()), 0) << lister;
  const std::string ownIndex = read_all("own_index.bin"), ownWindows = read_all("own_window.bin");
  EXPECT_TRUE(index.substr(55) == ownIndex) << "index " << index.size() - 55 << " bytes, own " << ownIndex.size();
  EXPECT_TRUE(windows.substr(55) == ownWindows) << "windows " << windows.size() - 55 << " bytes, own "
                                                << ownWindows.size();
  const size_t H = 1116, R = 426, groups = ownIndex.size() / 28;
  ASSERT_GE(groups, 4u);
  ASSERT_EQ(ownWindows.size(), ownIndex.size());
  ASSERT_EQ(listed.size(), groups);

  // The recorder's reply for each group, and the file built from them; the
  // data file's header is the index file's.
  std::vector<std::map<std::pair<int, std::uint64_t>, OwnSample>> own(groups);
  for (size_t g = 0; g < groups; g++) {
    GroupWindowRecord w;
    std::memcpy(&w, ownWindows.data() + 28 * g, 28);
    const Cv2appReply answer = record_data(*app_, options_.name, version_, w);
    velmora_cv2app::write_file("reply_" + std::to_string(g) + ".bin", answer.text + answer.binary);
    own[g] = own_samples(answer);
  }
  velmora_cv2app::write_file("index.bin", index.substr(0, 55) + ownIndex);
  velmora_cv2app::write_file("window.bin", std::string(55, '\0') + ownWindows);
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
  ASSERT_EQ(std::system(builder.c_str()), 0) << builder;
  const std::string expected = read_all("expected.bin");
  EXPECT_EQ(data.size(), expected.size());
  const auto differ = std::mismatch(data.begin(), data.begin() + std::min(data.size(), expected.size()),
                                    expected.begin());
  EXPECT_TRUE(differ.first == data.begin() + std::min(data.size(), expected.size()))
      << "the first byte that differs is at " << differ.first - data.begin();

  // The layout by hand: entity 1 at record offset 8, entity 24 after 20
  // value rows and 3 sync bytes (8 + 163); each value row a float and its
  // status word, each fixed row one sync byte.
  std::vector<size_t> syncs;
  size_t rowAt = 8;
  for (int e = 0; e < entities_MW_count; e++) {
    if (entities_MW[e].flags & ENT_FIXED) syncs.push_back(rowAt);
    rowAt += (entities_MW[e].flags & ENT_FIXED) ? 1 : 8;
  }
  ASSERT_EQ(rowAt, R);
  float frequencyDefault = 0;
  for (int e = 0; e < entities_MW_count; e++)
    if (entities_MW[e].entity_id == 24) frequencyDefault = static_cast<float>(entities_MW[e].fixed_value);
  std::uint32_t firstWord;
  std::memcpy(&firstWord, data.data(), 4);
  size_t records = 0, matched = 0, nearFifty = 0;
  std::uint64_t previousRecord = 0;
  for (size_t g = 0; g < groups; g++) {
    IndexRecord ir;
    std::memcpy(&ir, ownIndex.data() + 28 * g, 28);
    ASSERT_LE(static_cast<size_t>(ir.data_offset) + ir.group_length, data.size()) << g;
    if (g == 0) {
      EXPECT_EQ(firstWord, ir.data_offset) << "the header's first word is the first group's offset";
    }
    const char *group = data.data() + ir.data_offset;
    EXPECT_EQ((ir.group_length - H - 4) % R, 0u) << g;
    const size_t n = (ir.group_length - H - 4) / R;
    EXPECT_EQ(static_cast<long long>(n), listed[g].size) << g;
    std::uint32_t head, foot;
    std::memcpy(&head, group, 4);
    std::memcpy(&foot, group + H + n * R, 4);
    EXPECT_EQ(head, ir.group) << g;
    EXPECT_EQ(foot, ir.group) << g;
    for (int body = 0; body < 8; body++)  // the group header's eight bodies of 139 bytes
      EXPECT_EQ(group[4 + 139 * body + 138], 0x40) << "group " << g << " header body " << body;
    const auto firstAfter24 = own[g].lower_bound({24, 0});
    const bool groupHasFrequency = firstAfter24 != own[g].end() && firstAfter24->first.first == 24;
    std::uint64_t previous = 0;
    for (size_t i = 0; i < n; i++, records++) {
      const char *record = group + H + i * R;
      std::uint32_t seconds, fraction, status1, status24;
      float u1, frequency;
      std::memcpy(&seconds, record, 4);
      std::memcpy(&fraction, record + 4, 4);
      std::memcpy(&u1, record + 8, 4);
      std::memcpy(&status1, record + 12, 4);
      std::memcpy(&frequency, record + 8 + 163, 4);
      std::memcpy(&status24, record + 8 + 167, 4);
      const std::string where = "group " + std::to_string(g) + " record " + std::to_string(i);
      EXPECT_NEAR(u1, 52900.0, 52.9) << where;
      // The recorder's own 3 s frequency of the simulated 50 Hz strays by up
      // to 0.05 Hz for stretches, and on a loaded machine by 0.2 Hz now and
      // then; the rebuild's exactness is the equality below and the byte
      // comparison above. A value of another entity would be far off. A
      // group whose window holds no frequency sample (the last one, when the
      // recorder stamped its frequency after U1 on a loaded machine) keeps
      // the entity's default in every record.
      if (groupHasFrequency) {
        EXPECT_NEAR(frequency, 50.0, 1.0) << where;
      } else {
        EXPECT_EQ(frequency, frequencyDefault) << where;
      }
      if (std::fabs(frequency - 50.0) <= 0.1) nearFifty++;
      for (size_t at : syncs) EXPECT_EQ(record[at], 0x40) << where << " sync byte at " << at;
      const std::uint64_t recordTime = (static_cast<std::uint64_t>(seconds) << 32) | fraction;
      // The recorder's own stamps stray from 3 s by up to 0.2 s; a record
      // missed or doubled would be 6 s or 0 s away.
      if (records > 0) {
        EXPECT_NEAR(static_cast<double>(recordTime - previousRecord) / 4294967296.0, 3.0, 0.5)
            << where << ": 3 s after the record before";
      }
      previousRecord = recordTime;
      // The record's time is one of the recorder's U1 times (its fraction
      // from the nanoseconds), and the values at that time are its own.
      const auto at = own[g].lower_bound({1, static_cast<std::uint64_t>(seconds) * 1000000000u});
      if (at == own[g].end() || at->first.first != 1 || at->first.second / 1000000000u != seconds) {
        ADD_FAILURE() << where << ": no U1 sample of the recorder at " << seconds;
        continue;
      }
      const std::uint64_t t = at->first.second;
      EXPECT_EQ(fraction, static_cast<std::uint32_t>(std::trunc((t % 1000000000u) / 1e9 / 2.328306437e-10))) << where;
      EXPECT_EQ(u1, at->second.value) << where;
      EXPECT_EQ(status1, at->second.status) << where;
      // The frequency of a record is the recorder's latest after the record
      // before; a record without one is filled (MW) and keeps status 1.
      auto f = own[g].upper_bound({24, t});
      if (f != own[g].begin() && std::prev(f)->first.first == 24 && std::prev(f)->first.second > previous) {
        f = std::prev(f);
        matched++;
        EXPECT_EQ(frequency, f->second.value) << where;
        EXPECT_EQ(status24, f->second.status) << where;
      } else {
        EXPECT_EQ(status24, 1u) << where;
      }
      previous = t;
    }
  }
  EXPECT_GE(records, 150u) << "ten minutes at 3 s";
  EXPECT_GE(matched, records * 9 / 10) << "frequency samples up to the records' times";
  EXPECT_GE(nearFifty, records * 9 / 10) << "records with the frequency within 0.1 Hz of 50 Hz";

  // The evaluation's road: the copied files read by name through the time
  // index, moved into an info buffer and loaded as a graph curve; U1 at
  // 230 V, x 3 s apart from 0, and the time range that of the recorder's
  // first and last U1 samples.
  const std::string defPath = (std::filesystem::current_path() / "evalmw.def").string();
  velmora_cv2app::write_file("evalmw.MW", data);
  velmora_cv2app::write_file("evalmw.MWI", index);
  char dataTags[kFileTypeKinds][kFileTypeTagSize] = {};
  char indexTags[kFileTypeKinds][kFileTypeTagSize] = {};
  std::strcpy(dataTags[6], "MW");
  std::strcpy(indexTags[6], "MWI");
  // The reader finds the data file and its layout beside the definition the
  // chooser holds.
  const std::string savedDefFile = g_DefFileName;
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", defPath.c_str());
  IndexDat time_index{};
  FileTypeChooser_SetCurrent(dataTags, &time_index, g_DefFileName);
  ASSERT_EQ(GetTimeInfo(&time_index, defPath.c_str(), 0, indexTags, 6, 1), 0);
  const unsigned short channels[3] = {1, 1, 1};
  void *results[3] = {};
  int loaded = 0;
  char version[kVersionTextSize] = "";
  ASSERT_EQ(fgetvarname(&time_index, "time timelo Urms", channels, results, 0.0, 4294967295.0, 6, &loaded,
                        kVarReadWindow, version),
            3);
  free_index_dat(&time_index);
  FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", savedDefFile.c_str());
  ASSERT_EQ(static_cast<size_t>(loaded), records);
  InfoBuffer *buffer = static_cast<InfoBuffer *>(callocmy(1, sizeof(InfoBuffer)));
  buffer->file_type_kind = 6;
  std::memcpy(buffer->file_version, version, sizeof buffer->file_version);
  const char *names[3] = {"Time", "timelo", "Urms"};
  for (int e = 0; e < 3; e++) {
    std::snprintf(buffer->entries[e].text, kInfoEntryText, "%-25s#[V]#1#", names[e]);
    // One slot, declared as the program's builders declare theirs: the
    // buffer frees only the slots it counts.
    buffer->entries[e].slot_count = 1;
    buffer->entry_count = e + 1;
    int missing = 0;
    ASSERT_EQ(Infobuf_fill(buffer, results, nullptr, e, 1, e, 4, loaded, &missing, 3), 0);
    EXPECT_EQ(missing, 0) << names[e];
  }
  buffer->entries[2].eval_type = 1;  // mean squares
  buffer->entries[2].data_type = 3;
  buffer->entries[2].values_per_record = 1;
  gr_prep_data *curve = static_cast<gr_prep_data *>(callocmy(1, sizeof(gr_prep_data)));
  ini_gr_prep_data(curve);
  curve->curve_count = 2;
  curve->file_type_kind = 6;
  GraphReference_Set(-1.0);
  ASSERT_EQ(LoadDataForEvaluation(buffer, curve, 2, nullptr, 1, -1, 0), 0);
  ASSERT_EQ(curve->count[1], loaded);
  const float *u1 = static_cast<const float *>(curve->values[1]);
  for (int i = 0; i < loaded; i++) {
    EXPECT_NEAR(u1[i], 230.0f, 0.23f) << "record " << i;
    if (i == 0) {
      EXPECT_EQ(curve->times[1][0], 0.0);
    } else {
      EXPECT_NEAR(curve->times[1][i] - curve->times[1][i - 1], 3.0, 0.5) << "record " << i;
    }
  }
  double start = 0, end = 0;
  ASSERT_EQ(zeit_ini(buffer, &start, &end), 0);
  auto calendar = [](std::uint64_t ns) {
    const std::uint32_t fraction = static_cast<std::uint32_t>(std::trunc((ns % 1000000000u) / 1e9 / 2.328306437e-10));
    return static_cast<double>(static_cast<std::uint32_t>(ns / 1000000000u)) +
           static_cast<double>(static_cast<std::uint32_t>(UNC_TIME_OFFS)) + fraction / 4294967296.0;
  };
  std::uint64_t first = 0, last = 0;
  for (const auto &sample : own.front())
    if (sample.first.first == 1) {
      first = sample.first.second;
      break;
    }
  for (const auto &sample : own.back())
    if (sample.first.first == 1) last = sample.first.second;
  EXPECT_NEAR(start, calendar(first), 1e-6);
  EXPECT_NEAR(end, calendar(last), 1e-6);
  EXPECT_NEAR(GraphReference_Get(), calendar(first) - static_cast<std::uint32_t>(UNC_TIME_OFFS), 1e-6);
  Free_gr_prep_data(curve);
  dealloc_data_buf(buffer);
  std::free(buffer);
}

}  // namespace
