// The appendix check against the entity tables and the group headers, the
// shipped "format2k.dat", the interval refreshes, the transfer estimate and
// the test-mode reply.
#include <cstring>
#include <filesystem>
#include <string>

#include "download/appendix.h"
#include "download/collection_adapters.h"
#include "download/test_reply.h"
#include "download/transfer_estimate.h"
#include "download_fixture.h"
#include "stations/station_list.h"

namespace {

// A section of fields; blocks as (multiplier, [(name, size)]).
std::string section(const std::string &name, const std::vector<std::pair<int, std::vector<std::pair<std::string, int>>>> &blocks) {
  // Every name, multiplier and size stands on a line of its own: the block (1, {{"v", 100}})
  // becomes BLOCK, 1, v, 100, and END with 0 closes the section.
  std::string s = "[Appendix" + name + "]\r\n";
  for (const auto &b : blocks) {
    s += "BLOCK\r\n" + std::to_string(b.first) + "\r\n";
    for (const auto &f : b.second) s += f.first + "\r\n" + std::to_string(f.second) + "\r\n";
  }
  return s + "END\r\n0\r\n";
}

using Fields = std::vector<std::pair<std::string, int>>;
// One sensor takes 128 + 4 + 4 + 1 = 137 bytes. The multiplier -8 makes that 1096, and with 4 more
// bytes the TVS group header has its 1100.
const Fields kTvsHeader = {{"Sensor_Id", 128}, {"ac_offset", 4}, {"gain", 4}, {"SyncByte", 1}};

class AppendixTest : public DownloadTest {
 protected:
  // Replaces the whole appendix file with the given text and clears the popups, so that warnings()
  // afterwards shows only what this check raised.
  int check(int kind, const std::string &text) {
    writeFile(file("format2k.dat"), text);
    cvi_test_clear_popups();
    return retrieve_appendix_settings(reconstruct_settings_of(kind));
  }
};

// Blocks with a negative multiplier describe the group header, those with a positive one the data
// record. A sensor name of 127 bytes makes the header 4 + 8 * 136 = 1092 instead of 1100. The
// field of size 0 and the block with multiplier 0 must be refused although the other fields add up
// to the right record length.
TEST_F(AppendixTest, SectionsAgreeWithTheEntityTableAndTheGroupHeader) {
  // The time fields and the values give 4 + 4 + 9662 = 9670 bytes, the length of the entity table;
  // a value field of 9663 gives the 9671 of this text.
  const std::string mismatch = "Warning: TVS: data record size mismatch!\nappendix (9671) <==> entity table (9670)";
  struct Case {
    const char *what;
    int kind;
    std::string text;
    int ok;
    std::string warning;
  } cases[] = {
      {"TVS exact", kCollectionTVS, section("TVS", {{-8, kTvsHeader}, {1, {{"time", 4}, {"timelo", 4}, {"v", 9662}}}}), 1, ""},
      {"TVS one more", kCollectionTVS,
       section("TVS", {{-8, kTvsHeader}, {1, {{"time", 4}, {"timelo", 4}, {"v", 9663}}}}), 0, mismatch},
      {"TVS header one byte short", kCollectionTVS,
       section("TVS", {{-8, {{"Sensor_Id", 127}, {"ac_offset", 4}, {"gain", 4}, {"SyncByte", 1}}},
                       {1, {{"time", 4}, {"timelo", 4}, {"v", 9662}}}}), 0, "group header"},
      {"field of size 0", kCollectionTVS,
       section("TVS", {{-8, kTvsHeader}, {1, {{"time", 4}, {"timelo", 4}, {"z", 0}, {"v", 9662}}}}), 0, "mismatch"},
      {"BLOCK 0", kCollectionRND,
       section("RND", {{-1, {{"f", 4}, {"SyncByte", 1}}}, {0, {{"x", 4}}}, {1, {{"v", 100}}}}), 0, "mismatch"},
      {"TRG trigdata adds nothing", kCollectionTRG,
       section("TRG", {{-2, {{"a", 4}, {"b", 4}}}, {-1, {{"h", 1113}}}, {1, {{"trigdata", 40}}}}), 1, ""},
      {"beyond the frame", kCollectionRND,
       section("RND", {{-1, {{"f", 4}, {"SyncByte", 1}}}, {1000, {{"v", 9000}}}}), 0, "mismatch"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.kind, c.text), c.ok);
    auto shown = warnings();
    // An accepted section must raise no popup at all, a refused one exactly one.
    if (c.warning.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].find(c.warning), std::string::npos) << shown[0];
      // Finding the text at position 0 means that the popup's title is "Warning".
      EXPECT_EQ(shown[0].rfind("Warning: ", 0), 0u);
    }
  }
  // The -2 block of two 4-byte fields is 16 bytes of the 1133-byte header.
  EXPECT_EQ(check(kCollectionTRG, section("TRG", {{-2, {{"a", 4}, {"b", 4}}}, {-1, {{"h", 1113}}}, {1, {{"trigdata", 40}}}})), 1);
  EXPECT_EQ(reconstruct_settings_of(kCollectionTRG)->group_header_length, 4 + 16 + 1113);
  EXPECT_EQ(reconstruct_settings_of(kCollectionTRG)->record_length, 40);
}

