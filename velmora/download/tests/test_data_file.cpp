// Whole MW data files against the fake recorder: the index and window files
// and the recorder's replies come from canned groups that an independent
// script also turns into the data file expected byte for byte. The fake's
// connections count the requests, so the request sent ahead is seen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "download/appendix.h"
#include "download/collection_adapters.h"
#include "download/data_file.h"
#include "download/index_files.h"
#include "download/record_data_download.h"
#include "download/record_download.h"
#include "download/record_group_frame.h"
#include "download_fixture.h"
#include "evaluation/index_dat.h"
#include "evaluation/time_base_offset.h"
#include "evaluation/var_reader.h"
#include "link/legacy_dispatch.h"
#include "shell/velmora_main.h"

namespace {

// The document without the blanks between its elements, quotes as double.
std::string compact_xml(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '\'') c = '"';
    if ((c == ' ' || c == '\n' || c == '\r' || c == '\t') &&
        ((!out.empty() && out.back() == '>') || text.find_first_not_of(" \r\n\t", i) == text.find('<', i)))
      continue;
    out += c;
  }
  return out;
}

// A transfer of the program, for as long as it lives.
struct Transfer {
  Transfer() { RecordDownload_TransferBegin(); }
  ~Transfer() { RecordDownload_TransferEnd(); }
};

class DataFileTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    ActiveDefName = ActiveMeasurement{};
    ActiveDefName.known = 1;
    ActiveDefName.version = 1;
    std::strcpy(ActiveDefName.name, "abc");
    std::strcpy(ActiveDefName.shortName, "abc");
    std::strcpy(ActiveDefName.defFile, "abc.def");
    ActiveDefName.meanInterval = 3;
    reconstruct_clear_key(&reconstruct);
    forward_data.held = forward_data.held_too = forward_data.request_sent = forward_data.next_known = 0;
    forward_data.in_transfer = 0;
  }
  void TearDown() override {
    reconstruct_clear_key(&reconstruct);
    forward_data.held = forward_data.held_too = forward_data.request_sent = 0;
    DownloadTest::TearDown();
  }

  // The canned groups: replies, index and window files, the expected file;
  // the records of each group as "2,3,4" (those three when not given).
  void canned(const std::string &sizes = "") {
    std::ofstream rows("entities.txt");
    for (int e = 0; e < entities_MW_count; e++) {
      const DefEntity &r = entities_MW[e];
      rows << r.entity_id << ' ' << r.value_count << ' ' << r.type_code << ' ' << r.fixed_value << ' ' << r.flags
           << '\n';
    }
    rows.close();
    const std::string command = std::string("python3 '") + DATA_FILE_SCRIPTS_DIR + "/mw_data_file.py' entities.txt '" +
                                VELMORA_CONFIG_DIR + "/format2k.dat' . " + sizes;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    char path[512];
    get_index_file_name(path, sizeof path, "abc", "xmw");
    writeFile(path, readAll("index.bin"));
    get_index_file_name(path, sizeof path, "abc", "ymw");
    writeFile(path, readAll("window.bin"));
    expected_ = readAll("expected.bin");
    ASSERT_GT(expected_.size(), 3000u);
    const std::string index = readAll("index.bin");
    offsets_.resize((index.size() - 55) / sizeof(IndexRecord));
    std::memcpy(offsets_.data(), index.data() + 55, offsets_.size() * sizeof(IndexRecord));
  }
  // The fake's answers, one connection each, in this order.
  void answers(std::initializer_list<std::string> replies) {
    for (const auto &r : replies) recorder_->script(answer({r}));
  }
  std::string reply(int group) { return readAll("reply_" + std::to_string(group) + ".bin"); }
  // Bytes of the data file through the MW adapter; empty when the read failed.
  static std::string read(long position, long count, bool *ok = nullptr) {
    std::string bytes(static_cast<size_t>(count), '\0');
    const int done = get_mw_data_records(&bytes[0], static_cast<int>(position), static_cast<int>(count));
    if (ok) *ok = done == 1;
    return done == 1 ? bytes : std::string();
  }
  long group_offset(int g) const { return offsets_[g].data_offset; }
  long group_end(int g) const { return offsets_[g].data_offset + offsets_[g].group_length; }
  // The time window of each request the fake received.
  std::vector<std::string> requested_begins() {
    std::vector<std::string> begins;
    for (const auto &c : recorder_->connections()) {
      const std::string request = compact_xml(c.request);
      const size_t at = request.find("<begin><seconds>");
      begins.push_back(at == std::string::npos ? "?" : request.substr(at + 16, 10));
    }
    return begins;
  }

  std::string expected_;
  std::vector<IndexRecord> offsets_;
};

