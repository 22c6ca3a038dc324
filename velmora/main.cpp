// The PC program's entry: the services of the layers above the shell are
// handed to it, the callbacks of the shell, the station editor and the
// device search are made known to the run-time by name, then start-up runs.
#include "program_services.h"
#include "search_dialog.h"
#include "station_editor.h"
#include "velmora_main.h"
#include "vlm695.h"

int main(int argc, char **argv) {
  Velmora_RegisterServices();
  Vlm695_RegisterCallbacks();
  StationEditor_RegisterCallbacks();
  SearchDialog_RegisterCallbacks();
  return VelmoraMain(argc, argv);
}
