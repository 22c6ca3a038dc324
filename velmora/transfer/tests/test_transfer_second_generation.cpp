// The transfer from a second-generation recorder, played by the link tests'
// fake recorder behind the in-process file emulation: the definition chosen
// by GETDEFNAME, the MW index built from the recorder's record list, the
// expected amount in the recorder's download volume, the copy of the rebuilt
// data file against the independent builder, and the clean-up on closing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cvi_graph.h"
#include "cvi_testdriver.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "download/index_files.h"
#include "download/tests/download_fixture.h"
#include "evaluation/file_type_chooser.h"
#include "link/base64_codec.h"
#include "link/netbios_client.h"
#include "program_services.h"
#include "shell/cfg.h"
#include "shell/custom_numbers.h"
#include "shell/panel_collection.h"
#include "shell/velmora_main.h"
#include "stations/link_mode.h"
#include "stations/station_list.h"
#include "transfer/transf.h"

namespace {

// The canned groups of the data file builder: records per group, 3 s apart
// from 2026-01-04 00:00:00 UTC, group numbers from 500.
const unsigned kBase = 1767484800, kStep = 3, kFirstGroup = 500;
const int kRecords[] = {2, 3, 4};
// MW's group frame (header with the group number, footer) and record.
const int kGroupHeader = 1116, kGroupFooter = 4, kRecordLength = 426;

unsigned group_begin(int g) {
  unsigned t = kBase;
  for (int i = 0; i < g; i++) t += kStep * static_cast<unsigned>(kRecords[i]);
  return t;
}
unsigned group_end(int g) { return group_begin(g) + kStep * static_cast<unsigned>(kRecords[g] - 1); }
int group_length(int g) { return kGroupHeader + kRecords[g] * kRecordLength + kGroupFooter; }

// What one group costs to download by the recorder's MW factor.
long long download_volume(int g) {
  int frame = kGroupHeader + kGroupFooter;
  return static_cast<long long>(std::trunc((group_length(g) - frame) * 1.55)) + frame;
}

std::string reply_of(const std::string &type, const std::string &inner) {
  return "<?xml version=\"1.0\"?>\n<command_set_result><command type=\"" + type + "\"><result>" + inner +
         "</result></command></command_set_result>";
}

std::string record_list(const char *collection, int groups) {
  std::string records;
  for (int g = 0; g < groups; g++)
    records += "          <record id='" + std::to_string(g) + "'>\n            <reserved>" +
               std::to_string(kFirstGroup + g) + "</reserved>\n            <size>" + std::to_string(kRecords[g]) +
               "</size>\n            <time>\n              <begin>\n                <seconds>" +
               std::to_string(group_begin(g)) + "</seconds>\n                <nanoseconds>0</nanoseconds>\n" +
               "              </begin>\n              <end>\n                <seconds>" + std::to_string(group_end(g)) +
               "</seconds>\n                <nanoseconds>0</nanoseconds>\n              </end>\n            </time>\n" +
               "          </record>\n";
  return "<?xml version='1.0'?>\n<command_set_result>\n  <command type='get_capability_record_list'>\n    <result>\n"
         "      <success/>\n      <measurement>\n        <name>abc</name>\n        <version>1</version>\n"
         "      </measurement>\n      <collection id='0'>\n        <name>" +
         std::string(collection) + "</name>\n        <entity id='0' number='1'>\n" + records +
         "        </entity>\n      </collection>\n    </result>\n  </command>\n</command_set_result>\n";
}

std::string date_time(int hours) {
  return "<date><year>2026</year><month>1</month><day>4</day></date><time><hours>" + std::to_string(hours) +
         "</hours><minutes>0</minutes><seconds>0</seconds></time>";
}

class TransferSecondGenerationTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    // The definition registry as the program has it, and its template.
    Velmora_RegisterServices();
    installBuiltMessages();
    writeFile(file("start.ini"), "[INSTALL]\nFirstRunAfterInstall=0\n");
    DefData_ResetForTests();
    DefFile_ResetForTests();
    Create_new_Registr_def_object();
    std::string templateText = readFile(std::string(DEFINITION_TEST_DIR) + "/data/template.def");
    writeFile(file("ini.def"), templateText + "MeasureVersion\r\n0\r\n");
    std::snprintf(referencename, sizeof referencename, "%s", file("ini.def").c_str());
    // MW recorded at 3 s (19200 samples at 6400 Hz), as the canned groups are.
    definition_ = std::regex_replace(templateText, std::regex("MeanInterval\r\n600\r\n"), "MeanInterval\r\n19200\r\n") +
                  "MeasureVersion\r\n1\r\n";
    ASSERT_NE(definition_.find("MeanInterval\r\n19200"), std::string::npos);