TEST_F(DataFileTest, EveryByteOfTheFileIsTheExpectedOne) {
  ASSERT_NO_FATAL_FAILURE(canned());
  answers({reply(0), reply(1), reply(2)});
  EXPECT_EQ(get_mw_data_file_length("abc"), static_cast<int>(expected_.size()));

  // The header: the index file's, its first word the offset of group 0.
  const std::string header = read(0, 55);
  ASSERT_EQ(header, expected_.substr(0, 55));
  std::uint32_t first;
  std::memcpy(&first, header.data(), 4);
  EXPECT_EQ(first, 55u + static_cast<unsigned>(reconstruct_settings_of(kCollectionMW)->appendix_length));
  // Less than the rest of the appendix: exactly the count.
  EXPECT_EQ(read(60, 7), expected_.substr(60, 7));
  // From the header into the middle of group 1, in one buffer.
  const long middle = (group_offset(1) + group_end(1)) / 2;
  EXPECT_TRUE(read(40, middle - 40) == expected_.substr(40, middle - 40));
  // The rest, in pieces that cross the group borders.
  for (long at = middle; at < static_cast<long>(expected_.size()); at += 1000) {
    const long count = std::min<long>(1000, expected_.size() - at);
    ASSERT_TRUE(read(at, count) == expected_.substr(at, count)) << "at " << at;
  }
  // Past the end, even by one byte: the read fails as a whole.
  bool ok = true;
  read(static_cast<long>(expected_.size()) - 10, 11, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(requested_begins().size(), 3u) << "one request per group, each sent ahead of its read but the first";
}

TEST_F(DataFileTest, TheRequestNamesTheGroupsWindowAndTheBinaryReply) {
  ASSERT_NO_FATAL_FAILURE(canned());
  answers({reply(0), reply(1)});
  ASSERT_TRUE(!read(group_offset(0), 10).empty());
  ASSERT_TRUE(recorder_->waitForConnections(2));
  const std::string request = recorder_->connections()[0].request;
  for (const char *part :
       {"<description>CorvanP1: GETRECORDDATA</description>", "<command type=\"get_capability_record_data\">",
        "<reply_type>binary_xml</reply_type>", "<name>abc</name>", "<version>1</version>",
        "<begin><seconds>1767484797</seconds><nanoseconds>1</nanoseconds></begin>",
        "<end><seconds>1767484803</seconds><nanoseconds>0</nanoseconds></end>", "<field id=\"0\">value</field>",
        "<field id=\"1\">status</field>", "<field id=\"2\">seconds</field>", "<field id=\"3\">nanoseconds</field>",
        "<collection id=\"0\"><name>MW</name></collection>"})
    EXPECT_NE(compact_xml(request).find(compact_xml(part)), std::string::npos) << part << "\n" << request;
}

TEST_F(DataFileTest, TheNextGroupIsAskedForAheadAndServedFromItsHeldReply) {
  ASSERT_NO_FATAL_FAILURE(canned());
  answers({reply(0), reply(1), reply(2)});
  // Two reads in group 0: one request for it, one ahead for group 1.
  ASSERT_FALSE(read(group_offset(0), 100).empty());
  ASSERT_FALSE(read(group_offset(0) + 200, 100).empty());
  EXPECT_EQ(recorder_->connectionCount(), 2);
  // Group 1 from the held reply; group 2 asked for ahead.
  ASSERT_EQ(read(group_offset(1), 50), expected_.substr(group_offset(1), 50));
  EXPECT_EQ(recorder_->connectionCount(), 3);
  // The last group asks for nothing more.
  ASSERT_EQ(read(group_offset(2), 50), expected_.substr(group_offset(2), 50));
  EXPECT_EQ(recorder_->connectionCount(), 3);
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{"1767484797", "1767484803", "1767484812"}));
}

