/*
 * Stores a measurement on the recorder from a definition file named on the line. The file is
 * translated into a heap buffer, the recorder's own list decides between changing and setting, and
 * the translation travels as the data of one command set. The list request uses the same shared
 * reply as the final answer, so it has to be finished before the exchange that produces that
 * answer.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "cv1_reply_readers.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "link/mailbox_emulation.h"
#include "xml/xml_utils.h"

namespace {

// A stored measurement of exactly that name: the list line is "M name
// versions", so the name is followed by a blank ("abc" beside "abcd" is new).
bool does_measurement_already_exist(const char *name) {
  char command[] = "GETMEASUREMENTLIST";
  int count = static_cast<int>(sizeof command - 1);
  // A list that cannot be read counts as not stored, so the request then goes out as
  // set_measurement.
  if (cv1_get_measurement_list(command, &count) != 0 || reply[0] != 'O') return false;
  return std::strstr(reply, (std::string("\nM ") + name + " ").c_str()) != nullptr;
}

}  // namespace

// Success alone is not enough for an OK: the name and version must both be readable.
void cv1_read_stored_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  char name[kCv1FailureField + 1], version[kCv1FailureField + 1];
  if (kxp_util_xpath_success(parser, res_p) &&
      kxp_util_xpath_text(parser, res_p, "/measurement/name", name, sizeof name) >= 0 &&
      kxp_util_xpath_text(parser, res_p, "/measurement/version", version, sizeof version) >= 0)
    cv1_answer("OK %s %s", name, version);
  else
    cv1_answer("NOK SYNTAX");
}

int cv1_set_measurement(char *text, int *count) {
  char file[128];
  if (!count || cv1_scan(text, *count, "%*s " CV1_NAME_FIELD, file) != 1) return 1;
  string_to_lower_case(file);
  char *data = static_cast<char *>(std::calloc(kCv1DefinitionBufferSize, 1));
  if (!data) return 1;
  *count = kCv1DefinitionBufferSize;
  int result = 0;
  // The count goes in as the buffer size; one that comes back within 10 of it is treated like a
  // failed translation.
  if (!prepare_set_change_measurement_xml(file, data, count) || *count > kCv1DefinitionBufferSize - 10) {
    cv1_answer("NOK Error reading and translating the %s file", file);
  } else {
    char name[128];
    std::strcpy(name, file);
    // Only the last extension goes: "a.b.def" is stored as "a.b".
    if (char *dot = std::strrchr(name, '.')) *dot = '\0';
    const char *type = does_measurement_already_exist(name) ? "change_measurement" : "set_measurement";
    kxp_form_node *command = nullptr;
    kxp_form_node *root = cv1_command_set("SETMEASUREMENT", type, "Set measurement", 1, &command);
    int position = root ? kxp_form_add_child(command, "measurement", "") : 0;
    kxp_form_node *measurement = position ? command->children[position - 1] : nullptr;
    if (!measurement || kxp_form_add_child(measurement, "name", name) == 0 ||
        kxp_form_add_child(measurement, "data", data) == 0) {
      if (root) kxp_form_free_all(root);
      result = 1;
    } else {
      // The log label stays set_measurement for a change too.
      result = cv1_exchange(root, "set_measurement", cv1_read_stored_reply, nullptr);
    }
  }
  std::free(data);
  return result;
}
