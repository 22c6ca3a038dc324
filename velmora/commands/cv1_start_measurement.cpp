#include <cstdio>

#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "cv1_reply_readers.h"
#include "xml/xml_utils.h"

// Start failures go out bare: the PC tells the time-synchronisation refusal
// (failure id 44) apart by its fixed word, whatever the recorder's text.
void cv1_read_start_reply(kxp_handle parser, void *) {
  char path[kXpathPathMax];
  std::snprintf(path, sizeof path, "%s/failure[@id='%d']", res_p, 44);
  char failure[kCv1FailureField + 1];
  int found = kxp_util_xpath_text(parser, path, "", failure, sizeof failure);
  if (found >= 0) {
    cv1_answer("NOK %s", "WAITING_FOR_TIME_SYNCHRONISATION");
  } else if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) >= 0) {
    cv1_answer("NOK %s", failure);
  } else {
    cv1_answer(kxp_util_xpath_success(parser, res_p) ? "OK" : "NOK SYNTAX");
  }
}

int cv1_start_measurement(char *text, int *count) {
  char name[128], version[128];
  int timeSync = 0;
  if (!count || cv1_scan(text, *count, "%*s " CV1_NAME_FIELD " " CV1_NAME_FIELD " %d", name, version, &timeSync) != 3) {
    cv1_answer("NOK SYNTAX");  // the caller answers for a result of 1 all the same
    return 1;
  }
  cv1_measurement_name(name, 1);
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_measurement_set("STARTMEASUREMENT", "start_measurement",
                                            "Measurement command that starts a measurement", name, version, &command);
  if (!root) return 1;
  if (kxp_form_add_child(command, "time_sync", timeSync ? "yes" : "no") == 0) {
    kxp_form_free_all(root);
    return 1;
  }
  return cv1_exchange(root, "start_measurement", cv1_read_start_reply, nullptr);
}