    ActiveDefName = ActiveMeasurement{};
    loadMainWindow();
    if (!PanelCollection_Exists()) PanelCollection_Create();
    Transfer_RegisterCallbacks();
    writeFile(file("Test.cfg"), "NrOfFiletypes\n2\nFiletype1\nEN ENI K31CX2\nFiletype2\nMW MWI K31CX2\n");
    ASSERT_EQ(FileTypenInitialisieren("Test.cfg"), 0);
    mkdir(file("dst").c_str(), 0755);

    // The canned MW groups: the recorder's replies and the expected file.
    std::string rows;
    for (int e = 0; e < entities_MW_count; e++) {
      const DefEntity &r = entities_MW[e];
      rows += std::to_string(r.entity_id) + ' ' + std::to_string(r.value_count) + ' ' + std::to_string(r.type_code) +
              ' ' + std::to_string(r.fixed_value) + ' ' + std::to_string(r.flags) + '\n';
    }
    writeFile(file("entities.txt"), rows);
    mkdir(file("canned").c_str(), 0755);
    run_python("../../download/tests/mw_data_file.py",
               shell_quote(file("entities.txt")) + " " + shell_quote(pq_joined_path(VELMORA_CONFIG_DIR, "/format2k.dat")) + " " +
                   shell_quote(file("canned")));
    for (int g = 0; g < 3; g++) replies_.push_back(readFile(file("canned/reply_" + std::to_string(g) + ".bin")));
    recorder_->respond([this](const std::string &request) { return answer_to(request); });

