// The active measurement, the emulated definition files and the composite
// initialisation commands against the scripted fake recorder.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>


#include "commands/cv1_active_measurement.h"
#include "commands/cv1_bindings.h"
#include "commands/cv1_frame.h"
#include "link/base64_codec.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "link/online_frequency.h"
#include "link/tests/cv2_fixture.h"

namespace {

// Drives the measurement commands through the legacy dispatcher while a fake recorder plays the
// other side. A test scripts the recorder's replies, sends a command line, then checks the answer
// in the global reply, the state in ActiveDefName, the documents the recorder received and the
// files left in the working directory. Replies have to be scripted in the order in which the
// command makes its connections, and sent(i) uses that same numbering. The dispatcher,
// ActiveDefName and the bound functions are process-wide, so the fixture resets them around every
// test.
std::vector<std::string> g_deleted;

// Stands in for the definition translator. It returns the size with the terminating zero, 14 here,
// or 0 when the buffer is too small.
int translate(char *buffer, int size) {
  const char xml[] = "<translated/>";
  if (static_cast<int>(sizeof xml) > size) return 0;
  std::strcpy(buffer, xml);
  return static_cast<int>(sizeof xml);
}

// Each test gets a bound dispatcher, a recorder on the local host and no measurement chosen. The
// expect helpers queue replies, run sends a line, and sent reads back what arrived.
class ActiveTest : public Cv2Test {
 protected:
  void SetUp() override {
    Cv2Test::SetUp();
    ASSERT_EQ(Cv1Commands_Bind(), 0);
    std::strcpy(emul_tab[1].host, "127.0.0.1");
    ActiveDefName = ActiveMeasurement{};
    DefinitionBlock_BindTranslator(translate);
    g_deleted.clear();
    // Deletions are only recorded as "collection:name", so a test can check both their order and
    // their names.
    Cv1AlClean_SetDeleter([](const char *collection, const char *name) {
      g_deleted.push_back(std::string(collection) + ":" + name);
    });
  }
  // The bindings go back to null before the base fixture is taken down, so that none of them
  // reaches into a later test.
  void TearDown() override {
    Cv1AlClean_SetDeleter(nullptr);
    DefinitionBlock_BindTranslator(nullptr);
    Link_SetOnlineNominalFrequencyGetter(nullptr);
    ActiveDefName = ActiveMeasurement{};
    emul_tab[1].host[0] = '\0';
    Cv2Test::TearDown();
  }
  // The dispatcher takes a writable buffer and a count by address, so it works on a copy of the
  // line. The return value is its code; the text answer is in reply.
  int run(const std::string &line) {
    std::string text = line;
    int count = static_cast<int>(text.size());
    return process_second_level_protocol(&text[0], &count);
  }
  void expectReply(const std::string &type, const std::string &inner) {
    recorder_->script(answer({"<?xml version=\"1.0\"?><command_set_result><command type=\"" + type + "\"><result>" +
                              inner + "</result></command></command_set_result>"}));
  }
  void expectList(const std::string &inner) { expectReply("get_measurement_list", "<success/>" + inner); }
  // Wraps the file the way the recorder delivers it: base64 inside original_def_file within a
  // CDATA section. The encoder allocates the text, which is freed here once copied. A failing
  // ASSERT leaves only this helper, not the calling test.
  void expectDefinition(const std::string &file) {
    char *encoded = nullptr;
    int n = 0;
    ASSERT_TRUE(base64_encode(file.data(), static_cast<int>(file.size()), &encoded, &n));
    std::string data = "\n<![CDATA[\n<x/>\n<original_def_file>\n" + std::string(encoded, static_cast<size_t>(n)) +
                       "\n</original_def_file>\n\n]]>\n";
    std::free(encoded);
    expectReply("get_measurement", "<success/><measurement><data>" + data + "</data></measurement>");
  }
  void expectRights(const std::vector<std::string> &names) {
    std::string inner = "<success/>";
    for (size_t i = 0; i < names.size(); i++)
      inner += "<right id='" + std::to_string(i) + "'><name>" + names[i] + "</name></right>";
    expectReply("get_rights", inner);
  }
  // Waits until connection i has arrived. If it never does, the expectation fails and an empty
  // string is returned instead of indexing past the end.
  std::string sent(int i) {
    EXPECT_TRUE(recorder_->waitForConnections(i + 1));
    auto c = recorder_->connections();
    return i < static_cast<int>(c.size()) ? c[static_cast<size_t>(i)].request : std::string();
  }
  // Binary mode keeps line ends and the byte above ASCII as written. A missing file reads as an
  // empty string.
  static std::string slurp(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }
  static const std::string kDefinition;
};

// Carries one key each for the free interval, the sampling frequency and the transient count, plus
// a byte above ASCII that shows whether the content passes through unchanged. Its 74 bytes are the
// size GETDEFNAME reports.
const std::string ActiveTest::kDefinition = "[Messung]\r\nTLinterval 600\r\nAbtastfreq 10240.5\r\nNrofTrans 7\r\nName=M\xE4ssung\r\n";

// The running measurement wins although a stored one is listed first, and its name is lower-cased
// for the file names and the request.
TEST_F(ActiveTest, GetDefNameChoosesTheRunningMeasurementAndWritesItsDefinition) {
  expectList("<measurement id='0'><name>stored</name><versions>4 5</versions></measurement>"
             "<active><measurement><name>Running</name><version>2</version></measurement></active>");
  expectDefinition(kDefinition);
  EXPECT_EQ(run("GETDEFNAME"), 0);
  EXPECT_EQ(std::string(reply), "OK running.def\r\n" + std::to_string(kDefinition.size()));
  // The size includes the terminating zero: "OK running.def", a line end and "74" make 18
  // characters, so 19.
  EXPECT_EQ(reply_size, static_cast<int>(std::strlen(reply)) + 1);
  EXPECT_EQ(ActiveDefName.active, 1);
  EXPECT_EQ(ActiveDefName.version, 2);
  // Connection 0 fetched the list; connection 1 asks for the definition.
  EXPECT_TRUE(has(sent(1), "<name>running</name>"));
  EXPECT_EQ(slurp("running.deg"), kDefinition);
  EXPECT_FLOAT_EQ(ActiveDefName.freeInterval, 600);
  EXPECT_FLOAT_EQ(ActiveDefName.samplingFrequency, 10240.5f);
  EXPECT_EQ(ActiveDefName.transientCount, 7u);
}

TEST_F(ActiveTest, TheIntervalsComeFromTheDefinitionsIntervalReaders) {
  // Set beforehand to a value the text does not contain, so that an unwanted reset by the reader
  // would show.
  ActiveDefName.harmonicsInterval = 7;
  const std::string text = "[Messung]\r\nMeanInterval\r\n1280\r\nRundInterval2k\r\n3\r\n";
  retrieve_measurement_values(text.c_str(), static_cast<int>(text.size()));
  EXPECT_FLOAT_EQ(ActiveDefName.meanInterval, 0.2f);       // 1280 / 6400 s
  EXPECT_FLOAT_EQ(ActiveDefName.signallingInterval, 3.0f);
  EXPECT_FLOAT_EQ(ActiveDefName.harmonicsInterval, 7.0f);  // no harmonics interval: kept
}

// From "4 5" the first version, 4, is taken. The 12-character name is cut to 8 for the short name
// and the files, while the full name is kept.
TEST_F(ActiveTest, OnlyStoredMeasurementsGiveTheFirstWithItsFirstVersionAndAShortName) {
  expectList("<measurement id='0'><name>longmeasname</name><versions>4 5</versions></measurement>"
             "<measurement id='1'><name>other</name><versions>1</versions></measurement>");
  expectDefinition(kDefinition);
  EXPECT_EQ(run("GETDEFNAME"), 0);
  EXPECT_EQ(ActiveDefName.active, 0);
  EXPECT_EQ(ActiveDefName.version, 4);
  EXPECT_STREQ(ActiveDefName.name, "longmeasname");
  EXPECT_STREQ(ActiveDefName.shortName, "longmeas");
  EXPECT_STREQ(ActiveDefName.emulatedFile, "longmeas.deg");
  // Finding the text at position 0 makes this a test of the beginning only; the size after the
  // line end is left open.
  EXPECT_EQ(std::string(reply).rfind("OK longmeas.def\r\n", 0), 0u);
}

// Each run gets its own replies just before it, and each gets one step further: the list fails,
// the list is empty, the definition cannot be fetched.
TEST_F(ActiveTest, GetDefNameFailures) {
  expectReply("get_measurement_list", "<failure>x</failure>");
  run("GETDEFNAME");
  EXPECT_STREQ(reply, "NOK Unable to read measurement list");
  expectList("");
  run("GETDEFNAME");
  EXPECT_STREQ(reply, "NOK No measurement found");
  expectList("<measurement id='0'><name>m</name><versions>1</versions></measurement>");
  expectReply("get_measurement", "<failure>gone</failure>");
  run("GETDEFNAME");
  EXPECT_STREQ(reply, "NOK Could not read settings");
  EXPECT_EQ(ActiveDefName.known, 1);  // the choice stays
}

TEST_F(ActiveTest, TheEmulatedDefinitionIsFetchedOnceWhenMissingAndGoesAtTheClose) {
  // With the choice filled in by hand no list is requested, so the single connection counted below
  // must be the definition fetch.
  ActiveDefName.known = 1;
  ActiveDefName.version = 3;
  std::strcpy(ActiveDefName.name, "meas");
  std::strcpy(ActiveDefName.shortName, "meas");
  std::strcpy(ActiveDefName.emulatedFile, "meas.deg");
  std::strcpy(ActiveDefName.defFile, "meas.def");
  expectDefinition(kDefinition);
  FILE *file = nullptr;
  ASSERT_EQ(cv1_open_emulated_def_file(&file, "rb"), 1);
  EXPECT_EQ(recorder_->connectionCount(), 1);
  EXPECT_TRUE(has(sent(0), "<version>3</version>"));
  EXPECT_EQ(cv1_close_emulated_def_file(&file), 0);
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(std::filesystem::exists("meas.deg"));
  FILE *ndf = nullptr;
  ASSERT_EQ(cv1_open_ndf_file("meas", &ndf, "wb"), 1);
  // Unlike the emulated definition, the ndf file has to outlive its close, because the
  // initialisation commands read it afterwards.
  cv1_close_ndf_file(&ndf);
  EXPECT_TRUE(std::filesystem::exists("meas.ndf"));
}

// The legacy rights the initialisations need: the answer of GETPWDRIGHTS
// as the recorder's rights give it.
const std::vector<std::string> kChangeRights = {"change_measurement"};
const std::vector<std::string> kInitRights = {"set_measurement"};
const std::vector<std::string> kAdminRights = {"wildcard"};

TEST_F(ActiveTest, InitNewNeedsInitOrSysadmin) {
  struct Case {
    std::vector<std::string> rights;
    bool proceeds;
  };
  const Case cases[] = {{kChangeRights, false}, {kInitRights, true}, {kAdminRights, true}};
  for (const auto &c : cases) {
    // A refused command leaves its second reply unused, so every case starts with a fresh
    // recorder. That one listens on its own port, which must be written to the settings before the
    // command runs.
    recorder_ = std::make_unique<FakeRecorder>();
    WriteAppIniFile_Integer("PROGRAM", "RecorderPort", recorder_->port());
    expectRights(c.rights);
    // The failing reset ends a permitted command right after the rights check. Its answer tells
    // the two outcomes apart without needing x.def to exist.
    expectReply("reset_database", "<failure>locked</failure>");
    run("INITNEW x.def 1 0");
    EXPECT_STREQ(reply, c.proceeds ? "NOK Database clean up failed" : "PWDERROR");
  }
}

// The connections are rights 0, reset 1, list 2, set 3 and start 4. Command and file name are
// given in mixed case on purpose: "Test.ndf" finds test.ndf.
TEST_F(ActiveTest, InitNewStoresStartsAndDeletesItsFileOnly) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // command reads it.
  std::ofstream("test.ndf", std::ios::binary) << kDefinition;
  std::filesystem::create_directory("sub");
  std::ofstream("sub/test.ndf") << "kept";
  expectRights(kInitRights);
  expectReply("reset_database", "<success/>");
  expectList("");
  expectReply("set_measurement", "<success/><measurement><name>test</name><version>1</version></measurement>");
  expectReply("start_measurement", "<success/>");
  run("initnew Test.ndf 1234\r\n");
  EXPECT_STREQ(reply, "OK");
  std::string reset = sent(1), startSet = sent(4);
  EXPECT_TRUE(has(reset, "<measurement></measurement>") && has(reset, "<data></data>") && !has(reset, "<security>"));
  EXPECT_TRUE(has(sent(3), "<name>test</name>"));
  EXPECT_TRUE(has(startSet, "<time_sync>no</time_sync>"));
  EXPECT_TRUE(has(startSet, "<version>1</version>"));
  EXPECT_FALSE(std::filesystem::exists("test.ndf"));
  // A file of the same name in a subdirectory must survive the deletion.
  EXPECT_TRUE(std::filesystem::exists("sub/test.ndf"));
}

