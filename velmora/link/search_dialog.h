// The network search dialog (panel 12 of "vlm695.uir"): search behind a
// broadcast address, connect to a found recorder or save them as stations.
#pragma once

#include "device_search.h"

enum {
  kSearchPanel = 12,
  kSearchButton = 2,
  kSearchConnect = 3,
  kSearchSave = 4,
  kSearchAddress = 5,
  kSearchClose = 6,
  kSearchTable = 7,
  kSearchDirect = 8,
  kSearchAdapters = 9,
  kSearchPanelState = 16,
};

extern FoundDevice *m_IpAdrSearchResult;
extern int g_SearchResultPanel;
extern int g_SearchResultTable;

int Panel_Search_IP_Addresses(void);
int Search_IP_Search(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Search_IP_Close(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Search_IP_Connect(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Search_IP_Save(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Search_IP_DisplaySelection(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Search_IP_DirectConnection(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Search_BroadCastAddress(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int SearchNetChange(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
// Any address field: digits and "." only, Enter moves on; with callback data
// the control it names is dimmed while the text is no dotted address.
int IP_Address_Input(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

void SearchDialog_RegisterCallbacks(void);
