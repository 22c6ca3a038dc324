// The seven security commands: one row each, one command set of the words
// of the line, one reading of the reply.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "cv1_frame.h"
#include "cv1_reply_readers.h"
#include "cv1_security_commands.h"
#include "link/legacy_dispatch.h"
#include "xml/xml_utils.h"

namespace {

// Besides telling whether names follow the OK, the kind decides the path, the limit and the line
// separator used to read them.
enum ListKind { kNoList, kUserList, kRightList };

// One row drives both directions: word, type and description build the command set, and list
// steers the reading of the reply. The row's address travels as the context of the exchange, so a
// row must outlive it, as these constants do.
struct SecurityRow {
  const char *word, *type, *description, *logType;
  const char *children[3];  // the words after the command word, in order
  ListKind list;
};

const SecurityRow kGetUser = {"GETUSER", "get_user_list", "Security command that reads list of users", "get_user",
                              {nullptr}, kUserList};
const SecurityRow kGetRight = {"GETRIGHT", "get_rights", "Security command that reads rights of an user", "get_rights",
                               {"user"}, kRightList};
const SecurityRow kAddUser = {"ADDUSER", "add_user", "Security command that adds user", "add_user",
                              {"user", "secret"}, kNoList};
const SecurityRow kRemoveUser = {"REMOVEUSER", "remove_user", "Security command that removes user", "remove_user",
                                 {"user"}, kNoList};
const SecurityRow kAddRight = {"ADDRIGHT", "add_right", "Security command that adds access code", "add_right",
                               {"user", "command", "capability"}, kNoList};
const SecurityRow kRemoveRight = {"REMOVERIGHT", "remove_right", "Security command that removes access code",
                                  "remove_right", {"user", "command", "capability"}, kNoList};
const SecurityRow kChangeSecret = {"CHANGESECRET", "change_secret", "Security command that changes secret",
                                   "change_secret", {"user", "new_secret"}, kNoList};

// A failure handled by cv1_failure_answer ends the reading, a reply without success becomes NOK
// SYNTAX, and otherwise a list row gets its names appended to the OK. The context must be a
// SecurityRow.
void read_security_reply(kxp_handle parser, void *context) {
  const SecurityRow *row = static_cast<const SecurityRow *>(context);
  if (cv1_failure_answer(parser)) return;
  if (!kxp_util_xpath_success(parser, res_p)) {
    cv1_answer("NOK SYNTAX");
    return;
  }
  std::string answer = "OK";
  if (row->list != kNoList) {
    const bool users = row->list == kUserList;
    const int max = users ? kCv1UserListMax : kCv1RightListMax;
    // Ids are asked for from 0 upwards and the first one without a name ends the list, so a gap in
    // the numbering would cut it short. Users admin and guest give "OK\nadmin\nguest"; rights are
    // joined with "\r\n" instead.
    for (int i = 0; i < max; i++) {
      char prefix[kXpathPathMax], name[kCv1FailureField + 1];
      std::snprintf(prefix, sizeof prefix, users ? "//command_set_result/command/result/user[@id='%d']"
                                                 : "//command_set_result/command/result/right[@id='%d']", i);
      if (kxp_util_xpath_text(parser, prefix, "/name", name, sizeof name) < 0) break;
      answer += users ? "\n" : "\r\n";
      answer += name;
    }
  }
  // Names go through "%s" because a percent sign in one must not be read as a format.
  cv1_answer("%s", answer.c_str());
}

// Reads the words of the line into the row's children; words[2] of a right
// is the command, sent as the recorder's id of it.
int run_security(const SecurityRow &row, char *text, int *count) {
  if (!count) return 1;
  char words[3][256] = {};
  // The first null child ends the count, so GETRIGHT wants 1 word and ADDRIGHT 3.
  int wanted = 0;
  while (wanted < 3 && row.children[wanted]) wanted++;
  int read = cv1_scan(text, *count, "%*s " CV1_SECURITY_FIELD " " CV1_SECURITY_FIELD " " CV1_SECURITY_FIELD,
                      words[0], words[1], words[2]);
  // A negative scan result counts as no words: GETUSER, which wants 0, still goes on, while the
  // other rows are refused with 1.
  if (read < 0) read = 0;
  if (read < wanted) return 1;
  // The rows are compared by address; these two are the ones that carry a command as their second
  // word.
  if (&row == &kAddRight || &row == &kRemoveRight) {
    char id[16];
    // The recorder reads a number there; a name it would take for no command.
    if (!cv1_right_command_id(words[1], id, sizeof id)) {
      // An unknown command word is answered here with result 0, and nothing is sent to the
      // recorder.
      cv1_answer("NOK SYNTAX");
      return 0;
    }
    // The id has at most 15 characters, so it fits the 256 of words[1].
    std::strcpy(words[1], id);
  }
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set(row.word, row.type, row.description, 1, &command);
  if (!root) return 1;
  for (int i = 0; i < wanted; i++) {
    // The tree still belongs to this function until cv1_exchange is called, so a child that cannot
    // be added means freeing all of it.
    if (kxp_form_add_child(command, row.children[i], words[i]) == 0) {
      kxp_form_free_all(root);
      return 1;
    }
  }
  return cv1_exchange(root, row.logType, read_security_reply, const_cast<SecurityRow *>(&row));
}

}  // namespace

// These two give other translators the same reading with a fixed row; the context they receive is
// ignored, so callers need not know SecurityRow.
void cv1_read_user_list_reply(kxp_handle parser, void *) { read_security_reply(parser, const_cast<SecurityRow *>(&kGetUser)); }
void cv1_read_rights_reply(kxp_handle parser, void *) { read_security_reply(parser, const_cast<SecurityRow *>(&kGetRight)); }

int cv1_get_user(char *text, int *count) { return run_security(kGetUser, text, count); }
int cv1_get_right(char *text, int *count) { return run_security(kGetRight, text, count); }
int cv1_add_user(char *text, int *count) { return run_security(kAddUser, text, count); }
int cv1_remove_user(char *text, int *count) { return run_security(kRemoveUser, text, count); }
int cv1_add_right(char *text, int *count) { return run_security(kAddRight, text, count); }
int cv1_remove_right(char *text, int *count) { return run_security(kRemoveRight, text, count); }

// Scans the words a second time, since run_security keeps its own copy local. A line with missing
// words leaves them empty here and is refused there with 1, so the stored login stays as it was.
int cv1_change_secret(char *text, int *count) {
  if (!count) return 1;
  char user[256] = "", secret[256] = "";
  cv1_scan(text, *count, "%*s " CV1_SECURITY_FIELD " " CV1_SECURITY_FIELD, user, secret);
  int result = run_security(kChangeSecret, text, count);
  // The logged-in user's own secret goes with the next sets once accepted.
  if (result == 0 && reply[0] == 'O' && reply[1] == 'K' && std::strcmp(user, _auth_user) == 0)
    std::snprintf(_auth_secret, sizeof _auth_secret, "%s", secret);
  return result;
}

// The line is composed in a local buffer and its length passed by pointer, as handlers may
// overwrite both. One of 1024 characters or more is refused with 1 rather than run cut short.
int cv1_run(int (*handler)(char *, int *), const char *format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0 || n >= static_cast<int>(sizeof line)) return 1;
  return handler(line, &n);
}
