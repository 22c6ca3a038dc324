// GETTIME: the recorder clock as three lines, local time, UTC and the UTC
// seconds, in the layout the clock dialogs and the online commands read.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "xml/xml_utils.h"

namespace {

enum { kFailureAnswerMax = 95 };

}  // namespace

void parse_get_time_reply(kxp_handle parser, void *) {
  char answer[kCv1TimeAnswerField];
  if (!kxp_util_xpath_success(parser, res_p)) {
    char failure[kFailureAnswerMax + 1];
    if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) >= 0)
      cv1_answer("NOK %s", failure);
    else
      cv1_answer("NOK Unknown error");
    return;
  }
  struct tm local, utc;
  char prefix[kXpathPathMax];
  std::snprintf(prefix, sizeof prefix, "%s/local", res_p);
  kxp_util_xpath_datetime(parser, prefix, &local);
  std::snprintf(prefix, sizeof prefix, "%s/utc", res_p);
  kxp_util_xpath_datetime(parser, prefix, &utc);
  int n = std::snprintf(answer, sizeof answer, "OK %02d.%02d.%04d %02d:%02d:%02d,0\r\n%02d.%02d.%04d %02d:%02d:%02d,0",
                        local.tm_mday, local.tm_mon, local.tm_year, local.tm_hour, local.tm_min, local.tm_sec,
                        utc.tm_mday, utc.tm_mon, utc.tm_year, utc.tm_hour, utc.tm_min, utc.tm_sec);
  if (n < 0 || n >= static_cast<int>(sizeof answer)) n = static_cast<int>(std::strlen(answer));
  // The seconds take what room is left after the line end.
  int room = static_cast<int>(sizeof answer) - n - 2;
  char seconds[kCv1TimeAnswerField] = "";
  if (room > 1 && kxp_util_xpath_text(parser, res_p, "/utc/seconds", seconds, room) > 0)
    std::snprintf(answer + n, sizeof answer - static_cast<size_t>(n), "\r\n%s", seconds);
  cv1_answer("%s", answer);
}

int cv1_get_time(char *, int *) {
  kxp_form_node *root = cv1_command_set("GETTIME", "get_time", "Get system time", 1, nullptr);
  if (!root) return 1;
  return cv1_exchange(root, "gettime", parse_get_time_reply, nullptr);
}
