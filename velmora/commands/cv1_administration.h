// What ADMINISTER and CLRBOOT share: the administration command set (its
// text on the root instead of a description, one action with its
// parameters), the reading of an action's outcome, and the rule that the
// recorder's actions run only for a logged-in user.
#pragma once

#include <string>
#include <vector>

#include "kxp.h"

// Null when an element could not be added.
kxp_form_node *cv1_administration_set(const char *rootText, const char *description, const char *action,
                                      const std::vector<std::string> &parameters);

// The outcome of an action: the status line ("OK", "NOK Script error: 3",
// "NOK XML SYNTAX" ...) and, when the action ran, its response text (at
// most responseMax characters).
struct Cv1ActionOutcome {
  std::string status;
  std::string response;
};
Cv1ActionOutcome cv1_read_action(kxp_handle parser, size_t responseMax);

// 1 while a user other than the default one is logged in.
int cv1_logged_in(void);
