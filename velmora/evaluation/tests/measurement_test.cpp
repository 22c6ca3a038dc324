/*
 * Runs the Python writer as a child process, both to create files and to get reference values, and
 * gives each test its definition path, file-type tags and time zone. measurement_fixture returns
 * what the writer printed, which groups() can split into pairs, while python_calendar reads back
 * one number. SetUp remembers TZ so that TearDown can undo useZone.
 */
#include "measurement_test.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "definition/def_file.h"
#include "evaluation/record_layout.h"
#include "evaluation/time_base_offset.h"
#include "shell/tests/shell_fixture.h"
#include "shell/velmora_main.h"

std::string measurement_fixture(const std::string &command, const std::string &json) {
  std::string line = "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/measurement_fixtures.py") + " " +
                     command + " " + shell_quote(json);
  std::string output;
  FILE *p = popen(line.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << line;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  // pclose waits for the child to end, so the pipe is drained first; a writer blocked on a full
  // pipe would never finish.
  EXPECT_EQ(pclose(p), 0) << line;
  return output;
}

unsigned python_calendar(int year, int month, int day, int hour, int minute, int second) {
  char args[128];
  std::snprintf(args, sizeof args, "%d %d %d %d %d %d", year, month, day, hour, minute, second);
  std::string line = "python3 " + shell_quote(std::string(EVALUATION_TEST_DIR) + "/measurement_fixtures.py") +
                     " timegm " + args;
  FILE *p = popen(line.c_str(), "r");
  unsigned long long value = 0;
  if (!p || std::fscanf(p, "%llu", &value) != 1) ADD_FAILURE() << line;
  if (p) pclose(p);
  // The result for 1970 is 2208988800, which fits an unsigned int but not a signed one. A failed
  // run returns 0.
  return static_cast<unsigned>(value);
}

std::string json_text(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void MeasurementTest::SetUp() {
  DefinitionTest::SetUp();
  const char *zone = std::getenv("TZ");
  hadZone_ = zone != nullptr;
  if (zone) savedZone_ = zone;
  std::snprintf(g_DefFileName, sizeof g_DefFileName, "%s", defPath().c_str());
  FileTypeChooser_SetCurrent(dataTags_, &index_, g_DefFileName);
  ini_defdat_flag = 0;
}

void MeasurementTest::TearDown() {
  free_index_dat(&index_);
  // The chooser was given pointers to members of this fixture, which is destroyed after the test,
  // so they are withdrawn here.
  FileTypeChooser_SetCurrent(nullptr, nullptr, nullptr);
  defdat_vect_deinit_all();
  if (hadZone_)
    setenv("TZ", savedZone_.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  // The value exceeds the int range and wraps to -2085978496; adding it in unsigned arithmetic
  // gives the same result as 2208988800.
  UNC_TIME_OFFS = static_cast<int>(2208988800u);
  g_DefFileName[0] = '\0';
  DefinitionTest::TearDown();
}

void MeasurementTest::useZone(const char *zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// Reading stops at the first text that is no number, and an offset without a length is dropped:
// "10 20 30" gives only (10, 20).
std::vector<std::pair<unsigned, unsigned>> MeasurementTest::groups(const std::string &writerOutput) {
  std::vector<std::pair<unsigned, unsigned>> out;
  std::istringstream in(writerOutput);
  unsigned offset, length;
  while (in >> offset >> length) out.emplace_back(offset, length);
  return out;
}
