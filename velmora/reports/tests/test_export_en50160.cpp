// The EN 50160 report in the export: with the add-on the Word report is left
// in the temporary folder (read back through LibreOffice) and no panel it
// opened stays open, also when a template is missing; without it the files
// of an earlier report are removed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cvi_testdriver.h"
#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "en50160_fixture.h"
#include "evaluation/time_base_offset.h"
#include "reports/en50160_services.h"
#include "reports/en50160_weekly_lists.h"
#include "reports/export_en50160.h"
#include "shell/panel_collection.h"
#include "shell/vlm695.h"

namespace {
// Splits at any run of white space, so several blanks in a row give no empty names and the index
// of a name is its position in the list.
std::vector<std::string> words(const char *text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The loader hands out arrays of zeros with ten-minute stamps: a week of
// nothing wrong, enough for every table of the report to be written.
IndexDat *noIndex() { return nullptr; }
// Stands in for the loader: one zeroed array of six elements for each name, with its element size,
// the record count and the number of names as the result. The arrays come from calloc and pass to
// the caller, as nothing here frees them.
int zeros(IndexDat *, const char *names, const unsigned short *, void **results, double, double, int kind,
          int *records, int, char *identifier, int *sizes) {
  identifier[0] = '\0';
  const int n = 6;
  std::vector<std::string> list = words(names);
  for (size_t p = 0; p < list.size(); ++p) {
    // The size depends on the position of a name, not on the name itself, so the order in which
    // the report asks for its variables has to match these size functions. Kind 0 uses the
    // ten-minute table, any other kind the event table.
    int size = kind == 0 ? EN50160_TenMinuteElementSize(static_cast<int>(p))
                         : EN50160_EventElementSize(static_cast<int>(p));
    results[p] = std::calloc(static_cast<size_t>(n), static_cast<size_t>(size));
    sizes[p] = size;
    if (kind == 0 && list[p] == "time") {
      // The stamps are written as 32-bit values, so the element size at the position of "time" has
      // to be at least four bytes.
      auto *stamps = static_cast<std::uint32_t *>(results[p]);
      // Steps of 600 seconds at 18.20648193 ticks a second, starting at 1821. The second stamp is
      // 1821 + 10924 = 12745. The whole product is rounded each time so that errors do not add up:
      // the last stamp gets 54619 ticks, where five rounded steps would give 54620.
      for (int i = 0; i < n; ++i) stamps[i] = 1821 + static_cast<std::uint32_t>(std::lround(i * 600 * 18.20648193));
    }
  }
  *records = n;
  return static_cast<int>(list.size());
}
int noUpdates(int, const char *, double, double, int) { return 0; }

// True for folders as well as files, since it only asks whether stat succeeds.
bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Runs the report with the loader replaced by the doubles above and with temp, archive and
// template folders set through the program settings. A test chooses the add-on with addOn(), runs
// the export and then checks files and panels.
class ExportEn50160Test : public En50160Test {
 protected:
  void SetUp() override {
    En50160Test::SetUp();
    installBuiltMessages();
    loadMainWindow();
    // The collection may already exist from elsewhere in the same process, so it is created only
    // when absent. TearDown frees it in either case.
    if (!PanelCollection_Exists()) PanelCollection_Create();
    // The braces zero the members not assigned below, so none of them holds a random pointer.
    En50160Services services{};
    services.sourceIndex = noIndex;
    services.getVariables = zeros;
    services.checkVariables = noUpdates;
    EN50160_RegisterServices(services);
    // The offset is a global shared with the rest of the process. It is saved before being
    // overwritten and put back in TearDown.
    savedOffset_ = UNC_TIME_OFFS;
    UNC_TIME_OFFS = 1000;
    // Voltage limits are given in percent of the nominal value: 90 and 110 of 230 V make the
    // 207.00 - 253.00 that the Word report is searched for.
    install(0, {{"nominalVoltage", {"230"}}, {"Overvoltage", {"110"}}, {"VFall", {"90"}}, {"THDlimit", {"8"}},
                {"Plt", {"1"}}, {"Vsymlim", {"2"}}, {"Freqlimplus", {"1"}}, {"Freqlim95plus", {"1"}},
                {"nominalFreq", {"50"}}, {"Freqlimminus", {"1"}}, {"Freqlim95minus", {"1"}},
                {"MeasPeriodStart", {"5000"}}, {"harmlim", std::vector<std::string>(39, "2")}});
    // Selects the buffer that install(0, ...) has just filled.
    SetDefDataCurrentBuffer(0);
    mkdir(file("temp").c_str(), 0755);
    mkdir(file("archive").c_str(), 0755);
    WriteAppIniFile("EXPORT", "TempPath", file("temp").c_str(), 1);
    WriteAppIniFile("EXPORT", "Export_ArchivePath", file("archive").c_str(), 1);
    // Templates come from the configuration folder by default. templatesWithout() redirects this
    // setting to a reduced copy.
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", VELMORA_CONFIG_DIR, 1);
  }
  void TearDown() override {
    UNC_TIME_OFFS = savedOffset_;
    PanelCollection_Free();
    En50160Test::TearDown();
  }
  void addOn(int on) { WriteAppIniFile_Integer("EXPORT", "ExportGenerator_AddEN50160", on); }
  // The report panel and its text view are gone.
  void expectNothingOpen() {
    // Both the toolkit and the panel collection are asked, since a panel could be gone from one
    // and still be listed in the other.
    EXPECT_EQ(cvi_test_find_panel("TALLYPROTOK"), 0);
    EXPECT_EQ(cvi_test_find_panel("PROTTEXT"), 0);
    EXPECT_EQ(PanelCollection_ExistPanel("TALLYPROTOK"), 0);
  }
  // A folder of templates without the Word one.
  void templatesWithout(const std::string &missing) {
    std::string dir = file("macros");
    // The wildcard stays outside the quotes so that the shell expands it. Every call copies the
    // full set again, so a template removed for an earlier case is back before the next one is
    // taken away.
    std::string command = "mkdir -p " + shell_quote(dir) + " && cp " + shell_quote(VELMORA_CONFIG_DIR) +
                          "/EN50160_* " + shell_quote(dir) + " && rm -f " + shell_quote(dir + "/" + missing);
    ASSERT_EQ(std::system(command.c_str()), 0);
    WriteAppIniFile("EXPORT", "Export_CommonMakroPath", dir.c_str(), 1);
  }
  int savedOffset_ = 0;
};
}  // namespace

TEST_F(ExportEn50160Test, WithoutTheAddOnEarlierReportFilesAreRemoved) {
  // Only the value 1 switches the add-on on. 2 has to act like 0, so a test for non-zero in the
  // export would fail here.
  for (int setting : {0, 2}) {
    for (const char *name : {"TmpEN50160.rtf", "TmpEN50160.bmp", "TmpData.txt"})
      writeFile(file(std::string("temp/") + name), "earlier run");
    // This file shares the folder and the name stem with TmpData.txt but belongs to the data
    // export, so the clean-up must go by exact names and not by a pattern.
    writeFile(file("temp/TmpData.csv"), "kept");
    addOn(setting);
    EXPECT_EQ(ExcelDatenEN50160Vorbereiten(), 0);
    for (const char *name : {"TmpEN50160.rtf", "TmpEN50160.bmp", "TmpData.txt"})
      EXPECT_FALSE(exists(file(std::string("temp/") + name))) << name << " setting " << setting;
    EXPECT_TRUE(exists(file("temp/TmpData.csv"))) << "only the report's files go";
  }
  // Nothing there to remove is no failure.
  EXPECT_EQ(ExcelDatenEN50160Vorbereiten(), 0);
  expectNothingOpen();
}

TEST_F(ExportEn50160Test, WithTheAddOnTheWordReportIsLeftAndThePanelsClosed) {
  addOn(1);
  EXPECT_EQ(ExcelDatenEN50160Vorbereiten(), 0);
  const std::string rtf = file("temp/TmpEN50160.rtf");
  // The conversion below needs this file, so the test stops here if it is absent.
  ASSERT_TRUE(exists(rtf));
  EXPECT_TRUE(exists(file("temp/TmpData.txt")));
  expectNothingOpen();

  // The checks above have already run by now. Without LibreOffice only the look into the text is
  // skipped.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  std::string out = file("converted");
  std::string command = "cd " + shell_quote(file("")) + " && soffice -env:UserInstallation=file://" + file("lo") +
                        " --headless --convert-to txt:Text --outdir " + shell_quote(out) + " " + shell_quote(rtf) +
                        " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text = readFile(out + "/TmpEN50160.txt");
  // The 95 % band of 230 V with limits of 90 % and 110 %.
  EXPECT_NE(text.find("207.00 - 253.00"), std::string::npos) << text.substr(0, 1200);
  EXPECT_EQ(text.find('$'), std::string::npos);
}

TEST_F(ExportEn50160Test, MissingTemplatesLeaveNoPanelOpen) {
  addOn(1);
  struct Case {
    const char *missing;
    bool rtfWritten;
  };
  // The templates weigh differently: without the Word one no RTF is written, while without the
  // ASCII one the RTF still appears.
  const Case cases[] = {{"EN50160_Word_eng.rtf", false}, {"EN50160_Ascii_eng.txt", true}};
  for (const auto &c : cases) {
    // A report from an earlier case would make the check for a newly written one pass, so the
    // folder is cleared of it first.
    std::remove(file("temp/TmpEN50160.rtf").c_str());
    templatesWithout(c.missing);
    ::testing::internal::CaptureStderr();
    // The export reports success even without a template. The missing file shows only in what was
    // written, hence the check of the RTF below.
    EXPECT_EQ(ExcelDatenEN50160Vorbereiten(), 0) << c.missing;
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(exists(file("temp/TmpEN50160.rtf")), c.rtfWritten) << c.missing;
    expectNothingOpen();
  }
}