TEST_F(DataFileTest, AHeldReplyOfAnotherGroupIsKeptAndNotAskedForAgain) {
  ASSERT_NO_FATAL_FAILURE(canned());
  // Group 0 read with 1 ahead; group 0 again after a header read: 1 is held,
  // so nothing is asked ahead; then group 1 from the held reply.
  answers({reply(0), reply(1), reply(0)});
  ASSERT_FALSE(read(group_offset(0), 10).empty());
  ASSERT_FALSE(read(0, 10).empty());
  ASSERT_FALSE(read(group_offset(0), 10).empty());
  EXPECT_EQ(recorder_->connectionCount(), 3) << "group 0 again, and no second request for group 1";
  ASSERT_EQ(read(group_offset(1), 20), expected_.substr(group_offset(1), 20));
  EXPECT_EQ(recorder_->connectionCount(), 4) << "group 2 ahead";
}

// Six groups, read out of order: a held reply serves only its own group,
// and a group is asked for ahead only when its reply is not held already.
TEST_F(DataFileTest, AJumpAheadAsksForItsGroupNowAndTheOneAfterAhead) {
  ASSERT_NO_FATAL_FAILURE(canned("2,3,4,2,3,2"));
  ASSERT_EQ(offsets_.size(), 6u);
  answers({reply(0), reply(1), reply(4), reply(5), reply(4)});
  // The windows' begins: 3 s before each group's first record.
  const std::string g0 = "1767484797", g1 = "1767484803", g4 = "1767484830", g5 = "1767484839";
  ASSERT_FALSE(read(group_offset(0), 10).empty());
  ASSERT_EQ(requested_begins(), (std::vector<std::string>{g0, g1})) << "group 1 held";

  // Group 4 while group 1's reply is held: group 4 now, group 5 ahead.
  ASSERT_EQ(read(group_offset(4), 100), expected_.substr(group_offset(4), 100));
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g4, g5}));
  // Group 4 again, from the frame: nothing asked for.
  const long middle = (group_offset(4) + group_end(4)) / 2;
  ASSERT_EQ(read(middle, 100), expected_.substr(middle, 100));
  EXPECT_EQ(recorder_->connectionCount(), 4);
  // Group 4 rebuilt after a header read, with group 5's reply held: asked
  // for again, and no second request for group 5.
  ASSERT_FALSE(read(0, 55).empty());
  ASSERT_EQ(read(group_offset(4), 100), expected_.substr(group_offset(4), 100));
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g4, g5, g4}));
  // The last group, from its held reply: nothing asked for, nothing ahead.
  const long last = group_offset(5);
  ASSERT_EQ(read(last, group_end(5) - last), expected_.substr(last));
  EXPECT_EQ(recorder_->connectionCount(), 5);
}

// A transfer going from group to group asks for the group after the next as
// soon as the next one's reply is in, so the recorder prepares it while this
// side still builds and writes; a jump leaves that request to be collected,
// and its reply serves its own group.
TEST_F(DataFileTest, InAPassTheGroupAfterTheNextIsAskedForOnceTheNextOnesReplyIsIn) {
  ASSERT_NO_FATAL_FAILURE(canned("2,3,4,2,3,2"));
  ASSERT_EQ(offsets_.size(), 6u);
  Transfer transfer;
  answers({reply(0), reply(1), reply(2), reply(3), reply(5), reply(4), reply(5)});
  const std::string g0 = "1767484797", g1 = "1767484803", g2 = "1767484812", g3 = "1767484824", g4 = "1767484830",
                    g5 = "1767484839";
  // Group 0 asked for now: only its next one ahead, no pass yet.
  ASSERT_EQ(read(group_offset(0), 100), expected_.substr(group_offset(0), 100));
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1}));
  // Group 1 from its held reply: group 2 ahead, and once its reply is in,
  // group 3 at once.
  ASSERT_EQ(read(group_offset(1), 100), expected_.substr(group_offset(1), 100));
  ASSERT_TRUE(recorder_->waitForConnections(4));
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g2, g3}));
  // Group 5 while group 3 is still asked for: group 5 now; group 3's reply
  // is collected and serves group 3 without a request of its own (the pass
  // goes on from there: group 4 ahead, then group 5).
  const long last = group_offset(5);
  ASSERT_EQ(read(last, group_end(5) - last), expected_.substr(last));
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g2, g3, g5}));
  ASSERT_EQ(read(group_offset(3), group_end(3) - group_offset(3)),
            expected_.substr(group_offset(3), group_end(3) - group_offset(3)));
  ASSERT_TRUE(recorder_->waitForConnections(7));
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g2, g3, g5, g4, g5}));
  ASSERT_EQ(read(group_offset(4), 100), expected_.substr(group_offset(4), 100));
  EXPECT_EQ(recorder_->connectionCount(), 7);
}

