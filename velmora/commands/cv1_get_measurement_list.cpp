/*
 * Asks the recorder for its measurements and turns the reply into lines of tag, name and version
 * after "OK". The active, pending and starting measurements come first when present, then the
 * stored ones. cv1_get_def_name searches this text by line break and tag, so the layout must stay
 * as it is.
 */
#include <cstdio>
#include <string>

#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "cv1_reply_readers.h"
#include "xml/xml_utils.h"

namespace {

// The answer's line for one measurement below prefix; false when its name or
// its version(s) are missing.
bool append_line(kxp_handle parser, std::string *answer, char tag, const std::string &prefix, const char *versionKey) {
  // Both texts are read before the answer is touched, so a measurement lacking one of them leaves
  // no partial line.
  char name[kCv1FailureField + 1], version[kCv1FailureField + 1];
  if (kxp_util_xpath_text(parser, prefix.c_str(), "/name", name, sizeof name) < 0 ||
      kxp_util_xpath_text(parser, prefix.c_str(), versionKey, version, sizeof version) < 0)
    return false;
  *answer += std::string("\n") + tag + " " + name + " " + version;
  return true;
}

}  // namespace

void cv1_read_list_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  if (!kxp_util_xpath_success(parser, res_p)) {
    cv1_answer("NOK SYNTAX");
    return;
  }
  // No line break follows, because each line brings its own in front. An empty list is therefore
  // just "OK".
  std::string answer = "OK";
  const std::string result = res_p;
  // The results of these three calls are ignored: a missing group simply adds no line.
  append_line(parser, &answer, 'A', result + "/active/measurement", "/version");
  append_line(parser, &answer, 'P', result + "/pending/measurement", "/version");
  append_line(parser, &answer, 'S', result + "/starting/measurement", "/version");
  // Stored measurements by id from 0; the first gap ends the list.
  for (int id = 0; id < kCv1MeasurementListMax; id++) {
    char prefix[kXpathPathMax];
    std::snprintf(prefix, sizeof prefix, "//command_set_result/command/result/measurement[@id='%d']", id);
    // With ids 0, 1 and 3 in the reply, only 0 and 1 are listed.
    if (!append_line(parser, &answer, 'M', prefix, "/versions")) break;
  }
  cv1_answer("%s", answer.c_str());
}

int cv1_get_measurement_list(char *, int *) {
  kxp_form_node *root = cv1_command_set("GETMEASUREMENTLIST", "get_measurement_list",
                                        "Security command that reads list of measurements", 1, nullptr);
  return root ? cv1_exchange(root, "get_measurement_list", cv1_read_list_reply, nullptr) : 1;
}
