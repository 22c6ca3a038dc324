// The status line at the bottom of the main window: 13 text fields (file,
// station, online texts) and the online lamp.
#pragma once

enum {
  kStatusFields = 13,
  kStatusFirstField = 3,  // control of field 0; fields 1..12 are copies
  kStatusLamp = 4,
  kStatusLampSurround = 2,
  kLampConnected = 0x00E000,
  kLampConnecting = 0xFFE000,
  kLampOffline = 0xFF0000,
  kStatusValueColour = 0x000080,
};

int StatusZeile(int field, const char *text, int valueStyle);
// With 1 the fields are made first.
int StatusZeile_Formatieren(int create);
int StatusZeile_InsertFileName(const char *path);
int StatusZeile_InsertOnLineStatus(int state, const char *name, const char *second, const char *third,
                                   const char *fourth);
// 0 connecting, 1 connected, other values offline.
int StatusZeile_LedOnlineStatus(int state);
// The control that shows field 0..12 (0 before the fields exist).
int StatusZeile_FieldControl(int field);
void StatusLine_ResetForTests(void);
