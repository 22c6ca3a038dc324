// Version texts from messages and the version-information file, the software
// version number, and the reference date of data files at a pinned time.
#include <cstdlib>
#include <string>

#include "cvi_settings.h"
#include "shell/program_type.h"
#include "shell/version_info.h"
#include "shell/vlm695.h"
#include "shell_fixture.h"

// Gives the tests a small message table to build version texts from, and puts back the settings
// and the program type they change.
class Version : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    useMessages({"2.001\tVelmora CX2", "2.005\tVelmora", "2.067\tFamily C/D", "2.068\tFamily",
                 "2.070\tVersion %s", "2.071\t(c) #yyyy# Velmora; All rights;reserved"});
  }
  // Both values are set through free functions and not held by the fixture, so they would carry
  // over into later tests; they are put back before the base class tears down its part.
  void TearDown() override {
    cvi_settings_use_text("");
    Set_ProgrammType(0);
    ShellTest::TearDown();
  }
  std::string text(int kind) { return Get_Version_Informationstring(kind); }
};

// The file holds a date, a blank and a version. Kind 0 is asked before the other kinds and gives
// an empty text itself.
TEST_F(Version, TextsFromTheVersionFile) {
  writeFile(file("VersionCv2.inf"), "20080115 2.3.1\n");
  SetProgrammType(1);
  Set_ProgrammType(1);
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(text(4), "Version 2.3.1 20080115");
  EXPECT_EQ(text(6), "Velmora");
  EXPECT_EQ(text(3), "Family");
  EXPECT_EQ(text(1), "Velmora - [Version 2.3.1 20080115]");
  EXPECT_EQ(text(2), "Velmora 2.3.1 20080115");
  // The placeholder #yyyy# takes the first four digits of the date, 20080115 giving 2008. Kind 5
  // drops the semicolons of message 2.071, while kind 7 turns each into a line break.
  EXPECT_EQ(text(5), "(c) 2008 Velmora All rightsreserved");
  EXPECT_EQ(text(7), "(c) 2008 Velmora\nAll rights\nreserved");
  // The number is the version's digits without the dots: 2.3.1 gives 231, and 5.0 in the next test
  // gives 50.
  EXPECT_EQ(SoftWareVersion(), 231);
}

// The two setters get different values here, 3 and 2, and the names move from messages 2.005 and
// 2.068 to 2.001 and 2.067.
TEST_F(Version, ConfiguredAndActiveTypesChooseTheNames) {
  writeFile(file("Version.inf"), "20100301 5.0\n");
  SetProgrammType(3);
  Set_ProgrammType(2);
  Get_Version_Informationstring(0);
  EXPECT_EQ(text(6), "Velmora CX2");
  EXPECT_EQ(text(3), "Family C/D");
  EXPECT_EQ(text(4), "Version 5.0 20100301") << "the second choice of file";
  EXPECT_EQ(SoftWareVersion(), 50);
}

// With no file written, the version reads "unknown" and both date and number are 0.
TEST_F(Version, MissingFileGivesUnknown) {
  Get_Version_Informationstring(0);
  EXPECT_EQ(text(4), "Version unknown 0");
  EXPECT_EQ(text(5), "(c) 0 Velmora All rightsreserved") << "year 0";
  EXPECT_EQ(SoftWareVersion(), 0);
}

TEST_F(Version, LongWordsAndPercentSignsStayInTheirBuffers) {
  useMessages({"2.070\t%d%n Version %s %s", "2.071\t#yyyy#"});
  writeFile(file("VersionCv2.inf"), "2012 " + std::string(400, '9') + "\n");
  Get_Version_Informationstring(0);
  // 259 characters and the closing zero fill the 260 exactly.
  EXPECT_EQ(text(4).size(), 259u) << "cut to its 260-character text";
  EXPECT_EQ(text(4).substr(0, 13), "%d%n Version ") << "the message is filled, never formatted";
  EXPECT_EQ(SoftWareVersion(), 0) << "no second blank within the first 49 characters";
}

// The files are added step by step, so the order of the checks matters: type 1 falls back to
// Version.inf only until VersionC.inf exists.
TEST_F(Version, PathByProgramType) {
  char path[260];
  EXPECT_STREQ(Version_Info_PathName(path, 4), "");
  writeFile(file("Version.inf"), "1 x");
  EXPECT_EQ(std::string(Version_Info_PathName(path, 1)), file("Version.inf"));
  writeFile(file("VersionC.inf"), "1 x");
  writeFile(file("VersionCv2.inf"), "1 x");
  EXPECT_EQ(std::string(Version_Info_PathName(path, 1)), file("VersionC.inf"));
  EXPECT_EQ(std::string(Version_Info_PathName(path, -1)), file("VersionCv2.inf"));
  EXPECT_EQ(std::string(Version_Info_PathName(path, 4)), file("VersionCv2.inf"));
}

// The test gives 1 for a date after the saved reference and 0 for the same day.
TEST_F(Version, DataFileReferenceDate) {
  DataFile_SaveVersion("20081231");
  EXPECT_EQ(DataFile_TestVersion("20090101"), 1);
  EXPECT_EQ(DataFile_TestVersion("20081231"), 0);
  DataFile_SaveVersion("20081231 and more");
  EXPECT_EQ(DataFile_TestVersion("20081231"), 0) << "eight characters taken";

  // The C library takes up a changed TZ reliably only after tzset. Berlin is one hour ahead of UTC
  // in January.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  cvi_settings_use_text("[Clock]\nPinnedTime = 2024-01-01 11:00:00\n");  // 12:00 local
  // With an empty date the pinned day, 20240101, becomes the reference, so only the following day
  // counts as later.
  DataFile_SaveVersion("");
  EXPECT_EQ(DataFile_TestVersion("20240102"), 1);
  EXPECT_EQ(DataFile_TestVersion("20240101"), 0);
  VersionInfo_ResetForTests();
  EXPECT_EQ(DataFile_TestVersion("20240101"), 0) << "a reference of 0 becomes today first";
  EXPECT_EQ(DataFile_TestVersion("20240102"), 1);
  // TZ belongs to the whole process, and later tests would otherwise run on Berlin time.
  unsetenv("TZ");
  tzset();
}
