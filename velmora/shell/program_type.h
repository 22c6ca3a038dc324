// Program-wide holders: the active program type (1, 2 or 4), the kind of the
// connected recorder, and the table-export option flags.
#pragma once

void Set_ProgrammType(int type);
int Get_ProgrammType(void);
// The active program type when it is 1 or 4, else 0.
int CORVAN1K2K(void);
void Set_ConnectedDevice(int kind);
int Get_ConnectedDevice(void);

int set_excel_convertstate(int decimal, int column, int timeResolution);
int get_excel_convertstate(void);
int get_excel_tabsstate(void);
int get_time_resolution_flag(void);