    // The station: a connected second-generation recorder whose mailbox and
    // files the program's own emulation answers.
    g_Interface_tcp = 1;
    char probe[] = "127.0.0.1";
    init_netbios_communication(probe, 2);
    setkomm(3);
    connectAs(4, "\\\\127.0.0.1\\komm");
  }
  void TearDown() override {
    if (int panel = PanelCollection_ExistPanel("TRANSFER")) Transfer_Pan_Close(panel, 9, EVENT_COMMIT, nullptr, 0, 0);
    FileTypenDeInitialisieren();
    g_Interface_tcp = 0;
    setkomm(0);
    DefData_ResetForTests();
    DefFile_ResetForTests();
    referencename[0] = '\0';
    ActiveDefName = ActiveMeasurement{};
    DownloadTest::TearDown();
  }

  // The recorder: one measurement "abc" with three MW groups and no EN group.
  std::string answer_to(const std::string &request) {
    static const std::regex type("command type=['\"]([a-z_]+)['\"]");
    std::smatch m;
    if (!std::regex_search(request, m, type)) return reply_of("unknown", "<failure>no command</failure>");
    const std::string kind = m[1];
    if (kind == "get_measurement_list")
      return reply_of(kind, "<success/><measurement id='0'><name>abc</name><versions>1</versions></measurement>");
    if (kind == "get_measurement") {
      char *encoded = nullptr;
      int n = 0;
      base64_encode(definition_.data(), static_cast<int>(definition_.size()), &encoded, &n);
      std::string data = "\n<![CDATA[\n<x/>\n<original_def_file>\n" + std::string(encoded, static_cast<size_t>(n)) +
                         "\n</original_def_file>\n\n]]>\n";
      std::free(encoded);
      return reply_of(kind, "<success/><measurement><data>" + data + "</data></measurement>");
    }
    if (kind == "get_capability_record_list")
      return request.find("<name>MW</name>") != std::string::npos ? record_list("MW", 3) : record_list("EN", 0);
    if (kind == "get_device_info")
      return reply_of(kind, "<success/><firmware><version>2.1</version><date><year>2026</year><month>1</month>"
                            "<day>1</day></date></firmware>");
    if (kind == "get_time")
      return reply_of(kind, "<success/><local>" + date_time(1) + "</local><utc>" + date_time(0) + "<seconds>" +
                                std::to_string(kBase) + "</seconds></utc>");
    if (kind == "get_capability_record_data") {
      // The group whose samples the window asks for: the first that begins
      // after the window's begin.
      static const std::regex begin("<begin>\\s*<seconds>(\\d+)</seconds>");
      std::smatch b;
      if (std::regex_search(request, b, begin)) {
        unsigned from = static_cast<unsigned>(std::stoul(b[1]));
        for (int g = 0; g < 3; g++)
          if (group_begin(g) > from) return replies_[static_cast<size_t>(g)];
      }
    }
    return reply_of(kind, "<failure>not in this test</failure>");
  }

  int panel() { return PanelCollection_ExistPanel("TRANSFER"); }
  std::string first_line(int control) {
    char text[256] = "";
    GetCtrlVal(panel(), control, text);
    std::string all = text;
    return all.substr(0, all.find('\n'));
  }
  void setSpan(double from, double to) {
    SetGraphCursor(panel(), kTransferGraph, 1, from, 1.0);
    SetGraphCursor(panel(), kTransferGraph, 2, to, 1.0);
    TransferPosCursor(panel(), kTransferGraph, EVENT_VAL_CHANGED, nullptr, 0, 0);
  }
  static std::string amount_text(long long bytes) {
    char text[64];
    byte_in_Mkbyte(static_cast<unsigned>(bytes), text);
    return text;
  }
  std::string temporary(const char *extension) {
    char path[512];
    get_index_file_name(path, sizeof path, "abc", extension);
    return path;
  }

  std::string definition_;
  std::vector<std::string> replies_;
};

