// Adding to a translation's element tree under the builders' contract: every
// addition is tested, and after the first one that fails nothing more is
// added and the failure stays (no later step clears it).
#pragma once

#include <string>

#include "xml/xml_formatter.h"

class DefBuild {
 public:
  bool failed() const { return failed_; }
  // The new child, null once anything failed.
  kxp_form_node *child(kxp_form_node *parent, const char *name, const char *text);
  kxp_form_node *child(kxp_form_node *parent, const char *name, const std::string &text) {
    return child(parent, name, text.c_str());
  }
  kxp_form_node *element(kxp_form_node *parent, const char *name, const std::string &text, const char *attribute,
                         const std::string &value);
  kxp_form_node *command(kxp_form_node *parent, const char *type, const char *description);
  bool attribute(kxp_form_node *node, const char *name, const std::string &value);
  // Records the result of a builder or an operation that answers 0 on success.
  bool step(int result) { return ok(result == 0); }
  bool ok(bool done) {
    if (!failed_ && !done) failed_ = true;
    return !failed_;
  }

 private:
  bool failed_ = false;
};
