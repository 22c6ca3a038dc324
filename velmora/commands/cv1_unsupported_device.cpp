// Service commands of first-generation recorders that second-generation ones
// lack: the mailbox write answers them "NOK Unknown command", the
// first-level GETVLMNAME request fails.
#include <cstdio>

#include "cv1_device_commands.h"

namespace {

int unsupported(const char *handler) {
  std::fprintf(stderr, "%s not implemented yet.\n", handler);
  return 1;
}

}  // namespace

int cv1_win_31_start(char *, int *) { return unsupported("cv1_win_31_start"); }
int cv1_win_31_stop(char *, int *) { return unsupported("cv1_win_31_stop"); }
int cv1_synt_signal(char *, int *) { return unsupported("cv1_synt_signal"); }
int cv1_set_do_ao(char *, int *) { return unsupported("cv1_set_do_ao"); }
int cv1_set_baud(char *, int *) { return unsupported("cv1_set_baud"); }
int cv1_set_ad_clr(char *, int *) { return unsupported("cv1_set_ad_clr"); }
int cv1_flik_test(char *, int *) { return unsupported("cv1_flik_test"); }
int cv1_get_vlm_name(char *, int *) { return unsupported("cv1_get_vlm_name"); }