// Reads the shipped copy that SetUp put in the program folder. The header and record lengths are
// written out, so a change to either the file or an entity table shows up as a difference.
TEST_F(AppendixTest, TheShippedFileDescribesEveryCollection) {
  const struct {
    int kind, header, record;
  } expected[] = {{kCollectionTVS, 1100, 9670}, {kCollectionTSH, 1116, 11486}, {kCollectionTL, 1116, 10551},
                  {kCollectionTD, 1116, 13352}, {kCollectionMW, 1116, 426},    {kCollectionRND, 9, 100},
                  {kCollectionTRG, 1133, 40},   {kCollectionTN, 553, 24},      {kCollectionEN, 1116, 2037},
                  {kCollectionCUT, 5, 35}};
  for (const auto &e : expected) {
    ReconstructSettings *s = reconstruct_settings_of(e.kind);
    SCOPED_TRACE(s->collection);
    ASSERT_EQ(retrieve_appendix_settings(s), 1);
    EXPECT_EQ(s->group_header_length, e.header);
    EXPECT_EQ(s->record_length, e.record);
    // The records start behind the appendix, so their start moves with its length.
    EXPECT_EQ(s->records_start, 55 + s->appendix_length);
  }
  EXPECT_EQ(reconstruct_settings_of(kCollectionCUT)->appendix_length, 217);
  // Checked after the loop, so it covers the popups of all the collections above.
  EXPECT_TRUE(warnings().empty());
}

// The hidden names keep their length, "UrmsOver" and "UrmsXXXX" both having 8 characters, so the
// size returned is the same for both intervals. The section's text starts at byte 2 of the output.
TEST_F(AppendixTest, ShortMeanIntervalsHideTheOverAndUnderNames) {
  std::string text = section("MW", {{-1, {{"UrmsOver", 4}, {"UrmsUnder", 4}}}});
  writeFile(file("format2k.dat"), text);
  ReconstructSettings *mw = reconstruct_settings_of(kCollectionMW);
  char out[1000] = {};
  for (double interval : {0.01, 0.2}) {
    mw->record_interval = interval;
    ASSERT_EQ(retrieve_appendix(mw, out, -1000), static_cast<int>(text.size()) + 2);
    std::string copy(out + 2, text.size());
    // The carriage return in the search texts tells the 8-character name from the 9-character one.
    // Both must be hidden at 0.01 s and neither at 0.2 s.
    EXPECT_EQ(copy.find("UrmsXXXX\r") != std::string::npos && copy.find("UrmsXXXXX\r") != std::string::npos,
              interval < 0.19);
  }
}

TEST_F(AppendixTest, AnExactSizeCopiesSilentlyAndAnyOtherIsWarned) {
  ReconstructSettings *tvs = reconstruct_settings_of(kCollectionTVS);
  int l = retrieve_appendix(tvs, nullptr, 0);
  EXPECT_EQ(l, 0);  // nothing measured without a destination
  static char out[40000];
  // A negative size gives the room in the destination and returns the length; a positive one is
  // the exact size expected and returns 1 or 0.
  int n = retrieve_appendix(tvs, out, -40000);
  ASSERT_GT(n, 2);
  const struct {
    // One byte too many still copies but warns; one byte too few copies nothing that counts as
    // success and warns as well.
    int size, result;
    bool warned;
  } cases[] = {{n, 1, false}, {n + 1, 1, true}, {n - 1, 0, true}};
  for (const auto &c : cases) {
    cvi_test_clear_popups();
    EXPECT_EQ(retrieve_appendix(tvs, out, c.size), c.result);
    EXPECT_EQ(warnings().size(), c.warned ? 1u : 0u);
  }
}