TEST_F(ActiveTest, InitNewPassesTheTimeSynchronisationRefusalOnAndStillDeletes) {
  std::ofstream("new.def", std::ios::binary) << kDefinition;
  expectRights(kInitRights);
  expectReply("reset_database", "<success/>");
  expectList("");
  expectReply("set_measurement", "<success/><measurement><name>new</name><version>1</version></measurement>");
  // Failure id 44 of the start is what becomes the waiting answer. The definition was already
  // stored by then, so the local file goes all the same.
  expectReply("start_measurement", "<failure id='44'>not synchronised</failure>");
  run("INITNEW new.def 0 1");
  EXPECT_STREQ(reply, "NOK WAITING_FOR_TIME_SYNCHRONISATION");
  // The last parameter, 1, asks for time synchronisation; the test before leaves it out and gets
  // "no".
  EXPECT_TRUE(has(sent(4), "<time_sync>yes</time_sync>"));
  EXPECT_FALSE(std::filesystem::exists("new.def"));
}

// The right that suffices for INITNEW is refused here. The first two runs use connections 0 and 1,
// so the successful one has its rights at 2, the change at 3 and the start at 4.
TEST_F(ActiveTest, InitPartialNeedsChangeOrSysadminAndChangesTheActiveMeasurement) {
  expectRights(kInitRights);
  run("INITPARTIAL 0");
  EXPECT_STREQ(reply, "PWDERROR");
  expectRights(kChangeRights);
  run("INITPARTIAL 0");
  EXPECT_STREQ(reply, "NOK ndf not found.");  // nothing chosen yet
  ActiveDefName.known = 1;
  std::strcpy(ActiveDefName.name, "measurement1");
  std::strcpy(ActiveDefName.shortName, "measurem");
  std::strcpy(ActiveDefName.emulatedFile, "measurem.deg");
  std::ofstream("measurem.ndf", std::ios::binary) << kDefinition;
  expectRights(kChangeRights);
  expectReply("change_measurement", "<success/><measurement><name>measurement1</name><version>2</version></measurement>");
  expectReply("start_measurement", "<success/>");
  run("INITPARTIAL 0");
  EXPECT_STREQ(reply, "OK");
  std::string change = sent(3);
  EXPECT_TRUE(has(change, "<command type=\"change_measurement\">"));
  EXPECT_TRUE(has(change, "<name>measurement1</name>"));
  // The change names no version; the start then uses the 2 that the change reply returned.
  EXPECT_FALSE(has(change, "<version>"));
  EXPECT_TRUE(has(sent(4), "<version>2</version>"));
  EXPECT_FALSE(std::filesystem::exists("measurem.ndf"));
}

