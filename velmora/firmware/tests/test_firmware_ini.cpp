// The installation's ini file and a recorder's name file as written by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "firmware/firmware_ini.h"

namespace {

TEST(VelmoraFirmwareIni, SectionsEntriesAndTheirWords) {
  // The process id keeps test processes running at the same time from sharing one file.
  std::string path = (std::filesystem::temp_directory_path() / ("fwini_" + std::to_string(::getpid()) + ".ini")).string();
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // File03 is left out of the Cx2 section, so File04 must not be reached. In Cx1 the empty File02
  // must hide File03 in the same way. The path is written with a doubled backslash and expected
  // back with a single one.
  std::fputs("[FirmWareUpDate_Cx2]\nPath01 = \"fw\\\\\"\nFile01 = \"new.pkg;\"\nFile02 = \"old.pkg x\"\nFile04 = \"gap.pkg\"\n"
             "[FirmWareUpDate_Cx1]\nFile01 = \"lto4.rbf c\\\\lto4.rbf;\"\nFile02 = \"\"\nFile03 = \"late x\"\n",
             f);
  std::fclose(f);
  FirmwareIniSection cx2 = FirmwareIni_Read(path.c_str(), 4);
  EXPECT_EQ(cx2.path01, "fw\\");
  ASSERT_EQ(cx2.files.size(), 2u);  // up to the first missing key
  EXPECT_EQ(cx2.files[0].source, "new.pkg");
  EXPECT_EQ(cx2.files[0].raw, "new.pkg;");
  EXPECT_EQ(cx2.files[1].source, "old.pkg");
  FirmwareIniSection cx1 = FirmwareIni_Read(path.c_str(), 1);
  ASSERT_EQ(cx1.files.size(), 1u);  // up to the first empty key
  EXPECT_EQ(cx1.files[0].source, "lto4.rbf");
  EXPECT_EQ(cx1.files[0].target, "c\\lto4.rbf");
  EXPECT_TRUE(FirmwareIni_Read(path.c_str(), 2).files.empty());
  // Type 2 has a section name that this file lacks, while type 3 has no name at all; both must
  // give an empty list.
  EXPECT_TRUE(FirmwareIni_Read(path.c_str(), 3).files.empty());
  std::remove(path.c_str());
}

TEST(VelmoraFirmwareIni, NameFileWordsStayInTheirFields) {
  RecorderNameWords w;
  // CR LF and double blanks both count as one separator.
  EXPECT_EQ(FirmwareNameFile_Parse("REC1\r\nCx1_2\r\nc:\\pldwrite  c:\\lto4.rbf 300", &w), 5);
  EXPECT_STREQ(w.name, "REC1");
  EXPECT_STREQ(w.logic, "c:\\lto4.rbf");
  EXPECT_STREQ(w.parameter, "300");
  std::string longWord(300, 'p');
  EXPECT_EQ(FirmwareNameFile_Parse(("a b c d " + longWord).c_str(), &w), 5);
  // The 300-character word is cut to the 20 that fit before the terminator.
  EXPECT_EQ(std::string(w.parameter), std::string(20, 'p'));
  EXPECT_EQ(FirmwareNameFile_Parse("only three words", &w), 3);
}

}  // namespace