// Leading zeros don't make the number octal: "0042x" is 42, not 34, and reading stops at the x. A
// text that starts with no digit gives 0 and leaves the earlier value in place.
TEST(DownloadStrings, DwordsAreLeadingDigits) {
  std::uint32_t v = 7;
  EXPECT_EQ(string_to_dword("0042x", &v), 1);
  EXPECT_EQ(v, 42u);
  EXPECT_EQ(string_to_dword("x42", &v), 0);
  EXPECT_EQ(v, 42u);
}

TEST_F(AppendixTest, IntervalsFollowTheActiveMeasurement) {
  ActiveDefName.known = 1;
  ReconstructSettings *tl = reconstruct_settings_of(kCollectionTL);
  const struct {
    float interval;
    double expected;
  } tlCases[] = {{600, 600}, {605, 600}, {0.5f, 0.5}};
  // 605 s comes out as 600 s, while 0.5 s passes unchanged and is exact as a float, so comparing
  // it as a double holds.
  for (const auto &c : tlCases) {
    ActiveDefName.freeInterval = c.interval;
    update_tl_settings();
    EXPECT_DOUBLE_EQ(tl->record_interval, c.expected);
  }
  ReconstructSettings *tn = reconstruct_settings_of(kCollectionTN);
  ActiveDefName.samplingFrequency = 500000;
  update_tn_settings();
  // The interval is the reciprocal of the sampling frequency, 1 / 500000 s.
  EXPECT_DOUBLE_EQ(tn->record_interval, 2e-6);
  // A frequency of 0 has no reciprocal, so the interval set before must stay.
  ActiveDefName.samplingFrequency = 0;
  update_tn_settings();
  EXPECT_DOUBLE_EQ(tn->record_interval, 2e-6);
}

TEST_F(AppendixTest, TheTransferEstimateCountsOnlyForAConnectedSecondGeneration) {
  reconstruct_settings_of(kCollectionEN)->group_header_length = 100;
  writeStations(stationSections(1));
  ASSERT_EQ(InitStations(), 0);
  // No recorder is connected yet, so the size comes back unchanged.
  EXPECT_EQ(cv2_memadjust(10000, kCollectionEN), 10000);
  ASSERT_EQ(SetStationAttr(0, 0, 6, 0), 0);
  SetDirectDevice(4, "127.0.0.1", "SN1", "127.0.0.1", 1, "1.0");
  ASSERT_EQ(get_verbindflag(4), 1);
  // 9896 body bytes × 1.45 = 14349.2, plus header and footer.
  EXPECT_EQ(cv2_memadjust(10000, kCollectionEN), 14453);
  EXPECT_EQ(cv2_memadjust(10000, 10), 10000);
}

TEST_F(AppendixTest, TheTestReplyHoldsOneRecordPerValueAndSampleBelowTheProgramFolder) {
  // The first row has two values and is downloaded; the second is fixed and must leave no record
  // in the file.
  static const EntityTableRow rows[] = {{1, 2, 6, 0, ENT_STATUS}, {2, 1, 0, 64, ENT_FIXED}};
  ReconstructSettings s = *reconstruct_settings_of(kCollectionMW);
  s.entity_table = rows;
  s.entity_count = 2;
  s.record_interval = 0.5;
  GroupWindowRecord window{};
  // A begin of 0.7 s past the second makes the half-second step of record 1 carry into the
  // seconds.
  window.listed_seconds = 1000;
  window.listed_nanoseconds = 700000000;
  create_cv2_reply(&window, &s, 3);
  std::string data = readAll(file("tcpip/TestRep/get_capability_record_data_reply.xml"));
  size_t head = data.find("</command_set_result>");
  ASSERT_NE(head, std::string::npos);
  std::string records = data.substr(head + std::strlen("</command_set_result>"));
  // Three records of two values each and the closing zero record make seven.
  ASSERT_EQ(records.size(), 7u * 24u);
  EXPECT_EQ(records.substr(6 * 24), std::string(24, '\0'));
  // Reads the four bytes at offset at of binary record r; records 2 and 3 are the two values of
  // time step 1.
  auto u32 = [&](int r, int at) {
    std::uint32_t v;
    std::memcpy(&v, records.data() + r * 24 + at, 4);
    return v;
  };
  // Record 1 (t = 0.5 s): 1000.7 + 0.5 = 1001.2 s; its second value is 1 ns on.
  EXPECT_EQ(u32(2, 0), 1u);
  EXPECT_EQ(u32(2, 12), 1001u);
  EXPECT_EQ(u32(2, 16), 200000000u);
  EXPECT_EQ(u32(3, 16), 200000001u);
}

}  // namespace
