/*
 * Builds the request that runs one named action on the recorder and turns the XML that comes back
 * into a status line and a response text. The request is a tree of command set, command, actions
 * and action, with the login at the root and the parameters under the action. The caller gets the
 * tree, writes it out, sends it, frees it, and then hands the parsed answer to the reader. The
 * login test compares the same user name that the request carries.
 */
#include "cv1_administration.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "cv1_frame.h"
#include "xml/xml_utils.h"

kxp_form_node *cv1_administration_set(const char *rootText, const char *description, const char *action,
                                      const std::vector<std::string> &parameters) {
  kxp_form_node *root = kxp_form_init("command_set", rootText);
  if (!root) return nullptr;
  // The add functions return a one-based position, with 0 for failure, so the new node is at
  // position - 1. Each step runs only if the one before it succeeded, and a failure travels down
  // as 0 or null to the single check at the end.
  int position =
      kxp_util_add_user(root, _auth_user, _auth_secret) ? kxp_util_add_command(root, "administer", description) : 0;
  kxp_form_node *command = position ? root->children[position - 1] : nullptr;
  position = command ? kxp_form_add_child(command, "actions", "") : 0;
  kxp_form_node *actions = position ? command->children[position - 1] : nullptr;
  position = actions ? kxp_form_add_child(actions, "action", "") : 0;
  kxp_form_node *node = position ? actions->children[position - 1] : nullptr;
  bool built = node && kxp_form_add_child(node, "name", action) != 0;
  // Parameters are added in the caller's order; after the first failure the rest are skipped.
  for (const std::string &parameter : parameters)
    built = built && kxp_form_add_child(node, "parameter", parameter.c_str()) != 0;
  if (!built) {
    kxp_form_free_all(root);
    return nullptr;
  }
  return root;
}

Cv1ActionOutcome cv1_read_action(kxp_handle parser, size_t responseMax) {
  Cv1ActionOutcome outcome;
  // An answer without any root element did not parse, so there is nothing further to look up.
  if (!cv1_has(parser, "/*", "")) {
    outcome.status = "NOK XML parser error";
    return outcome;
  }
  char failure[kCv1FailureField + 1];
  // A failure may be reported for the command or inside the action; either one ends the reading,
  // and the response stays empty.
  if (kxp_util_xpath_failure(parser, res_p, failure, sizeof failure) >= 0 ||
      kxp_util_xpath_text(parser, res_p, "/action/failure", failure, sizeof failure) >= 0) {
    outcome.status = std::string("NOK '") + failure + "' Unknown error";
    return outcome;
  }
  if (!cv1_has(parser, res_p, "/action/success")) {
    outcome.status = "NOK XML SYNTAX";
    return outcome;
  }
  char codeText[32] = "";
  int code = -1;
  // A missing or unreadable code becomes -1 and shares its message with negative codes. A code of
  // "0" gives "OK" and "3" gives "NOK Script error: 3".
  if (kxp_util_xpath_text(parser, res_p, "/action/code", codeText, sizeof codeText) < 0 ||
      std::sscanf(codeText, "%d", &code) != 1)
    code = -1;
  outcome.status = code == 0  ? "OK"
                   : code < 0 ? "NOK No script exit code found"
                              : "NOK Script error: " + std::to_string(code);
  // The response is read whatever the exit code was, so the output of a failed script is kept as
  // well. The extra byte holds the terminating zero.
  std::unique_ptr<char[]> response(new char[responseMax + 1]);
  if (kxp_util_xpath_text(parser, res_p, "/action/response", response.get(), static_cast<int>(responseMax + 1)) >= 0)
    outcome.response = response.get();
  return outcome;
}

int cv1_logged_in(void) { return std::strcmp(_auth_user, _def_user) != 0; }