// Other readers ask for the next group only; a transfer's start drops the
// reply held from before it, and its end leaves no request out, the reply
// it collects serving its group.
TEST_F(DataFileTest, OnlyATransferAsksForTheGroupAfterTheNextAndItsEndLeavesNoRequestOut) {
  ASSERT_NO_FATAL_FAILURE(canned("2,3,4,2,3,2"));
  answers({reply(0), reply(1), reply(2), reply(2), reply(3), reply(4), reply(5)});
  const std::string g0 = "1767484797", g1 = "1767484803", g2 = "1767484812", g3 = "1767484824", g4 = "1767484830",
                    g5 = "1767484839";
  ASSERT_EQ(read(group_offset(0), 100), expected_.substr(group_offset(0), 100));
  ASSERT_EQ(read(group_offset(1), 100), expected_.substr(group_offset(1), 100));
  EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g2})) << "outside a transfer";
  {
    Transfer transfer;
    ASSERT_EQ(read(group_offset(2), 100), expected_.substr(group_offset(2), 100));
    EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g2, g2, g3})) << "group 2 asked for anew";
    ASSERT_EQ(read(group_offset(3), 100), expected_.substr(group_offset(3), 100));
    ASSERT_TRUE(recorder_->waitForConnections(7));
    EXPECT_EQ(requested_begins(), (std::vector<std::string>{g0, g1, g2, g2, g3, g4, g5})) << "group 5 once 4 is in";
  }
  EXPECT_EQ(forward_data.request_sent, 0) << "the transfer's end collects group 5's reply";
  ASSERT_EQ(read(group_offset(5), 100), expected_.substr(group_offset(5), 100));
  EXPECT_EQ(recorder_->connectionCount(), 7) << "group 5 not asked again";
}

// A reply asked for ahead serves only the measurement, version and
// collection it was asked for: another's group with the same index and
// window records is asked for anew. A transfer's start drops the reply held.
TEST_F(DataFileTest, AReplyAskedForAheadServesOnlyItsOwnMeasurementVersionAndCollection) {
  ASSERT_NO_FATAL_FAILURE(canned());
  const struct {
    const char *name;
    int version, collection;
    const char *asked;  // what the new request names; none for the reply's own group
  } cases[] = {{"abc", 1, kCollectionMW, nullptr},
               {"abd", 1, kCollectionMW, "<name>abd</name><version>1</version>"},
               {"abc", 2, kCollectionMW, "<name>abc</name><version>2</version>"},
               {"abc", 1, kCollectionEN, "<collection id=\"0\"><name>EN</name></collection>"}};
  // Group 0 read afresh, and group 1's reply asked for ahead and held; the
  // connections made so far.
  auto holdGroup1 = [&] {
    forward_data.held = forward_data.held_too = 0;
    reconstruct_clear_key(&reconstruct);
    answers({reply(0), reply(1)});
    EXPECT_FALSE(read(group_offset(0), 10).empty());
    EXPECT_TRUE(forward_data.held);
    return recorder_->connectionCount();
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version) + " " + std::to_string(c.collection));
    const int before = holdGroup1();
    const IndexRecord index = forward_data.held_index;
    ReconstructionFrame frame = reconstruct;
    frame.window = forward_data.held_window;
    forward_data.next_known = 0;
    if (c.asked) answers({reply(1)});
    ReplyParseState state{};
    state.capacity = kRecordReplySize;
    state.buffer = static_cast<char *>(std::malloc(static_cast<size_t>(state.capacity)));
    const int length = capability_download_collection_data(&index, &frame, c.name, c.version,
                                                           reconstruct_settings_of(c.collection), &state, &forward_data);
    EXPECT_EQ(length, static_cast<int>(reply(1).size()));
    capability_return_held_reply(&state, &forward_data);
    std::free(state.buffer);
    if (!c.asked) {
      EXPECT_EQ(recorder_->connectionCount(), before) << "its own group: the held reply serves it";
      continue;
    }
    ASSERT_EQ(recorder_->connectionCount(), before + 1);
    const std::string request = compact_xml(recorder_->connections().back().request);
    EXPECT_NE(request.find(c.asked), std::string::npos) << request;
  }
  // Held for group 1 outside a transfer; the transfer asks for it anew.
  const int before = holdGroup1();
  Transfer transfer;
  EXPECT_FALSE(forward_data.held);
  answers({reply(1), reply(2)});
  ASSERT_EQ(read(group_offset(1), 50), expected_.substr(group_offset(1), 50));
  const std::vector<std::string> begins = requested_begins();
  ASSERT_GT(begins.size(), static_cast<size_t>(before));
  EXPECT_EQ(begins[static_cast<size_t>(before)], "1767484803") << "group 1 asked for again";
}

