// The calibration's exchanges with the recorder as texts: its setups, the
// replies it reads (rights, sensor and probe texts, gains), and the commands
// it writes. No panel here, so the readers can be fuzzed.
#pragma once

#include <string>

enum {
  kCalTextLength = 128,   // a probe or sensor text
  kCalBlockLength = 130,  // its block in a reply: the text padded with blanks, CR LF
  kCalLineSearch = 20,    // a value line's end lies within this many characters
  kCalReplyStart = 4,     // after "OK" and the line end
  kCalMaxChannels = 40,
};

struct CalSetup {
  char name;                 // 'A', 'B' or 'C'
  const char *readCommand;   // "@GETEEGAIN" or "@GETGAIN"
  const char *extraCommand;  // "SETGAIN" or "READSENSID 1"
  int channels;
  int tableMode;  // 0 no values, 1 gains, 2 gains and second factors
  bool probeTexts, sensorTexts;
};
// The setup of a calibration kind: A when it equals the program type's
// CORVAN1K2K value, B for 2, C for 3; null for none.
const CalSetup *Cal_SetupFor(int kind, int corvan1k2k);

struct CalChannel {
  char probe[kCalTextLength + 1];
  char sensor[kCalTextLength + 1];
  float gain, factor2;
};

// Right 1-3 is granted by its own number or the fourth of "GETPWDRIGHTS",
// right 4 by the fourth alone; missing numbers grant nothing.
int Cal_RightGranted(const char *reply, int right);

// The sensor texts of "READSENSID 1" (trailing blanks, CR and LF cut). 0 when
// the reply is shorter than a block per channel; nothing is stored then.
int Cal_ReadSensorTexts(const char *reply, int channels, CalChannel *records);

// The read command's reply: the probe texts (as they stand), then the gains
// and second factors by table mode. 0 when a block or value line is
// missing; nothing is stored then.
int Cal_ReadValues(const char *reply, const CalSetup &setup, CalChannel *records);

// The gain write of the setup with every channel's values.
std::string Cal_GainWrite(const CalSetup &setup, const CalChannel *records);
// "WRITESENSID %d %.128s\r\n" and "WRITESENSIDX  %d 1 %.128s\r\n", channel from 1.
std::string Cal_ProbeWrite(int channel, const char *text);
std::string Cal_SensorWrite(int channel, const char *text);

// A text with its trailing blanks, CR and LF cut.
std::string Cal_Trimmed(const char *text);
