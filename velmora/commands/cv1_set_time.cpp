// SETTIME: the recorder clock set to a date and time (always as UTC) or from
// a time server named by one word.
#include <cstdio>
#include <cstring>
#include <string>

#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "xml/xml_utils.h"

namespace {

enum { kFailureAnswerMax = 95 };

// The six numbers of a date and time in the order the command set sends
// them, with their accepted ranges.
struct Field {
  const char *group, *name;
  int low, high;
};
const Field kFields[] = {{"date", "year", 2000, 2099}, {"date", "month", 1, 12}, {"date", "day", 1, 31},
                         {"time", "hours", 0, 23},     {"time", "minutes", 0, 59}, {"time", "seconds", 0, 59}};

// The date and time groups, each number written with "%d".
bool add_date_time(kxp_form_node *command, const int *values) {
  kxp_form_node *group = nullptr;
  for (int i = 0; i < 6; i++) {
    if (i % 3 == 0) {
      int position = kxp_form_add_child(command, kFields[i].group, "");
      if (position == 0) return false;
      group = command->children[position - 1];
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", values[i]);
    if (kxp_form_add_child(group, kFields[i].name, number) == 0) return false;
  }
  return true;
}

}  // namespace

void parse_set_time_reply(kxp_handle parser, void *) {
  if (kxp_util_xpath_success(parser, res_p)) {
    cv1_answer("OK");
    return;
  }
  char failure[kFailureAnswerMax + 1];
  if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) >= 0)
    cv1_answer("NOK %s", failure);
  else
    cv1_answer("NOK Unknown error");
}

int cv1_set_time(char *text, int *count) {
  if (!count) return 1;
  std::string line(text, static_cast<size_t>(*count > 0 ? *count : 0));
  line.resize(std::strlen(line.c_str()));
  int values[6] = {0, 0, 0, 0, 0, 0};  // year, month, day, hours, minutes, seconds
  char server[kCv1TimeAnswerField + 1] = "";
  const bool direct = line.find('.') != std::string::npos && line.find(':') != std::string::npos;
  if (direct) {
    // Fields that do not convert stay 0, which no range accepts for a date.
    std::sscanf(line.c_str(), "%*s %d.%d.%d %d:%d:%d", &values[2], &values[1], &values[0], &values[3], &values[4],
                &values[5]);
    for (int i = 0; i < 6; i++)
      if (values[i] < kFields[i].low || values[i] > kFields[i].high) {
        cv1_answer("NOK Syntax");
        return 0;
      }
  } else {
    // A server word must fit its 100-character field whole; none at all
    // leaves nothing to ask for.
    char word[kCv1TimeAnswerField + 2] = "";
    if (std::sscanf(line.c_str(), "%*s %101s", word) != 1 || std::strlen(word) >= kCv1TimeAnswerField) {
      cv1_answer("NOK Syntax");
      return 0;
    }
    std::snprintf(server, sizeof server, "%s", word);
  }
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("SETTIME", "set_time", "Set system time", 1, &command);
  if (!root) return 1;
  bool built = direct ? kxp_form_add_child(command, "mode", "direct") && kxp_form_add_child(command, "type", "utc") &&
                            add_date_time(command, values)
                      : kxp_form_add_child(command, "mode", "server") && kxp_form_add_child(command, "server", server);
  if (!built) {
    kxp_form_free_all(root);
    return 1;
  }
  return cv1_exchange(root, "settime", parse_set_time_reply, nullptr);
}