// A transfer reads the index and window files once for all its groups; an
// index built again in it (through the index writer) is read again, and
// once the transfer is over the files count as they stand.
TEST_F(DataFileTest, ATransferKeepsTheIndexUntilItIsBuiltAgain) {
  {
    Transfer transfer;
    ASSERT_NO_FATAL_FAILURE(canned());
    answers({reply(0), reply(1)});
    ASSERT_EQ(read(group_offset(0), 100), expected_.substr(group_offset(0), 100));
    // The index download builds both files anew: six groups now.
    for (const char *extension : {"xmw", "ymw"}) {
      FILE *file = nullptr;
      char path[512];
      ASSERT_EQ(create_index_file(&file, path, sizeof path, "abc", extension), 1);
      std::fclose(file);
    }
    ASSERT_NO_FATAL_FAILURE(canned("2,3,4,2,3,2"));
    answers({reply(4), reply(5)});
    ASSERT_EQ(read(group_offset(4), 100), expected_.substr(group_offset(4), 100)) << "group 4 of the new index";
  }
  // After the transfer, files written by anyone are read as they are.
  ASSERT_NO_FATAL_FAILURE(canned("4,4,4"));
  answers({reply(2)});
  const long last = group_offset(2);
  ASSERT_EQ(read(last, group_end(2) - last), expected_.substr(last));
  EXPECT_EQ(requested_begins().size(), 5u);
}

TEST_F(DataFileTest, AFailedRebuildLeavesNoGroupToBeServedFromTheFrame) {
  ASSERT_NO_FATAL_FAILURE(canned());
  std::string broken = reply(1);
  broken = broken.substr(0, broken.find("</command_set_result>"));  // no closing tag
  answers({reply(0), broken, reply(2), reply(0), reply(1)});
  ASSERT_FALSE(read(group_offset(0), 10).empty());
  bool ok = true;
  read(group_offset(1), 10, &ok);
  EXPECT_FALSE(ok) << "a reply without the closing tag";
  ASSERT_FALSE(read(0, 55).empty());
  // Group 0 again: asked for and rebuilt (the held reply is group 2's),
  // and its bytes are group 0's, not what the data area held last.
  const size_t before = static_cast<size_t>(recorder_->connectionCount());
  ASSERT_EQ(read(group_offset(0), 300), expected_.substr(group_offset(0), 300));
  const std::vector<std::string> begins = requested_begins();
  ASSERT_GT(begins.size(), before);
  EXPECT_EQ(begins[before], "1767484797");
}

TEST_F(DataFileTest, WithoutAnIndexFileTheDataFileIsEmpty) {
  EXPECT_EQ(get_mw_data_file_length("abc"), 0);
  bool ok = true;
  read(0, 10, &ok);
  EXPECT_FALSE(ok);
  ActiveDefName.known = 0;
  ASSERT_NO_FATAL_FAILURE(canned());
  read(0, 10, &ok);
  EXPECT_FALSE(ok) << "no active measurement";
}

