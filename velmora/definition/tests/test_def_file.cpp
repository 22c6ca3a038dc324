// Definition files through a fixture template, compared with expected files
// written by hand; the limits, the refusals that change nothing, the
// appendix, the registry of files read and the remote file layer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "cvi_testdriver.h"
#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "definition_fixture.h"
#include "link/remote_files.h"
#include "shell/vlm695.h"

namespace {

// The number of value lines sets how many values the key has after normalising, and the value is
// the default for those a file does not give.
std::string template_with(const std::string &key, int values, const std::string &value) {
  std::string t = "description\r\n\"T\"\r\n" + key + "\r\n";
  for (int i = 0; i < values; i++) t += value + "\r\n";
  return t;
}

}  // namespace

TEST_F(DefinitionTest, FilesComeBackThroughTheTemplate) {
  // Each name stands for a pair in tests/data: the input <name>.def and the hand-written
  // <name>.expected.
  const char *cases[] = {"subset_order", "value_counts", "value_on_key_line", "lf_only",
                         "multiline",    "sensor_type4", "sensor_type1"};
  for (const char *name : cases) {
    writeFile(file("in.def"), data(std::string(name) + ".def"));
    ASSERT_EQ(read_def(file("in.def").c_str(), 0, 0, 0), 0) << name;
    EXPECT_GT(write_def(file("out.def").c_str(), 0, 0), 0) << name;
    EXPECT_TRUE(same_files(file("out.def"), std::string(DEFINITION_TEST_DIR) + "/data/" + name + ".expected"))
        << name << ":\n" << readFile(file("out.def"));
  }
  // The sensor range is normalised in memory too.
  char value[100];
  // Reads what the last case, sensor_type1, left in buffer 0; a case added after it would change
  // what is checked here.
  ASSERT_EQ(get_string("CHSensortype3", 1, value, sizeof value), 0);
  EXPECT_STREQ(value, "UL3 --- 2.500000");
}

TEST_F(DefinitionTest, LeadingPointIsWrittenButNotRead) {
  writeFile(file("in.def"), "MeanInterval\r\n900\r\n");
  ASSERT_EQ(read_def(file("in.def").c_str(), 0, 0, 0), 0);
  // PutDefData stores the text as given, so .5 reaches the file. Reading it back gives neither 0
  // nor the earlier 900, which shows that the line was not taken as a value.
  ASSERT_EQ(PutDefData("MeanInterval", 1, ".5\n"), 0);
  ASSERT_GT(write_def(file("out.def").c_str(), 0, 0), 0);
  EXPECT_NE(readFile(file("out.def")).find("MeanInterval\r\n.5\r\n"), std::string::npos);
  ASSERT_EQ(read_def(file("out.def").c_str(), 0, 0, 0), 0);
  int mean = 0;
  EXPECT_EQ(get_int("MeanInterval", 1, &mean), 0);
  EXPECT_EQ(mean, 600);  // the template's default
}

TEST_F(DefinitionTest, AppendixIsKeptWhole) {
  // Two lengths lie on either side of a step from 19699 to 19700 bytes; the third is twice the
  // registry's 100000-byte buffer, so the appendix cannot depend on fitting there.
  for (size_t length : {size_t{19699}, size_t{19700}, size_t{200000}}) {
    std::string appendix = "[Appendix]\r\n";
    while (appendix.size() < length) appendix += "row " + std::to_string(appendix.size()) + "\r\n";
    // The cut may fall inside a row, so the appendix need not end with a line end and must still
    // come back byte for byte.
    appendix.resize(length);
    writeFile(file("in.def"), "MeanInterval\r\n700\r\n" + appendix);
    ASSERT_EQ(read_def(file("in.def").c_str(), 0, 0, 0), 0) << length;
    ASSERT_GT(write_def(file("out.def").c_str(), 0, 1), 0);
    std::string written = readFile(file("out.def"));
    ASSERT_GE(written.size(), length);
    // With 1 as its last argument write_def puts the appendix at the end of the file, so the last
    // length bytes must equal it.
    EXPECT_EQ(written.substr(written.size() - length), appendix) << length;
    EXPECT_NE(written.find("MeanInterval\r\n700\r\n"), std::string::npos);
  }
}

