// ADMINISTER: one of the PC's own administration queries run by the
// recorder's action configuration; its exit status and response. Only the
// lines the program itself sends pass: a free action would run whatever the
// recorder's scripts make of its words.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cv1_administration.h"
#include "cv1_device_commands.h"
#include "cv1_frame.h"
#include "cv1_line_words.h"
#include "link/cv2_exchange.h"
#include "link/link_logs.h"
#include "link/mailbox_emulation.h"
#include "xml/xml_utils.h"

namespace {

// The administration lines of the status report and the LED service panel,
// word by word after the command word.
const std::vector<std::vector<std::string>> kActions = {
    {"show", "/etc/timezone"},
    {"show", "/etc/hostname", "|", "grep", "-v", "'#'"},
    {"show", "/proc/ide/ide0/hda/model"},
    {"show", "/proc/ide/ide0/hda/capacity"},
    {"show", "/dev/null;", "df", "-h|grep", "/data"},
    {"show", "/dev/null;", "/sbin/ifconfig", "|", "grep", "HWaddr"},
    {"battery"},
    {"show", "/dev/null;", "readled"},
    {"show", "/dev/null;", "cat", "/proc/stat|grep", "cpu0"},
};

}  // namespace

void parse_administer_reply(kxp_handle parser, void *) {
  Cv1ActionOutcome outcome = cv1_read_action(parser, kLegacyReplySize - 1);
  std::string answer = outcome.status;
  if (answer.rfind("OK", 0) == 0 || answer.rfind("NOK No script", 0) == 0 || answer.rfind("NOK Script", 0) == 0) {
    answer += "\r\n";
    answer += outcome.response;
  }
  answer.resize(std::min(answer.size(), static_cast<size_t>(kLegacyReplySize - 1)));
  std::memcpy(reply, answer.c_str(), answer.size() + 1);
  reply_size = static_cast<int>(answer.size()) + 1;
}

int cv1_administer(char *text, int *count) {
  if (!count) return 1;
  std::vector<std::string> words = cv1_line_words(text, *count);
  if (words.size() < 2) {
    cv1_answer("NOK Parameter missing");
    return 1;
  }
  std::vector<std::string> action(words.begin() + 1, words.end());
  bool known = false;
  for (const auto &row : kActions) known = known || row == action;
  if (!known) {
    cv1_answer("NOK Unknown action");
    return 0;
  }
  if (!cv1_logged_in()) {
    cv1_answer("NOK Login required");
    return 0;
  }
  kxp_form_node *root = cv1_administration_set("CorvanP2: ADMINISTER", "Maintainance", action[0].c_str(),
                                               std::vector<std::string>(action.begin() + 1, action.end()));
  if (!root) {
    cv1_answer("NOK No memory");
    return 1;
  }
  char *buffer = cv1_document_buffer();
  if (!buffer) {
    kxp_form_free_all(root);
    cv1_answer("NOK No memory");
    return 1;
  }
  int length = kxp_form_output_all(root, buffer, kCv1DocumentSize, 1);
  kxp_form_free_all(root);
  int received =
      length > 0 ? talk_to_cv2(emul_tab[1].host, Cv2_RecorderPort(), &buffer, length - 1, kCv1DocumentSize) : 0;
  if (length <= 0) {
    cv1_answer("NOK Communication error");
  } else if (received < 1) {
    popup_log("Firmware update", "Communication error");
    cv1_answer("NOK %s", "Communication error");
  } else {
    kxp_handle parser = kxp_initialize();
    kxp_parse_buffer(parser, buffer, buffer[received - 1] == '\0' ? received - 1 : received);
    parse_administer_reply(parser, nullptr);
    kxp_release(parser);
  }
  std::free(buffer);
  return 0;
}
