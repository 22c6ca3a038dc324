// What the measurement translators share: the name as the recorder keeps it
// and the command set naming one measurement.
#include <cstring>

#include "cv1_frame.h"
#include "cv1_measurement_commands.h"
#include "link/mailbox_emulation.h"
#include "xml/xml_utils.h"

void cv1_measurement_name(char *name, int cutAtFirstDot) {
  string_to_lower_case(name);
  if (!cutAtFirstDot) return;
  // "run.01.ndf" becomes "run", since the first dot decides, not the last.
  if (char *dot = std::strchr(name, '.')) *dot = '\0';
}

// The caller owns the returned tree. A null version leaves that element out; on failure the tree
// is freed and *command is not written.
kxp_form_node *cv1_measurement_set(const char *word, const char *type, const char *description, const char *name,
                                   const char *version, kxp_form_node **command) {
  kxp_form_node *commandNode = nullptr;
  kxp_form_node *root = cv1_command_set(word, type, description, 1, &commandNode);
  if (!root) return nullptr;
  // The returned position counts from 1, with 0 for failure: position 1 is children[0].
  int position = kxp_form_add_child(commandNode, "measurement", "");
  kxp_form_node *measurement = position ? commandNode->children[position - 1] : nullptr;
  if (!measurement || kxp_form_add_child(measurement, "name", name) == 0 ||
      (version && kxp_form_add_child(measurement, "version", version) == 0)) {
    kxp_form_free_all(root);
    return nullptr;
  }
  if (command) *command = commandNode;
  return root;
}