TEST_F(DefinitionTest, LargeDefinitionsAreReadWholeOrRefusedUntouched) {
  // 3000 values of 15 bytes: a written form of 45000 bytes, read whole.
  useTemplateText(template_with("Big", 3000, "1234567890.12"));
  std::string big = "Big\r\n";
  for (int i = 0; i < 3000; i++) big += std::to_string(1000000 + i) + "\r\n";
  writeFile(file("big.def"), big);
  ASSERT_EQ(read_def(file("big.def").c_str(), 0, 0, 0), 0);
  // Filled with -1 so that a value left unread cannot pass for a stored one.
  std::vector<int> values(3000, -1);
  EXPECT_EQ(get_int("Big", 3000, values.data()), 0);
  EXPECT_EQ(values[2999], 1002999);

  // 600 keys, of which the template knows 20.
  std::string tpl, many;
  // 600 keys are more than the 499 the table holds, yet the read succeeds because the limit
  // applies after the template has dropped unknown keys. Multiples of 30 are kept, so Key600 is
  // found and Key599 gives 2.
  for (int k = 1; k <= 600; k++) {
    if (k % 30 == 0) tpl += "Key" + std::to_string(k) + "\r\n0\r\n";
    many += "Key" + std::to_string(k) + "\r\n" + std::to_string(k) + "\r\n";
  }
  useTemplateText(tpl);
  writeFile(file("many.def"), many);
  ASSERT_EQ(read_def(file("many.def").c_str(), 0, 0, 0), 0);
  int v = 0;
  EXPECT_EQ(get_int("Key600", 1, &v), 0);
  EXPECT_EQ(v, 600);
  EXPECT_EQ(get_int("Key599", 1, &v), 2);

  // A normalised text beyond 100000 bytes is refused, and nothing changes.
  std::string before = snapshot();
  // many.def has no Huge key, so all its values come from the template: 8000 lines of 13
  // characters and a newline make 112000 bytes, beyond the buffer.
  useTemplateText(template_with("Huge", 8000, "1234567890.12"));
  EXPECT_EQ(read_def(file("many.def").c_str(), 0, 0, 0), -1);
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(cvi_test_popups().size(), 1u);
  EXPECT_NE(cvi_test_popups()[0].message.find("100000"), std::string::npos);

  // A text value longer than 9999 characters is refused too.
  useTemplateText(template_with("Key30", 1, "0"));
  // One character more than the longest text value accepted.
  writeFile(file("long.def"), "description\r\n\"" + std::string(10000, 'x') + "\"\r\n");
  EXPECT_EQ(read_def(file("long.def").c_str(), 0, 0, 0), -1);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(DefinitionTest, FailedReadsChangeNothing) {
  writeFile(file("a.def"), "MeanInterval\r\n700\r\n[Appendix]\r\nkept\r\n");
  ASSERT_EQ(read_def(file("a.def").c_str(), 0, 0, 0), 0);
  // Both buffers and the appendix now hold something that a failed read could damage. The install
  // made buffer 1 current, so buffer 0 is chosen again before the snapshot.
  install(1, {{"DeviceType", {"4"}}});
  SetDefDataCurrentBuffer(0);
  std::string before = snapshot();

  writeFile(file("b.def"), std::string(120, '\n'));
  EXPECT_EQ(read_def(file("b.def").c_str(), 0, 100, 0), -1);
  EXPECT_EQ(snapshot(), before);

  writeFile(file("c.def"), "MeanInterval\r\n1\r\n");
  // Without its template a definition can be neither read nor written; both calls answer -2, apart
  // from the -1 for a bad input file.
  std::filesystem::remove(file("ini.def"));
  EXPECT_EQ(read_def(file("c.def").c_str(), 0, 0, 0), -2);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(write_def(file("out.def").c_str(), 0, 0), -2);
  // The template has to be back before the next cases, or they would fail with -2 for its absence
  // and not for the fault they are about.
  useTemplate("template.def");

  EXPECT_EQ(read_def(file("missing.def").c_str(), 0, 0, 0), -1);
  EXPECT_EQ(snapshot(), before);

  // A folder where the file was expected (a default definition without its name).
  std::filesystem::create_directory(file("folder.def"));
  // On Linux a folder can be opened for reading and only the read itself fails, so a successful
  // open proves nothing.
  EXPECT_EQ(read_def(file("folder.def").c_str(), 0, 0, 0), -1);
  EXPECT_EQ(snapshot(), before);

  // A file that delivers fewer bytes than its length says (sysfs files do).
  const char *shortFile = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat st;
  // The check runs only where the kernel offers this file with a stated length above 100 bytes;
  // elsewhere it is passed over.
  if (stat(shortFile, &st) == 0 && st.st_size > 100) {
    EXPECT_EQ(read_def(shortFile, 0, 0, 0), -1);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(DefinitionTest, RegistryKeepsTheFirstDescription) {
  writeFile(file("d.def"), "description\r\n\"first\"\r\n");
  ASSERT_EQ(read_def(file("d.def").c_str(), 0, 0, 0), 0);
  // The same path with new content: the buffer follows the second read, while the registered
  // description stays that of the first.
  writeFile(file("d.def"), "description\r\n\"second\"\r\n");
  ASSERT_EQ(read_def(file("d.def").c_str(), 0, 0, 0), 0);
  char value[64];
  get_string("description", 1, value, sizeof value);
  EXPECT_STREQ(value, "second");
  EXPECT_EQ(DefFile_RegisteredDescription(file("d.def").c_str()), "first");
}

TEST_F(DefinitionTest, MessystemFollowsTheOpenedDefinition) {
  writeFile(file("m.def"), "Messystem\r\n3\r\n");
  ASSERT_EQ(read_def(file("m.def").c_str(), 0, 0, 0), 0);
  EXPECT_EQ(messystemflag, 3);
  writeFile(file("n.def"), "Messystem\r\n4\r\n");
  ASSERT_EQ(read_def(file("n.def").c_str(), 0, 0, 1), 0);  // the default definition leaves it
  EXPECT_EQ(messystemflag, 3);
  // x is not a number, so the template's value is used. The flag stood at 3, so 0 shows that it
  // was set again and not merely left alone.
  writeFile(file("o.def"), "Messystem\r\nx\r\n");
  ASSERT_EQ(read_def(file("o.def").c_str(), 0, 0, 0), 0);
  EXPECT_EQ(messystemflag, 0);  // the template's 0
}

TEST_F(DefinitionTest, RemoteFilesThroughTheSharesFolders) {
  setkomm(0);
  std::filesystem::create_directories(file("share/data"));
  // Maps the host recorder to a local folder, so that \\recorder\data\x.def is found as
  // share/data/x.def.
  WriteAppIniFile("Shares", "recorder", file("share").c_str(), 0);
  std::string text = data("value_counts.def");
  writeFile(file("share/data/x.def"), text);
  writeFile(file("local.def"), text);
  ASSERT_EQ(read_def(file("local.def").c_str(), 0, 0, 0), 0);
  std::string local = DefData_Text(0);
  // Empties the buffers first, so that the equal text below can only come from the remote read.
  DefData_ResetForTests();
  ASSERT_EQ(read_def("\\\\recorder\\data\\x.def", 1, static_cast<long>(text.size()), 0), 0);
  EXPECT_EQ(std::string(DefData_Text(0)), local);
  // The stated length must match what arrives: one byte more than the file holds is refused.
  EXPECT_EQ(read_def("\\\\recorder\\data\\x.def", 1, static_cast<long>(text.size()) + 1, 0), -1);

  int plain = write_def(file("plain.def").c_str(), 0, 0);
  int remote = write_def("\\\\recorder\\data\\y.def", 1, 0);
  EXPECT_GT(plain, 0);
  EXPECT_EQ(remote, plain);
  EXPECT_TRUE(same_files(file("plain.def"), file("share/data/y.def")));
  // No share is set for the host nowhere, so the path leads to no folder and the write fails.
  EXPECT_EQ(write_def("\\\\nowhere\\data\\y.def", 1, 0), -1);
}

TEST_F(DefinitionTest, MemoryModeRefusesWhatDoesNotFit) {
  writeFile(file("in.def"), data("multiline.def"));
  ASSERT_EQ(read_def(file("in.def").c_str(), 0, 0, 0), 0);
  std::string block(40000, '\0');
  // In mode 3 the first argument is the memory block itself and not a path. The call carries no
  // size, so the block must be as large as write_def assumes.
  int n = write_def(block.data(), 3, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(block.c_str()), data("multiline.expected"));
  // 3000 values of 13 characters with CR LF make 45000 bytes, more than the 40000 of the block, so
  // write_def must refuse instead of writing past its end.
  useTemplateText(template_with("Big", 3000, "1234567890.12"));
  EXPECT_EQ(write_def(block.data(), 3, 0), -1);
}

// A quoted value ends at its closing quote whatever line end the file was
// saved with; a value that missed its quote would swallow the next key.
TEST(DefFileParse, QuotedValuesEndAtTheirQuoteWithAnyLineEnd) {
  // Only the parser runs here, so no fixture or template is needed. In the parsed form a line
  // break inside a value becomes a backslash and an n, the same for LF and CR LF, and an empty
  // quoted value keeps its own empty line, so the next key is not taken for it.
  struct Case {
    const char *name;
    std::string text;
    std::string parsed;
  } cases[] = {
      {"CR LF", "description\r\n\"Feeder 2\"\r\nMessystem\r\n1\r\n", "description\nFeeder 2\nMessystem\n1\n"},
      {"LF", "description\n\"Feeder 2\"\nMessystem\n1\n", "description\nFeeder 2\nMessystem\n1\n"},
      {"no line end", "description\n\"Feeder 2\"", "description\nFeeder 2\n"},
      {"empty", "description\n\"\"\nMessystem\n1\n", "description\n\nMessystem\n1\n"},
      {"two lines, LF", "description\n\"first\nsecond\"\nMessystem\n1\n", "description\nfirst\\nsecond\nMessystem\n1\n"},
      {"two lines, CR LF", "description\r\n\"first\r\nsecond\"\r\nMessystem\r\n1\r\n",
       "description\nfirst\\nsecond\nMessystem\n1\n"},
  };
  for (const Case &c : cases) {
    ParsedDefinition parsed;
    std::string why;
    ASSERT_TRUE(DefFile_Parse(c.text.data(), c.text.size(), &parsed, &why)) << c.name;
    EXPECT_EQ(parsed.text, c.parsed) << c.name;
  }
}