TEST_F(TransferSecondGenerationTest, TheRebuiltMwFilesAreCopiedAndTheRecorderCleansUp) {
  ASSERT_EQ(Transfer_Proc(1, file("dst").c_str(), ""), 0) << (cvi_test_popups().empty() ? "" : cvi_test_popups()[0].message);
  int p = panel();
  ASSERT_GT(p, 0);
  EXPECT_STREQ(Transfer_State().srcdefname, "\\\\127.0.0.1\\komm\\abc.def");
  // GETDEFNAME's answer carries no availability flags: nothing is dimmed.
  FileTypeChoose *chooser = FileTypeChooser_Current();
  for (int row = 0; row < chooser->fileTypeCount; row++) {
    int dimmed = -1;
    GetCtrlAttribute(p, chooser->rowButtons[row], ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 0) << row;
  }
  // The source index of MW from the list; EN has no group.
  const IndexDatKind *mw = Transfer_State().source->kind[6];
  ASSERT_NE(mw, nullptr);
  ASSERT_EQ(mw->entries[0].group, 500);
  ASSERT_EQ(mw->entries[2].group, 502);
  EXPECT_EQ(mw->entries[3].group, -1);
  EXPECT_FALSE(IndexDat_HasGroups(Transfer_State().source, 0));

  // The expected amount is the recorder's download volume of the groups in
  // the span, not the rebuilt bytes.
  setSpan(mw->entries[0].begin, mw->entries[1].end - 1.0);
  long long two = download_volume(0) + download_volume(1);
  EXPECT_EQ(first_line(kTransferExpected), amount_text(two));
  EXPECT_EQ(Transfer_State().expected, two / 100);
  ASSERT_EQ(cvi_input_set_and_commit(p, chooser->rowButtons[1], 0), 0);
  cvi_test_run_until_idle();
  EXPECT_EQ(first_line(kTransferExpected), "0") << "a kind switched off never counts";
  ASSERT_EQ(cvi_input_set_and_commit(p, chooser->rowButtons[1], 1), 0);
  cvi_test_run_until_idle();
  setSpan(mw->entries[0].begin, mw->entries[0].begin + 0.5);
  EXPECT_EQ(first_line(kTransferExpected), "0") << "a span under 1 s";

  // The whole span copied: the rebuilt data file as the builder makes it
  // from the recorder's replies, its index after the header as the record
  // list gives it.
  int mode = 0;
  double lo = 0, hi = 0;
  GetAxisScalingMode(p, kTransferGraph, VAL_XAXIS, &mode, &lo, &hi);
  setSpan(lo, hi);
  EXPECT_EQ(first_line(kTransferExpected), amount_text(download_volume(0) + download_volume(1) + download_volume(2)));
  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  for (const auto &shown : cvi_test_popups()) ADD_FAILURE() << shown.title << ": " << shown.message;
  const std::string data = readFile(file("dst/abc.MW")), index = readFile(file("dst/abc.MWI"));
  const std::string expected = readFile(file("canned/expected.bin"));
  // The data file's header is the index file's after its first word, the
  // first group's offset; the builder's header stands in for that only.
  ASSERT_EQ(data.size(), expected.size());
  ASSERT_GE(index.size(), 55u);
  EXPECT_EQ(data.substr(0, 4), expected.substr(0, 4));
  EXPECT_EQ(data.substr(4, 51), index.substr(4, 51));
  EXPECT_TRUE(data.substr(55) == expected.substr(55)) << "the copied data file differs from the builder's";
  writeFile(file("list.xml"), record_list("MW", 3));
  run_python("../../../tests/integration/record_list_index.py",
             shell_quote(file("list.xml")) + " " + shell_quote(pq_joined_path(VELMORA_CONFIG_DIR, "/format2k.dat")) + " MW " +
                 std::to_string(kGroupHeader) + " " + std::to_string(kRecordLength) + " 3 > " +
                 shell_quote(file("own_index.bin")));
  EXPECT_TRUE(index.substr(55) == readFile(file("own_index.bin")));
  EXPECT_FALSE(std::filesystem::exists(file("dst/abc.EN")));
  EXPECT_FALSE(std::filesystem::exists(file("dst/abc.ENI")));
  EXPECT_NE(readFile(file("dst/abc.def")).find("MeasureVersion"), std::string::npos);
  EXPECT_EQ(first_line(kTransferExpected), "0") << "nothing is missing any more";

  // A second copy leaves both files as they are.
  ASSERT_EQ(cvi_input_commit(p, kTransferCopy), 0);
  cvi_test_run_until_idle();
  EXPECT_TRUE(readFile(file("dst/abc.MW")) == data);
  EXPECT_TRUE(readFile(file("dst/abc.MWI")) == index);

  // Closing asks the recorder's emulation to drop its temporary files.
  const ReconstructSettings *settings = reconstruct_settings_of(kCollectionMW);
  EXPECT_TRUE(std::filesystem::exists(temporary(settings->index_ext)));
  EXPECT_TRUE(std::filesystem::exists(temporary(settings->window_ext)));
  Transfer_Pan_Close(p, 9, EVENT_COMMIT, nullptr, 0, 0);
  EXPECT_EQ(panel(), 0);
  EXPECT_FALSE(std::filesystem::exists(temporary(settings->index_ext)));
  EXPECT_FALSE(std::filesystem::exists(temporary(settings->window_ext)));
}

}  // namespace
