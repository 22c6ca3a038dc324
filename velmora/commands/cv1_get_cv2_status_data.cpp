// GETSTATUS's own exchange: the recorder's get_status values as the lines a
// to r after "OK\n", one per value, empty when the reply lacks it.
#include <cstdio>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "xml/xml_utils.h"

namespace {

// The order fixes the letters: the first path is a and the eighteenth is r. An entry added or
// removed before the end shifts the letters after it and moves the comment, which is tied to r, to
// another value.
const char *const kStatusPaths[] = {
    "/iec_daemon/version",
    "/iec_daemon/triggers",
    "/iec_daemon/events",
    "/iec_daemon/capabilities",
    "/cv2_application/version",
    "/cv2_application/zavi_connection_count/current",
    "/cv2_application/zavi_connection_count/total",
    "/cv2_application/thread_count/current",
    "/cv2_application/thread_count/total",
    "/cv2_application/data_fd_count/current",
    "/cv2_application/data_fd_count/total",
    "/cv2_application/cv2app_connection_count/current",
    "/cv2_application/cv2app_connection_count/total",
    "/cv2_application/client_handlee_count/current",
    "/cv2_application/client_handlee_count/total",
    "/cv2_application/trigger_event_reader_handlee/saved_events",
    "/cv2_application/gps/status",
    "/transient/present",  // r: also the comment, when there is one
};

}  // namespace

void parse_get_status_reply(kxp_handle parser, void *) {
  if (cv1_failure_answer(parser)) return;
  if (!kxp_util_xpath_success(parser, res_p)) {
    cv1_answer("NOK SYNTAX");
    return;
  }
  std::string answer = "OK\n";
  char letter = 'a';
  for (const char *path : kStatusPaths) {
    char value[kCv1FailureField + 1];
    // A missing value leaves an empty line without its letter, yet the line break and the step to
    // the next letter still happen. A reply with version "2.1" and no triggers starts "a 2.1",
    // then an empty line, so the line number still identifies the value.
    if (kxp_util_xpath_text(parser, res_p, path, value, sizeof value) >= 0) {
      answer += std::string(1, letter) + " " + value;
      char comment[kCv1FailureField + 1];
      // The comment is looked up only when the value of r itself was found.
      if (letter == 'r' && kxp_util_xpath_text(parser, res_p, "/transient/comment", comment, sizeof comment) >= 0)
        answer += std::string(" ") + comment;
    }
    answer += "\n";
    letter++;
  }
  cv1_answer("%s", answer.c_str());
}

// No child elements are added to the command, so its element is not asked for.
int cv1_get_cv2_status_data(char *, int *) {
  kxp_form_node *root = cv1_command_set("GETSTATUS", "get_status", "GetStatus", 1, nullptr);
  if (!root) return 1;
  return cv1_exchange(root, "get_status", parse_get_status_reply, nullptr);
}
