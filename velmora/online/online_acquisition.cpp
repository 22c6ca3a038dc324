#include "online_acquisition.h"

int g_RtOscConfig = 0;
int g_RtTnConfig = 0;
uint32_t m_DIConfig[kOnlineDigitalGroups] = {0, 0, 0};

int OnlineOscSettings(int, int) { return 0; }
char *init_oszi_rt(int, int, int, const char *, uint32_t *) { return nullptr; }
int OnlineTnSettings(int, int) { return 0; }
int trignow(const char *) { return 1; }
void rtdataoff(void) {}
