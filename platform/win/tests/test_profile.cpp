// Private-profile files: defaults for what is missing, writes that keep the
// rest of the file, deletion, key and section lists, and the computer name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "win_profile.h"

// Tests reading and writing of INI files, each test in a temporary directory that the fixture
// creates and removes again. A test writes its starting text with a plain stream, works on it
// through the profile functions, and compares their answers or the raw bytes of the file. The
// printer test finds its file through an environment variable, which it must unset to reach the
// built-in list. The last test needs no file and checks the computer name and fixed system
// metrics.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/win_test_XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    dir_ = mkdtemp(pattern.data());
    file_ = dir_ + "/program.ini";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string read() {
    // Binary, so that line ends are compared just as they stand in the file.
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_, file_;
};

TEST_F(Profile, MissingKeysSectionsAndFilesGiveTheirDefaults) {
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before it is read.
  std::ofstream(file_) << "[Options]\nLanguage=2\nTempPath=\"C:\\Temp\"\n";
  struct Case { const char *file, *section, *key, *dflt, *expected; };
  const std::string missingFile = dir_ + "/none.ini";
  // Section and key names match in either case, quotes around a value are removed, and a null
  // default counts as an empty text.
  const Case cases[] = {
      {file_.c_str(), "Options", "Language", "x", "2"},
      {file_.c_str(), "options", "LANGUAGE", "x", "2"},
      {file_.c_str(), "Options", "TempPath", "", "C:\\Temp"},
      {file_.c_str(), "Options", "Missing", "dflt", "dflt"},
      {file_.c_str(), "NoSection", "Language", "7", "7"},
      {missingFile.c_str(), "Options", "Language", "none", "none"},
      {file_.c_str(), "Options", "Missing", nullptr, ""},
  };
  for (const auto &c : cases) {
    char buf[999];
    DWORD n = GetPrivateProfileString(c.section, c.key, c.dflt, buf, sizeof buf, c.file);
    EXPECT_STREQ(buf, c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(n, strlen(c.expected));
  }
  EXPECT_EQ(GetPrivateProfileInt("Options", "Language", 5, file_.c_str()), 2u);
  EXPECT_EQ(GetPrivateProfileInt("Options", "Missing", 5, file_.c_str()), 5u);
  char small[4];
  // Four bytes hold three characters and the terminator; the result counts the characters copied,
  // not the full length of the value.
  EXPECT_EQ(GetPrivateProfileString("Options", "TempPath", "", small, sizeof small, file_.c_str()), 3u);
  EXPECT_STREQ(small, "C:\\");
}

TEST_F(Profile, WritesKeepTheRestAndDeleteOnNull) {
  std::ofstream(file_) << "; written by the installer\n[Options]\nLanguage=2\n[Recent]\nFile1=a.def\n";
  ASSERT_TRUE(WritePrivateProfileString("Options", "Language", "3", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Options", "NewKey", "Wert \xe4", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("Added", "Key", "v", file_.c_str()));
  std::string text = read();
  // The starting text had bare line feeds; writing one key gives the file's lines CR LF ends, as
  // the check of the head comment shows too.
  EXPECT_NE(text.find("Language=3\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("File1=a.def"), std::string::npos);
  EXPECT_EQ(text.rfind("; written by the installer\r\n[Options]\r\n", 0), 0u) << text;  // the head comment stays first
  char buf[64];
  GetPrivateProfileString("Options", "NewKey", "", buf, sizeof buf, file_.c_str());
  EXPECT_STREQ(buf, "Wert \xe4");
  // A line break inside a value would split the entry in two, so the write is refused.
  EXPECT_FALSE(WritePrivateProfileString("Options", "Bad", "two\nlines", file_.c_str()));

  ASSERT_TRUE(WritePrivateProfileString("Options", "NewKey", nullptr, file_.c_str()));
  GetPrivateProfileString("Options", "NewKey", "gone", buf, sizeof buf, file_.c_str());
  EXPECT_STREQ(buf, "gone");
  // A null value deletes one key, a null key the whole section with its entries.
  ASSERT_TRUE(WritePrivateProfileString("Recent", nullptr, nullptr, file_.c_str()));
  GetPrivateProfileString("Recent", "File1", "gone", buf, sizeof buf, file_.c_str());
  EXPECT_STREQ(buf, "gone");

  // Lists of sections and keys, each name ended by '\0'.
  char list[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, file_.c_str());
  // The count includes the terminator of each name but not the one that ends the list: 8 for
  // Options and 6 for Added make 14. The length is given because the text contains zeros.
  EXPECT_EQ(std::string(list, n), std::string("Options\0Added\0", 14));
  n = GetPrivateProfileString("Options", nullptr, "", list, sizeof list, file_.c_str());
  EXPECT_EQ(std::string(list, n), std::string("Language\0", 9));
}

TEST_F(Profile, PrinterProfileComesFromItsFileElseListsTheOwnPrinters) {
  std::string p = dir_ + "/win.ini";
  std::ofstream(p) << "[windows]\nDevice=PDF Printer,winspool,PDF:\n[PrinterPorts]\nPDF Printer=winspool,PDF:\nLaser=winspool,LPT1:\n";
  setenv("PQ_PRINTER_PROFILE", p.c_str(), 1);
  char device[81];
  GetProfileString("windows", "Device", "", device, 80);
  EXPECT_STREQ(device, "PDF Printer,winspool,PDF:");
  char list[256];
  DWORD n = GetProfileString("PrinterPorts", nullptr, "", list, sizeof list);
  EXPECT_EQ(std::string(list, n), std::string("PDF Printer\0Laser\0", 18));
  // The variable belongs to the whole process, so it would also reach later tests.
  unsetenv("PQ_PRINTER_PROFILE");
  // Without a profile: the print layer's own printers, one per output form.
  GetProfileString("windows", "Device", "none", device, 80);
  EXPECT_STREQ(device, "PDF,winspool,FILE:");
  n = GetProfileString("PrinterPorts", nullptr, "", list, sizeof list);
  EXPECT_EQ(std::string(list, n), std::string("PDF\0PostScript\0PNG\0", 19));
}

TEST(ComputerName, IsTheUpperCaseHostNameFromTheRegistryKey) {
  char host[256];
  gethostname(host, sizeof host);
  std::string expected = host;
  // A host name may include its domain; the part before the first dot counts, or the whole name if
  // there is none.
  expected = expected.substr(0, expected.find('.'));
  for (auto &c : expected) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // Room for 16 characters and the terminator.
  unsigned char buf[17];
  unsigned real = 0;
  ASSERT_EQ(RegReadString(HKEY_LOCAL_MACHINE_ID, "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                          "ComputerName", buf, sizeof buf, &real),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buf)), expected.substr(0, 16));
  // The full length is reported even when the text was cut: a name of 20 characters gives 16 in
  // buf and 21 here.
  EXPECT_EQ(real, expected.size() + 1);
  EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE_ID, "Software\\Other", "X", buf, sizeof buf, &real), -1);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
}
