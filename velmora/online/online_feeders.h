// The online feeder measurement: "@RMSDATAON" on every call rebuilds the
// feeder names, phase names and units from the recorder's reply and the
// feeder list of evaluation set 17, then "GETONLINERMS" fetches a snapshot.
// The names serve the feeder evaluation, the result table, the graph
// read-outs and the feeder bars.
#pragma once

enum {
  kOnlineFeeders = 12,
  kOnlineFeederTextSize = 70,
  kOnlineFeederRowSize = 256,
  kOnlineFeederList = 23,   // list control of the set panel
  kOnlineFeederNameCopy = 64,  // what m4_get_abgang_name's callers hold
};

extern int m4_aktiv[kOnlineFeeders];
extern char m4_abgang_name[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_abgang_phase1[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_abgang_phase2[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_abgang_phase3[kOnlineFeeders][kOnlineFeederTextSize];
extern char m4_unit[kOnlineFeeders][kOnlineFeederTextSize];
extern int m4_einheit;  // 1 when the last reply had units

// The feeder configuration and data request; the argument is not used. 0.
int OnlineM40Settings(int unused);

// What a configuration reply makes of the feeder list: whether it named the
// active feeders (then the twelve rows are appended to the list) and the
// feeders (then the list is cleared first).
struct OnlineFeederRows {
  bool active;
  bool feeders;
  char rows[kOnlineFeeders][kOnlineFeederRowSize];
};
// Reads the reply into the feeder state above and the rows; every field is
// copied bounded.
void OnlineFeeders_ReadReply(const char *reply, OnlineFeederRows *rows);

// Feeder index 0 .. 11; outside it the getters give null (or copy "").
// The evaluation reaches them as get_m4_abgang, get_m4_unit, get_m4_einheit
// and get_m4_aktiv through the program's services.
// Copies the feeder's name, at most 63 characters; 0.
int OnlineFeeders_GetName(int feeder, char *name);
// The feeder's name (which 0) or its phase 1 .. 3's; null for other which.
const char *OnlineFeeders_Abgang(int feeder, int which);
int *OnlineFeeders_Active(int feeder);  // outside: a flag that reads 0
char *OnlineFeeders_Unit(int feeder);
int OnlineFeeders_Einheit(void);
// Forgets every name, flag and unit (tests).
void OnlineFeeders_Reset(void);
