// The PC program's entry: the shell's callbacks are made known to the
// run-time by name, then start-up runs.
#include "velmora_main.h"
#include "vlm695.h"

int main(int argc, char **argv) {
  Vlm695_RegisterCallbacks();
  return VelmoraMain(argc, argv);
}
