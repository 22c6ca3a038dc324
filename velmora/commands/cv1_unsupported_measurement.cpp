// Commands of first-generation recorders that second-generation ones lack:
// the mailbox write answers them "NOK Unknown command".
#include <cstdio>

#include "cv1_measurement_commands.h"

int cv1_set_md_string(char *, int *) {
  std::fputs("cv1_set_md_string not implemented yet.\n", stderr);
  return 1;
}
int cv1_get_md_string(char *, int *) {
  std::fputs("cv1_get_md_string not implemented yet.\n", stderr);
  return 1;
}
int cv1_reset_alarm(char *, int *) {
  std::fputs("cv1_reset_alarm not implemented yet.\n", stderr);
  return 1;
}
int cv1_rename_tcp(char *, int *) {
  std::fputs("cv1_rename_tcp not implemented yet.\n", stderr);
  return 1;
}
int cv1_rename_beui(char *, int *) {
  std::fputs("cv1_rename_beui not implemented yet.\n", stderr);
  return 1;
}
