#include "online_feeders.h"

int m4_aktiv[kOnlineFeeders];
char m4_abgang_name[kOnlineFeeders][kOnlineFeederTextSize];
char m4_abgang_phase1[kOnlineFeeders][kOnlineFeederTextSize];
char m4_abgang_phase2[kOnlineFeeders][kOnlineFeederTextSize];
char m4_abgang_phase3[kOnlineFeeders][kOnlineFeederTextSize];
char m4_unit[kOnlineFeeders][kOnlineFeederTextSize];
int m4_einheit = 0;

int OnlineM40Settings(int) { return 0; }
int OnlineFeeders_ReadReply(const char *, char (*)[kOnlineFeederRowSize]) { return -1; }
int OnlineFeeders_GetName(int, char *name) {
  if (name) name[0] = '\0';
  return 0;
}
const char *get_m4_abgang(int, int) { return nullptr; }
int *OnlineFeeders_Active(int) { return nullptr; }
char *get_m4_unit(int) { return nullptr; }
int get_m4_einheit(void) { return m4_einheit; }
