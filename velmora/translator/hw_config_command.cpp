// The hardware configuration command: how the recorder uses its eight
// inputs. The matrix travels with row = input and col = logical channel,
// channel by channel, as the recorder files it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "def_build.h"
#include "def_commands.h"
#include "xml/xml_text.h"

namespace {

// Inputs the measuring system leaves without a coefficient: their probes are
// switched off.
bool without_coefficient(const ic_table *t, int input) {
  if ((t->system == 2 && input == 2) || (t->system == 4 && input == 1)) return true;
  return t->compute_3rd_current &&
         ((t->system == 0 && input == 6) || (t->system == 2 && input == 6) || (t->system == 4 && input == 5));
}

}  // namespace

int cv1_def_add_hw_config(kxp_form_node *root, ic_table *table, uint32_t coupling) {
  DefBuild b;
  kxp_form_node *command = b.command(root, "set_hardware_configuration", "Set input configuration");
  char mask[16];
  std::snprintf(mask, sizeof mask, "%08x", static_cast<unsigned>(table->mask));  // eight lower-case digits
  b.child(command, "system", xml_number(table->system));
  b.child(command, "mask", mask);
  b.child(command, "channels", xml_number(table->channels));

  kxp_form_node *probes = b.child(command, "probe_types", "");
  for (int i = 0; i < kIcProbeInputs; i++) {
    // The table changes are made even after a failure: they are what the
    // translation's later readers of the table rely on.
    if (without_coefficient(table, i)) std::strcpy(table->probe_types[i], "OFF");
    b.element(probes, "value", table->probe_types[i], "id", xml_number(i));
    if (std::strstr(table->probe_types[i], "OFF")) table->scales[i] = 0;
  }
  b.child(command, "probe_change_timeout", "5000");

  kxp_form_node *couplings = b.child(command, "coupling", "");
  for (int i = 0; i < kIcProbeInputs; i++, coupling >>= 1)
    b.element(couplings, "value", (coupling & 1u) ? "DC" : "AC", "id", xml_number(i));

  kxp_form_node *offsets = b.child(command, "offsets", "");
  for (int i = 0; i < table->hw_count; i++) b.element(offsets, "value", xml_number(table->offsets[i]), "id", xml_number(i));
  kxp_form_node *scales = b.child(command, "scales", "");
  for (int i = 0; i < table->hw_count; i++) b.element(scales, "value", xml_number(table->scales[i]), "id", xml_number(i));

  kxp_form_node *matrix = b.child(command, "matrix", "");
  for (int r = 0; r < table->channels; r++)
    for (int c = 0; c < table->hw_count; c++) {
      kxp_form_node *value =
          b.element(matrix, "value", xml_number(table->matrix[r * table->hw_count + c]), "row", xml_number(c));
      b.attribute(value, "col", xml_number(r));
    }

  if (table->transient_sample_rate > 0) {
    // A rate that 32 bits cannot carry is no rate the board can sample at:
    // the command fails rather than send a wrapped number.
    const double rounded = std::floor(table->transient_sample_rate + 0.5);
    if (b.ok(rounded <= INT32_MAX)) b.child(command, "transient_sample_rate", xml_number(static_cast<int>(rounded)));
  }
  return b.failed() ? 1 : 0;
}
