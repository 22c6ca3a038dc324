// The one list of which translator answers which command word.
#include "cv1_bindings.h"

#include "cv1_measurement_commands.h"
#include "legacy_dispatch.h"

namespace {

const LegacyCommandRow kTranslators[] = {
    {"STOPMEASUREMENT", cv1_stop_measurement},
    {"REMOVEMEASUREMENT", cv1_remove_measurement},
    {"STARTMEASUREMENT", cv1_start_measurement},
    {"GETMEASUREMENT", cv1_get_measurement},
    {"GETMEASURELIST", cv1_get_measurement_list},
    {"RESETDATABASE", cv1_reset_database},
    {"SETMEASUREMENT", cv1_set_measurement},
    {"SETMDSTRING", cv1_set_md_string},
    {"GETMDSTRING", cv1_get_md_string},
    {"RESETALARM", cv1_reset_alarm},
    {"RENAME_TCP", cv1_rename_tcp},
    {"RENAME_BEUI", cv1_rename_beui},
};

}  // namespace

int Cv1Commands_Bind(void) {
  int missing = 0;
  for (const auto &row : kTranslators)
    if (LegacyDispatch_Bind(row.word, row.handler) != 0) missing++;
  return missing;
}
