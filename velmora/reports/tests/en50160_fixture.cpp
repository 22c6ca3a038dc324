/*
 * Supplies the report tests with records and expected results. En50160Test::load has the Python
 * script build a case on first use, reads its text file for definition and expectations, installs
 * the definition and then loads the binary record. The built files sit in one temporary folder
 * that lives until the process ends, so later tests reuse them, while records and panels belong to
 * a single test and are released in TearDown. A further helper checks the numbering and titles of
 * the tables in a finished report.
 */
#include "en50160_fixture.h"
#include "reports/en50160_report_panel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "cvi_userint.h"
#include "definition/def_registry.h"
#include "reports/en50160_services.h"
#include "reports/wordrpt_export.h"

const char *const kEn50160ReportTitles[15] = {
    "Harmonics and THD: share", "Harmonics and THD: 95 % values and maxima", "Flicker: share",
    "Flicker: 95 % values and maxima", "Slow voltage variations: share",
    "Slow voltage variations: 95 % values and extremes", "Rapid voltage changes", "Unbalance: share",
    "Unbalance: 95 % value and maximum", "Frequency: share", "Frequency: 95 % values and extremes", "Overvoltages",
    "Voltage dips", "Short interruptions", "Long interruptions"};

std::string En50160_TitleFaults(const std::string &text) {
  std::string faults;
  size_t at = 0;
  int n = 0;
  // Each search resumes just behind the last "Table ", so a text can hold any number of titles and
  // mentions.
  for (size_t found; (found = text.find("Table ", at)) != std::string::npos; at = found + 6) {
    const char *p = text.c_str() + found + 6;
    char *end = nullptr;
    const long number = std::strtol(p, &end, 10);
    // Only a number followed by a point and a blank counts as a title; a mention such as "Table 3
    // shows" is passed over and does not raise n.
    if (end == p || *end != '.' || end[1] != ' ') continue;
    ++n;
    const std::string title = text.substr(end + 2 - text.c_str(), 80);
    // n is the position the title should have. With Table 2 left out, Table 3 is found second and
    // reported as "Table 3 stands 2." The test n > 15 comes before the array access and keeps the
    // index within the 15 titles.
    if (number != n) faults += "Table " + std::to_string(number) + " stands " + std::to_string(n) + ". ";
    else if (n > 15 || title.rfind(kEn50160ReportTitles[n - 1], 0) != 0)
      faults += "Table " + std::to_string(n) + " is titled \"" + title.substr(0, title.find('\n')) + "\". ";
  }
  if (n != 15) faults += std::to_string(n) + " tables. ";
  return faults;
}

namespace {

// A length of 0 succeeds without touching the file, so only a genuine short read counts as
// failure.
bool readExact(std::FILE *f, void *to, size_t n) { return n == 0 || std::fread(to, 1, n, f) == n; }

// Each line starts with its kind: "def" with a key and its values, "expect" with a name and a
// number, "panel" with a switch value. Other lines are ignored, and a file that cannot be opened
// gives an empty case.
RecordCase readCase(const std::string &path) {
  RecordCase c;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind;
    if (kind == "def") {
      words >> name;
      std::vector<std::string> values;
      std::string v;
      while (words >> v) values.push_back(v);
      // Values are split at white space, so a value containing a blank arrives as several. Entries
      // keep the file's order, and repeated keys stay separate.
      c.definition.push_back({name, values});
    } else if (kind == "expect") {
      double value;
      words >> name >> value;
      c.expect[name] = value;
    } else if (kind == "panel") {
      words >> c.panelSwitch;
    }
  }
  return c;
}

}  // namespace

// The file holds the mark "EN5R", 9 bytes of file ID and a slot count, then for each slot its
// count, element size, data length and data. Numbers are read as raw 4-byte values in the
// machine's own byte order. The caller owns the returned record.
en50160_datastruct *LoadRecordFile(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  en50160_datastruct *record = EN50160_NewRecord();
  char magic[4];
  std::uint32_t count = 0;
  // The chain stops at the first failure, and the slot count is checked against kEn50160Slots
  // before any slot is stored.
  bool ok = readExact(f, magic, 4) && std::memcmp(magic, "EN5R", 4) == 0 && readExact(f, record->fileId, 9) &&
            readExact(f, &count, 4) && count <= kEn50160Slots;
  for (std::uint32_t i = 0; ok && i < count; ++i) {
    std::int32_t n, size;
    std::uint32_t length;
    ok = readExact(f, &n, 4) && readExact(f, &size, 4) && readExact(f, &length, 4);
    void *data = nullptr;
    if (ok && length > 0) {
      data = std::malloc(length);
      ok = data && readExact(f, data, length);
    }
    EN50160_SetDataSlot(record, static_cast<int>(i), n, size, data);
    // Raised with each slot, so the count covers what has been stored even when the file breaks
    // off midway.
    record->slotCount = static_cast<int>(i) + 1;
  }
  std::fclose(f);
  if (!ok) {
    EN50160_FreeRecord(record);
    // A partly read record is released and not returned, so callers get a complete one or null.
    return nullptr;
  }
  return record;
}