// The name is lower-cased but the option must match in upper case. Without it the command still
// returns 0 and deletes nothing, and the recorder is not contacted at all.
TEST_F(ActiveTest, AlCleanDeletesTheTenCollectionsOnlyWithItsOption) {
  EXPECT_EQ(run("ALCLEAN Meas.def INDEX_TEMP_FILES"), 0);
  EXPECT_STREQ(reply, "OK");
  const std::vector<std::string> expected = {"CUT:meas", "EN:meas", "MW:meas", "RND:meas", "TD:meas",
                                             "TL:meas",  "TRG:meas", "TN:meas", "TSH:meas", "TVS:meas"};
  EXPECT_EQ(g_deleted, expected);
  g_deleted.clear();
  EXPECT_EQ(run("ALCLEAN Meas.def index_temp_files"), 0);
  EXPECT_EQ(run("ALCLEAN Meas.def"), 0);
  EXPECT_TRUE(g_deleted.empty());
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

}  // namespace

namespace {

// A first-level request through the dispatcher; the answer text.
std::string request(const std::string &text, std::string *data = nullptr) {
  // The answer overwrites the request in the same buffer, so it is sized for the largest exchange,
  // not for the request.
  std::vector<char> buffer(kLegacyExchangeSize, '\0');
  std::memcpy(buffer.data(), text.data(), text.size());
  int count = static_cast<int>(text.size());
  process_first_level_protocol(buffer.data(), &count);
  // count now holds the answer's length. Data may contain zero bytes, so it is copied by count,
  // whereas the returned text stops at the first zero.
  if (data) *data = std::string(buffer.data(), static_cast<size_t>(count));
  return std::string(buffer.data(), std::strlen(buffer.data()));
}

TEST_F(ActiveTest, DefinitionFileKindsReadTheLocalCopyAndWriteTheNewDefinition) {
  ActiveDefName.known = 1;
  std::strcpy(ActiveDefName.name, "meas");
  std::strcpy(ActiveDefName.shortName, "meas");
  std::strcpy(ActiveDefName.emulatedFile, "meas.deg");
  std::strcpy(ActiveDefName.defFile, "meas.def");
  std::ofstream("meas.deg", std::ios::binary) << kDefinition;
  // Only the file name of the path is matched, and without regard to case. The handle, 4, follows
  // the O of the answer.
  EXPECT_EQ(request("fopen \\\\h\\komm\\MEAS.DEF rb\r\n"), "O4");
  std::string data;
  request("FREAD " + std::to_string(kDefinition.size()) + " 4\r\n", &data);
  EXPECT_EQ(data, "O" + kDefinition);
  EXPECT_EQ(request("FCLOSE 4\r\n"), "O0");
  EXPECT_FALSE(std::filesystem::exists("meas.deg"));

  EXPECT_EQ(request("fopen \\\\h\\komm\\meas.ndf wb\r\n"), "O5");
  std::string write = "FWRITE 5 5 50\r\n";
  // The line names five bytes for handle 5, starting at byte 50, so the header is padded with
  // zeros up to there before the data.
  write.resize(50, '\0');
  write += "[new]";
  request(write, &data);
  // The number of bytes written comes back as a binary byte after the O, hence the comparison with
  // an explicit length.
  EXPECT_EQ(data.substr(0, 2), std::string("O\x05", 2));
  EXPECT_EQ(request("FCLOSE 5\r\n"), "O0");
  EXPECT_EQ(slurp("meas.ndf"), "[new]");
  // No connection was made: the existing local copy was read and the new definition stayed local.
  EXPECT_EQ(recorder_->connectionCount(), 0);
}

}  // namespace
