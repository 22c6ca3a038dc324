/*
 * Sends the recorder a changed definition for the measurement already chosen. The handler needs
 * ActiveDefName to be known, translates the ".ndf" file named after its short name into a buffer,
 * and wraps that text with the full name in a change command. The exchange then passes the parsed
 * answer to the reply reader, which leaves the final line in reply. Refusals are reported through
 * reply with result 0, while a result of 1 from here means that memory or the document failed.
 */
#include <cstdlib>
#include <string>

#include "cv1_active_measurement.h"
#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "link/definition_block.h"
#include "link/legacy_dispatch.h"
#include "xml/xml_utils.h"

namespace {

// A reported failure is answered first. Success counts only with both a name and a version, since
// the "OK" line carries the two; anything else is a syntax error.
void read_change_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  char name[kCv1FailureField + 1], version[kCv1FailureField + 1];
  if (kxp_util_xpath_success(parser, res_p) &&
      kxp_util_xpath_text(parser, res_p, "/measurement/name", name, sizeof name) >= 0 &&
      kxp_util_xpath_text(parser, res_p, "/measurement/version", version, sizeof version) >= 0)
    cv1_answer("OK %s %s", name, version);
  else
    cv1_answer("NOK SYNTAX");
}

}  // namespace

// The active measurement changed to the ".ndf" the legacy code wrote.
int cv1_change_measurement(char *, int *count) {
  // A caller may pass no count, yet the translation needs one to work with, so a local takes its
  // place.
  int scratch = 0;
  if (!count) count = &scratch;
  char *data = static_cast<char *>(std::calloc(kCv1DefinitionBufferSize + 20, 1));
  if (!data) return 1;
  int result = 0;
  if (!ActiveDefName.known) {
    cv1_answer("NOK Error reading and translating measurement file");
  } else {
    std::string ndf = std::string(ActiveDefName.shortName) + ".ndf";
    *count = kCv1DefinitionBufferSize;
    // The count goes in as the buffer's capacity and comes back as the length of the translation.
    // A length within the last 10 bytes of that capacity is refused as well.
    if (!prepare_set_change_measurement_xml(ndf.c_str(), data, count) || *count > kCv1DefinitionBufferSize - 10) {
      cv1_answer("NOK Error reading and translating the %s file", ActiveDefName.emulatedFile);
    } else {
      kxp_form_node *command = nullptr;
      kxp_form_node *root = cv1_command_set("CHANGEMEASUREMENT", "change_measurement", "Change measurement", 1, &command);
      int position = root ? kxp_form_add_child(command, "measurement", "") : 0;
      kxp_form_node *measurement = position ? command->children[position - 1] : nullptr;
      if (!measurement || kxp_form_add_child(measurement, "name", ActiveDefName.name) == 0 ||
          kxp_form_add_child(measurement, "data", data) == 0) {
        // The tree is freed here only because it was never handed to cv1_exchange; freeing the
        // root takes the command and measurement nodes with it.
        if (root) kxp_form_free_all(root);
        result = 1;
      } else {
        result = cv1_exchange(root, "change_measurement", read_change_reply, nullptr);
      }
    }
  }
  std::free(data);
  return result;
}
