// The GPS receiver settings of the connected recorder: "GPS.TXT" in the
// recorder's command folder for the first-generation edition, GETGPS/SETGPS
// for the second; the Corvan1D edition shows the defaults and sends nothing.
// Panel 4 of "service.uir".
#pragma once

enum {
  kGpsPanel = 4,
  kGpsReceiver = 2,
  kGpsPulseSlope = 3,
  kGpsPulseTime = 4,
  kGpsTzOffset = 5,
  kGpsOk = 6,
  kGpsCancel = 7,
};

// Opens the dialog as a popup; returns its panel (negative when it cannot load).
int GpsOptionConfiguration(void);
int GpsOptionConfiguration_OK(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int GpsOptionConfiguration_Abbruch(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
int GpsOptionConfiguration_GpsReceiver(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
int GpsOptionConfiguration_PulseSlope(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
int GpsOptionConfiguration_PulseTime(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
int GpsOptionConfiguration_TzOffset(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);
int GpsOptionConfiguration_PanelCallBack(int panel, int event, void *callbackData, int eventData1, int eventData2);
