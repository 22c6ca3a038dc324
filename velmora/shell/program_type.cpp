// Program-wide holders set at start-up, by the connection menus and by the
// table-options dialog.
#include "program_type.h"

// Setters and getters over file-level integers that start at 0 and last for the whole run, so a
// read before the first set gives 0. Values are stored unchecked.
static int g_activeProgramType = 0;
static int g_connectedDevice = 0;
static int g_excelDecimal = 0, g_excelColumn = 0, g_timeResolution = 0;

void Set_ProgrammType(int type) { g_activeProgramType = type; }
int Get_ProgrammType(void) { return g_activeProgramType; }
// Type 1 gives 1 and 4 gives 4, while 2 and the unset 0 both give 0.
int CORVAN1K2K(void) { return g_activeProgramType == 1 || g_activeProgramType == 4 ? g_activeProgramType : 0; }
void Set_ConnectedDevice(int kind) { g_connectedDevice = kind; }
int Get_ConnectedDevice(void) { return g_connectedDevice; }

int set_excel_convertstate(int decimal, int column, int timeResolution) {
  g_excelDecimal = decimal;
  g_excelColumn = column;
  g_timeResolution = timeResolution;
  return 0;
}
int get_excel_convertstate(void) { return g_excelDecimal; }
int get_excel_tabsstate(void) { return g_excelColumn; }
int get_time_resolution_flag(void) { return g_timeResolution; }
