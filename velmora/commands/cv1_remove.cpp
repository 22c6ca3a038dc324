#include <cstring>

#include "cv1_frame.h"
#include "cv1_security_commands.h"
#include "link/link_logs.h"
#include "link/mailbox_emulation.h"

// Only the online data file may be removed, and it is not a file here: the
// request succeeds without deleting anything.
int cv1_remove(char *text, int *count) {
  if (!text || !count || *count < 0) return 1;
  cmd_log(stderr, "CMD remove:", text, *count, 0);
  char name[100];
  if (cv1_scan(text, *count, "%*s " CV1_REMOVE_FIELD, name) != 1) return 1;
  string_to_lower_case(name);
  if (!std::strstr(name, "00000000.rt")) return 1;
  text[0] = 'O';
  *count = 1;
  return 0;
}
