// The PC program's entry: with a display the windows open, the program's
// services and callbacks are registered (program_callbacks.cpp), then
// start-up runs.
#include <cstdio>
#include <cstring>

#include "cvi_gtk.h"
#include "program_callbacks.h"
#include "shell/velmora_main.h"

namespace {

const char kUsage[] =
    "Usage: velmora [definition-file] [/debugcx2] [/tracecomm] [/localhost]\n"
    "Starts the PC program; a definition file (.def, .vdf) named first is opened at start.\n"
    "  /debugcx2   service panels and checks for second-generation recorders\n"
    "  /tracecomm  writes every recorder exchange to the trace file\n"
    "  /localhost  reaches a second-generation recorder on this machine\n"
    "\n"
    "The program opens its windows when a display is reachable (DISPLAY or\n"
    "WAYLAND_DISPLAY set); with PQ_HEADLESS set, or without a display, it runs\n"
    "headless: no window, popups take their default answer and are logged.\n"
    "On a server without a display: xvfb-run velmora\n";

bool asks_for_help(int argc, char **argv) {
  return argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

}  // namespace

int main(int argc, char **argv) {
  if (asks_for_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Without a window system the run-time stays the headless model.
  if (cvi_gtk_display_wanted()) cvi_gtk_start();
  Velmora_RegisterProgram();
  return VelmoraMain(argc, argv);
}
