/*
 * Turns up to three numeric flags of a legacy line into empty child elements that name the
 * databases to clear, then sends the command set.
 */
#include "cv1_frame.h"
#include "cv1_measurement_commands.h"

int cv1_reset_database(char *text, int *count) {
  if (!count) return 1;
  int flags[3] = {0, 0, 0};  // a missing flag selects nothing
  cv1_scan(text, *count, "%*s %d %d %d", &flags[0], &flags[1], &flags[2]);
  kxp_form_node *command = nullptr;
  kxp_form_node *root = cv1_command_set("RESETDATABASE", "reset_database",
                                        "Database command that clears a specific database", 1, &command);
  if (!root) return 1;
  static const char *const kDatabases[3] = {"measurement", "data", "security"};
  for (int i = 0; i < 3; i++) {
    // Exactly 1 selects: "1 0 1" adds measurement and security, while a 2 adds nothing.
    if (flags[i] == 1 && kxp_form_add_child(command, kDatabases[i], "") == 0) {
      kxp_form_free_all(root);
      return 1;
    }
  }
  return cv1_exchange(root, "reset_database", nullptr, nullptr);
}