// The whole file through FREAD of the file emulation, in the transfer's way.
TEST_F(DataFileTest, FreadOfTheEmulationGivesTheSameBytes) {
  ASSERT_NO_FATAL_FAILURE(canned());
  answers({reply(0), reply(1), reply(2)});
  static char buffer[kLegacyExchangeSize];
  auto request = [&](const std::string &text) {
    std::memcpy(buffer, text.data(), text.size());
    int length = static_cast<int>(text.size());
    process_first_level_protocol(buffer, &length);
    return std::string(buffer, static_cast<size_t>(length));
  };
  const std::string opened = request("fopen \\\\127.0.0.1\\DATA\\ABC.MW rb\r\n");
  ASSERT_EQ(opened[0], 'O') << opened;
  const std::string kind = opened.substr(1);
  EXPECT_EQ(request("fseek " + kind + " 0 SEEK_END\r\n"), "O" + std::to_string(expected_.size()));
  request("fseek " + kind + " 0 SEEK_SET\r\n");
  std::string file;
  for (int i = 0; i < 100 && file.size() < expected_.size(); i++) {
    const std::string piece = request("FREAD " + std::to_string(std::min<size_t>(3000, expected_.size() - file.size())) +
                                      " " + kind + "\r\n");
    ASSERT_EQ(piece[0], 'O');
    file += piece.substr(1);
  }
  EXPECT_TRUE(file == expected_) << file.size() << " of " << expected_.size();
  request("fclose " + kind + "\r\n");
}

// The emulated file written to disk byte for byte and read back by the
// evaluation's readers: the groups and the canned values come back, their
// times in the calendar base (the header text "2026 1 4 0 1 0 0" counted as
// UTC against the stored 2026-01-04 00:00:00 gives one hour more than the
// 1970 offset), in either time zone.
TEST_F(DataFileTest, TheRecordedFileReadsBackThroughTheTimeIndexAndTheVariableReader) {
  ASSERT_NO_FATAL_FAILURE(canned());
  answers({reply(0), reply(1), reply(2)});
  const std::string file_bytes = read(0, static_cast<long>(expected_.size()));
  ASSERT_TRUE(file_bytes == expected_);
  writeFile(file("abc.MW"), file_bytes);
  writeFile(file("abc.MWI"), readAll("index.bin"));
  FILE *p = popen("python3 -c 'import calendar; print(calendar.timegm((2026, 1, 4, 1, 0, 0)) + 2208988800 - 1767484800)'", "r");
  ASSERT_NE(p, nullptr);
  unsigned long long offset = 0;
  ASSERT_EQ(std::fscanf(p, "%llu", &offset), 1);
  pclose(p);
  char dataTags[kFileTypeKinds][kFileTypeTagSize] = {};
  char indexTags[kFileTypeKinds][kFileTypeTagSize] = {};
  std::strcpy(dataTags[6], "MW");
  std::strcpy(indexTags[6], "MWI");
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", file("abc.def").c_str());
  IndexDat index{};
  FileTypeChooser_SetCurrent(dataTags, &index, g_DefFileName);
  const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
  for (const char *tz : {"Europe/Berlin", "America/New_York"}) {
    SCOPED_TRACE(tz);
    setenv("TZ", tz, 1);
    tzset();
    ASSERT_EQ(GetTimeInfo(&index, g_DefFileName, 0, indexTags, 6, 1), 0);
    ASSERT_NE(index.kind[6], nullptr);
    EXPECT_EQ(static_cast<unsigned>(UNC_TIME_OFFS), static_cast<unsigned>(offset));
    const std::vector<int> sizes = {2, 3, 4};
    for (int g = 0; g < 3; g++) {
      const IndexDatEntry &e = index.kind[6]->entries[g];
      EXPECT_EQ(e.group, 500 + g);
      EXPECT_EQ(e.begin, offsets_[g].begin_seconds + static_cast<unsigned>(offset));
      EXPECT_EQ(e.offset, offsets_[g].data_offset);
    }
    EXPECT_EQ(index.kind[6]->entries[3].group, -1);

    const unsigned short channels[5] = {1, 1, 1, 1, 1};
    void *results[5] = {};
    int records = 0;
    char version[kVersionTextSize];
    const double t0 = 1767484800.0 + offset, t1 = t0 + 3 * 8;
    ASSERT_EQ(fgetvarname(&index, "time timelo Urms Qtotal Sensor_Id", channels, results, t0, t1, 6, &records,
                          kVarReadWindow, version),
              5);
    ASSERT_EQ(records, 9);
    EXPECT_STREQ(version, "20260101");  // bytes 12-19 of the index header
    int r = 0;
    for (int g = 0; g < 3; g++)
      for (int j = 0; j < sizes[g]; j++, r++) {
        const unsigned seconds = static_cast<const unsigned *>(results[0])[r];
        const double time = static_cast<double>(seconds + static_cast<unsigned>(offset)) +
                            static_cast<const unsigned *>(results[1])[r] * 2.328306437e-10;
        EXPECT_EQ(time, t0 + 3.0 * r) << "record " << r;
        EXPECT_EQ(static_cast<const float *>(results[2])[r], static_cast<float>(52900.0 + 10 * g + j)) << r;
        EXPECT_EQ(static_cast<const float *>(results[3])[r], static_cast<float>(50.0 + 0.001 * j)) << r;
      }
    EXPECT_EQ(std::string(static_cast<const char *>(results[4]), 18), "no sensor detected");
    for (void *&b : results) std::free(b);
    free_index_dat(&index);
  }
  if (zone.empty())
    unsetenv("TZ");
  else
    setenv("TZ", zone.c_str(), 1);
  tzset();
  FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
  g_DefFileName[0] = '\0';
}

}  // namespace

