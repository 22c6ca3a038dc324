// The online feeder measurement: "@RMSDATAON" on every call rebuilds the
// feeder names, phase names and units from the recorder's reply and the
// feeder list of evaluation set 17, then "GETONLINERMS" fetches a snapshot.
// The names serve the feeder evaluation, the result table, the graph
// read-outs and the feeder bars.
#pragma once

enum { kOnlineFeeders = 12, kOnlineFeederTextSize = 70, kOnlineFeederRowSize = 256, kOnlineFeederList = 23 };

extern int m4_aktiv[kOnlineFeeders];
extern char m4_abgang_name[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_abgang_phase1[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_abgang_phase2[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_abgang_phase3[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_unit[kOnlineFeeders][kOnlineFeederTextSize];
extern int m4_einheit;  // 1 when the last reply had units

// The feeder configuration and data request; the argument is not used. 0.
int OnlineM40Settings(int unused);
// Reads a configuration reply into the feeder state and returns the twelve
// row texts of list control 23 (each kOnlineFeederRowSize bytes) through
// rows; 0, -1 without "[[Aktiv]]" (rows all empty, state unchanged).
int OnlineFeeders_ReadReply(const char *reply, char (*rows)[kOnlineFeederRowSize]);

// Feeder index 0 .. 11; outside it the getters give null (or "" copied).
int OnlineFeeders_GetName(int feeder, char *name);  // 0; behind m4_get_abgang_name
// The feeder's name (which 0) or its phase 1 .. 3's; null for other which.
const char *get_m4_abgang(int feeder, int which);
int *OnlineFeeders_Active(int feeder);  // behind get_m4_aktiv
char *get_m4_unit(int feeder);
int get_m4_einheit(void);
