/*
 * Picks the measurement to work with and records it in ActiveDefName, which the code for the
 * emulated definition file relies on. It has the measurement list written into reply, reads name
 * and version from there, derives the file names and then fetches the settings. The list must be
 * read before anything else writes an answer.
 */
#include <cstdio>
#include <cstring>

#include "cv1_active_measurement.h"
#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"

namespace {

// The first line of the kind ("\nA" ...) that reads as name and version.
bool read_line(const char *list, const char *tag, char *name, int *version) {
  // Only the first line with this tag is tried. The line break in the tag ties the letter to a
  // line start, so an A inside a name does not match.
  const char *line = std::strstr(list, tag);
  if (!line) return false;
  char format[32];
  // The doubled percent signs survive as single ones, giving "\nA %128s %d". The 128 characters
  // and the zero fill the caller's 129 bytes.
  std::snprintf(format, sizeof format, "%s %%128s %%d", tag);
  return std::sscanf(line, format, name, version) == 2;
}

}  // namespace

// The running measurement comes first, then a pending, a starting and the
// first stored one.
int cv1_get_def_name(char *, int *count) {
  char command[] = "GETMEASURELIST";
  int scratch = static_cast<int>(sizeof command - 1);
  if (cv1_get_measurement_list(command, count ? count : &scratch) != 0 || reply[0] != 'O') {
    cv1_answer("NOK Unable to read measurement list");
    return 0;
  }
  char name[129] = "";
  int version = 0, active = 0;
  if (read_line(reply, "\nA", name, &version)) {
    active = 1;
  } else if (!read_line(reply, "\nP", name, &version) && !read_line(reply, "\nS", name, &version) &&
             !read_line(reply, "\nM", name, &version)) {
    cv1_answer("NOK No measurement found");
    return 0;
  }
  string_to_lower_case(name);
  ActiveMeasurement &m = ActiveDefName;
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.version = version;
  m.active = active;
  m.known = 1;
  std::memset(m.shortName, 0, sizeof m.shortName);
  std::memset(m.emulatedFile, 0, sizeof m.emulatedFile);
  std::memset(m.defFile, 0, sizeof m.defFile);
  // The short name is the first eight characters: "longmeasure" gives "longmeas", "longmeas.deg"
  // and "longmeas.def".
  std::snprintf(m.shortName, sizeof m.shortName, "%.8s", name);
  std::snprintf(m.emulatedFile, sizeof m.emulatedFile, "%.8s.deg", m.shortName);
  std::snprintf(m.defFile, sizeof m.defFile, "%.8s.def", m.shortName);
  // The record stays filled in when this fails; only the answer changes.
  if (!cv1_get_measurement_file()) cv1_answer("NOK Could not read settings");
  return 0;
}
