// The configure command: the recorder's system parameters of a measurement.
#include "def_build.h"
#include "def_commands.h"
#include "xml/xml_text.h"

int cv1_def_add_configure(kxp_form_node *root, double nominal_freq, int mode, int flag_mask) {
  DefBuild b;
  kxp_form_node *command = b.command(root, "request_configure", "Configure system parameters");
  b.child(command, "frequency", nominal_freq <= 55.0 ? "0" : "1");  // 50 Hz class up to 55 Hz
  b.child(command, "mode", xml_number(mode));
  b.child(command, "channel", "0");
  b.child(command, "windowing", "0");
  b.child(command, "flag_mask", xml_number(flag_mask));
  return b.failed() ? 1 : 0;
}
