#include <cstdlib>
#include <cstring>

#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "cv1_reply_readers.h"
#include "translator/def_recovery.h"
#include "xml/xml_utils.h"

// The definition file comes back from the data element's text. The text, not
// the printed element: the writer's escaping would turn the marker lines
// around the encoded file into entities.
void cv1_read_measurement_reply(kxp_handle parser, void *) {
  char *buffer = static_cast<char *>(std::calloc(kCv1DefinitionBufferSize, 1));
  if (!buffer) {
    cv1_answer("NOK SYNTAX");
    return;
  }
  if (cv1_failure_answer(parser)) {
  } else if (!kxp_util_xpath_success(parser, res_p) ||
             kxp_util_xpath_text(parser, res_p, "/measurement/data", buffer, kCv1DefinitionBufferSize) < 0 ||
             cv1_xml_to_def(buffer, kCv1DefinitionBufferSize) < 1) {
    cv1_answer("NOK SYNTAX");
  } else {
    cv1_answer("OK %s", buffer);
  }
  std::free(buffer);
}

int cv1_get_measurement(char *text, int *count) {
  char name[128], version[128];
  if (!count || cv1_scan(text, *count, "%*s " CV1_NAME_FIELD " " CV1_NAME_FIELD, name, version) != 2) return 1;
  cv1_measurement_name(name, 0);
  kxp_form_node *root = cv1_measurement_set("GETMEASUREMENT", "get_measurement",
                                            "Security command that reads measurement settings", name, version, nullptr);
  return root ? cv1_exchange(root, "get_measurement", cv1_read_measurement_reply, nullptr) : 1;
}