bool DumpRecordFile(const en50160_datastruct *record, const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::uint32_t count = static_cast<std::uint32_t>(record->slotCount);
  std::fwrite("EN5R", 1, 4, f);
  std::fwrite(record->fileId, 1, 9, f);
  std::fwrite(&count, 4, 1, f);
  for (std::uint32_t i = 0; i < count; ++i) {
    const en50160_bufstruct &s = record->slots[i];
    // Headers are dumped whole; value arrays are not needed by the check.
    std::uint32_t length = s.data && s.count == kEn50160HeaderBytes && s.elementSize == 1 ? kEn50160HeaderBytes : 0;
    std::fwrite(&s.count, 4, 1, f);
    std::fwrite(&s.elementSize, 4, 1, f);
    // A slot dumped without data still carries its count and element size; LoadRecordFile reads it
    // back with a null data pointer.
    std::fwrite(&length, 4, 1, f);
    if (length) std::fwrite(s.data, 1, length, f);
  }
  return std::fclose(f) == 0;
}

std::string RunRecordScript(const std::string &args) {
  // The script's path is quoted here, but args reaches the shell as it stands, so callers must
  // quote each path in it, as load does.
  std::string command = "python3 " + shell_quote(std::string(EN50160_TEST_DIR) + "/en50160_records.py") + " " + args;
  std::string output;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  // A failing script marks the test as failed, yet the output collected so far is still returned.
  EXPECT_EQ(pclose(p), 0) << command;
  return output;
}

namespace {

// The built cases live as long as the test process.
struct BuiltCases {
  std::string dir;
  ~BuiltCases() {
    // Runs when the static object is destroyed at exit; with no folder made, nothing is removed.
    if (!dir.empty()) std::system(("rm -rf " + shell_quote(dir)).c_str());
  }
};

}  // namespace

const std::string &BuiltCasesDir() {
  static BuiltCases built;
  std::string &dir = built.dir;
  if (dir.empty()) {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array. If it
    // fails, dir stays empty and the next call tries again.
    char pattern[] = "/tmp/en50160_cases_XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made) return dir;
    dir = made;
  }
  return dir;
}

// The base fixture is set up first and torn down last, and the services are reset on both sides so
// that no test sees replacements left by another.
void En50160Test::SetUp() {
  DefinitionTest::SetUp();
  EN50160_ResetServices();
  // The report panel's buttons name the report commands.
  EN50160Report_RegisterCallbacks();
  // The text view's export items name the export menu's callback.
  WordExport_RegisterCallbacks();
}

void En50160Test::TearDown() {
  // Frees what load handed out, so tests must not free these records themselves.
  for (en50160_datastruct *r : records_) EN50160_FreeRecord(r);
  records_.clear();
  if (reportPanel_ > 0) DiscardPanel(reportPanel_);
  if (olderPanel_ > 0) DiscardPanel(olderPanel_);
  EN50160_ResetServices();
  DefinitionTest::TearDown();
}

en50160_datastruct *En50160Test::load(const std::string &name) {
  std::string built = BuiltCasesDir() + "/" + name + ".txt";
  // The script runs only while the case's text file cannot be read; the record file is expected
  // from the same run.
  if (access(built.c_str(), R_OK) != 0) RunRecordScript("build " + shell_quote(BuiltCasesDir()) + " " + name);
  case_ = readCase(BuiltCasesDir() + "/" + name + ".txt");
  // The definition goes into buffer 0, which is then made current, so the kernels read this case's
  // values.
  install(0, case_.definition);
  SetDefDataCurrentBuffer(0);
  en50160_datastruct *record = LoadRecordFile(BuiltCasesDir() + "/" + name + ".rec");
  EXPECT_NE(record, nullptr) << name;
  if (!record) return nullptr;
  // Stored before anything else uses it, so TearDown frees the record whatever the test does next.
  records_.push_back(record);
  if (case_.panelSwitch >= 0) {
    record->panel = reportPanel();
    SetCtrlVal(record->panel, 20, case_.panelSwitch);
  }
  return record;
}

double En50160Test::expect(const std::string &name) const {
  auto it = case_.expect.find(name);
  EXPECT_NE(it, case_.expect.end()) << "no expectation " << name;
  // EXPECT_NE does not stop the test, so a missing name must not be dereferenced; -12345 is
  // returned in its place.
  return it == case_.expect.end() ? -12345.0 : it->second;
}

int En50160Test::reportPanel() {
  // Loaded on first request and kept, so repeated calls within a test return the same panel;
  // olderPanel does the same with panel 2 of the file.
  if (reportPanel_ <= 0) reportPanel_ = LoadPanel(0, pq_joined_path(EN50160_TEST_DIR, "/report_panels.uir"), 1);
  return reportPanel_;
}

int En50160Test::olderPanel() {
  if (olderPanel_ <= 0) olderPanel_ = LoadPanel(0, pq_joined_path(EN50160_TEST_DIR, "/report_panels.uir"), 2);
  return olderPanel_;
}
