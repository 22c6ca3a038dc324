/*
 * Translates the legacy line that removes one measurement into a command set and sends it; the
 * line must hold both a name and a version, otherwise the result is 1.
 */
#include "cv1_frame.h"
#include "cv1_measurement_commands.h"

int cv1_remove_measurement(char *text, int *count) {
  char name[128], version[128];
  if (!count || cv1_scan(text, *count, "%*s " CV1_NAME_FIELD " " CV1_NAME_FIELD, name, version) != 2) return 1;
  cv1_measurement_name(name, 1);
  kxp_form_node *root = cv1_measurement_set("REMOVEMEASUREMENT", "remove_measurement",
                                            "Measurement command that remove a measurement", name, version, nullptr);
  return root ? cv1_exchange(root, "remove_measurement", nullptr, nullptr) : 1;
}
