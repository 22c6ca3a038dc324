// Fixture of the EN 50160 kernel tests: report records and definitions built
// by the independent Python script beside the tests (each once per run), the
// results it worked out, and a report panel with the controls the kernels use.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "definition/tests/definition_fixture.h"
#include "reports/en50160_record.h"

using DefEntries = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct RecordCase {
  DefEntries definition;
  std::map<std::string, double> expect;
  int panelSwitch = -1;  // -1: the case names no panel
};

// What the report's Tables 1 to 15 hold, as their titles begin, in the
// order they stand in every output.
extern const char *const kEn50160ReportTitles[15];
// The table numbers' order of "Table <n>. " titles in a text, with each
// title checked against kEn50160ReportTitles: "" when they agree, else what
// differs.
std::string En50160_TitleFaults(const std::string &text);

// A record read from the Python script's record file; null when it cannot be read.
en50160_datastruct *LoadRecordFile(const std::string &path);
// The record's slots in the same format (for the script's header check).
bool DumpRecordFile(const en50160_datastruct *record, const std::string &path);
// Output of "python3 en50160_records.py args" (the test fails when it fails).
std::string RunRecordScript(const std::string &args);

class En50160Test : public DefinitionTest {
 public:
  // The result the script worked out for the loaded case.
  double expect(const std::string &name) const;

 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads the built case: its record (owned by the fixture), its definition,
  // its expectations; a panel switch the case names is set on the report panel.
  en50160_datastruct *load(const std::string &name);
  int reportPanel();   // "PROTOKOLL": controls 10 and 20
  int olderPanel();    // "TALLYPROTOK": control 21

  RecordCase case_;
  std::vector<en50160_datastruct *> records_;

 private:
  int reportPanel_ = 0, olderPanel_ = 0;
};

// The folder the script builds the cases in (each when first loaded).
const std::string &BuiltCasesDir();