namespace {

// RND (group header 9, record 100): a group just under the frame's 8 MiB is
// rebuilt; one record more, or a group shorter than its header and footer,
// fails before anything is asked for.
TEST_F(DataFileTest, GroupSizesAreBoundedByTheFrame) {
  ReconstructSettings *rnd = reconstruct_settings_of(kCollectionRND);
  ASSERT_EQ(retrieve_appendix_settings(rnd), 1);
  ASSERT_EQ(rnd->group_header_length, 9);
  ASSERT_EQ(rnd->record_length, 100);
  const std::uint32_t base = 1767484800;
  const struct {
    std::uint32_t group, length;
  } groups[] = {{1, 9 + 83886 * 100 + 4}, {2, 9 + 3}, {3, 9 + 83885 * 100 + 4}};
  std::string index(55, '\0'), window(55, '\0');
  std::uint32_t offset = static_cast<std::uint32_t>(rnd->records_start);
  for (const auto &g : groups) {
    const IndexRecord r{g.group, base, 0, base + 1, 0, offset, g.length};
    const GroupWindowRecord w{g.group, base, 0, base - 3, 1, base + 3 * 83885, 0};
    index.append(reinterpret_cast<const char *>(&r), sizeof r);
    window.append(reinterpret_cast<const char *>(&w), sizeof w);
    offset += g.length;
  }
  char path[512];
  get_index_file_name(path, sizeof path, "abc", "xrn");
  writeFile(path, index);
  get_index_file_name(path, sizeof path, "abc", "yrn");
  writeFile(path, window);
  std::string reply = "<?xml version='1.0'?><command_set_result></command_set_result>";
  for (std::uint32_t k = 0; k < 83885; k++) {
    char r[24] = {};
    const int entity = 1;
    const double value = k;
    const std::uint32_t seconds = base + 3 * k;
    std::memcpy(r, &entity, 4);
    std::memcpy(r + 4, &value, 8);
    std::memcpy(r + 12, &seconds, 4);
    reply.append(r, 24);
  }
  reply.append(24, '\0');
  recorder_->script(answer({reply}));

  std::string bytes(16, '\0');
  const std::uint32_t big = rnd->records_start, shorter = big + groups[0].length, last = shorter + groups[1].length;
  EXPECT_EQ(get_rnd_data_records(&bytes[0], static_cast<int>(big), 16), 0) << "8388613 bytes";
  EXPECT_EQ(get_rnd_data_records(&bytes[0], static_cast<int>(shorter), 4), 0) << "shorter than header and footer";
  EXPECT_EQ(recorder_->connectionCount(), 0);
  const std::uint32_t lastRecord = last + 9 + 83884 * 100;
  ASSERT_EQ(get_rnd_data_records(&bytes[0], static_cast<int>(lastRecord), 16), 1) << "8388513 bytes";
  std::uint32_t seconds;
  float value;
  std::memcpy(&seconds, bytes.data(), 4);
  std::memcpy(&value, bytes.data() + 8, 4);
  EXPECT_EQ(seconds, base + 3 * 83884);
  EXPECT_EQ(value, 83884.0f);
  EXPECT_EQ(recorder_->connectionCount(), 1);
}

}  // namespace
