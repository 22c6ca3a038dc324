/*
 * Wraps the tree builders so that a chain of additions can be written without testing each one.
 * Every method refuses once failed_ is set or its node is null, and passes its outcome to ok(),
 * which keeps the first failure. Callers can therefore hand a null result on and ask failed() once
 * at the end.
 */
#include "def_build.h"

#include "kxp.h"
#include "xml/xml_utils.h"

namespace {
// The builders answer with a 1-based position, 0 or less meaning failure. The children array is
// read after the addition, so it already contains the new node.
kxp_form_node *at(kxp_form_node *parent, int position) {
  return position > 0 ? parent->children[position - 1] : nullptr;
}
}  // namespace

kxp_form_node *DefBuild::child(kxp_form_node *parent, const char *name, const char *text) {
  if (failed_ || !parent) return ok(false), nullptr;
  kxp_form_node *node = at(parent, kxp_form_add_child(parent, name, text));
  ok(node != nullptr);
  return node;
}

kxp_form_node *DefBuild::element(kxp_form_node *parent, const char *name, const std::string &text,
                                 const char *attribute, const std::string &value) {
  if (failed_ || !parent) return ok(false), nullptr;
  kxp_form_node *node = at(parent, kxp_util_add_element(parent, name, text.c_str(), attribute, value.c_str()));
  ok(node != nullptr);
  return node;
}

kxp_form_node *DefBuild::command(kxp_form_node *parent, const char *type, const char *description) {
  if (failed_ || !parent) return ok(false), nullptr;
  kxp_form_node *node = at(parent, kxp_util_add_command(parent, type, description));
  ok(node != nullptr);
  return node;
}

bool DefBuild::attribute(kxp_form_node *node, const char *name, const std::string &value) {
  if (failed_ || !node) return ok(false);
  return ok(kxp_form_add_attribute(node, name, value.c_str()) > 0);
}
