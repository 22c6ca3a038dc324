// Fixture of the readers of a measurement's local files: a definition file
// and its file-type tags, files written by the independent Python writer
// beside the tests, and time zones switched per test.
#pragma once

#include <string>
#include <vector>

#include "definition/tests/definition_fixture.h"
#include "evaluation/file_type_chooser.h"
#include "evaluation/index_dat.h"

// Runs "measurement_fixtures.py command json"; the output, the test fails
// when the writer fails.
std::string measurement_fixture(const std::string &command, const std::string &json);
// calendar.timegm of a UTC time plus 2208988800, by Python.
unsigned python_calendar(int year, int month, int day, int hour, int minute, int second);
// JSON text of a string.
std::string json_text(const std::string &text);

class MeasurementTest : public DefinitionTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Switches the local time zone (restored in TearDown).
  void useZone(const char *zone);
  // The measurement's path "<dir>/meas.def" and the name of one of its files.
  std::string defPath() const { return file("meas.def"); }
  std::string kindFile(const char *tag) const { return file(std::string("meas.") + tag); }
  // Offsets and lengths the writer reports, one pair per group.
  static std::vector<std::pair<unsigned, unsigned>> groups(const std::string &writerOutput);

  char dataTags_[kFileTypeKinds][kFileTypeTagSize] = {"EN", "TD", "TL", "TSH", "CUT", "TVS", "MW", "TRG", "TN",
                                                       "RND", "",   "M4", "RTO", "RTT", "",    "RTC", "",   "RT4"};
  char indexTags_[kFileTypeKinds][kFileTypeTagSize] = {"ENI", "TDI", "TLI", "TSI", "CUI", "TVI", "MWI", "TRI", "TNI",
                                                        "RNI", "",    "M4I", "RTI", "RTJ", "",    "RCI", "",    "R4I"};
  IndexDat index_{};
  std::string savedZone_;
  bool hadZone_ = false;
};
