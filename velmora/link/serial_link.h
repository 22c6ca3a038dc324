// The serial and modem link to a first-generation recorder (link modes 1 and
// 2): opening the port on `currentcom`, dialling and hanging up a modem, and
// single command lines with an additive check byte, time-outs and retries.
// One link at a time; everything runs in the user-interface thread.
#pragma once

#include "stations/link_mode.h"

enum {
  kSerialLineMax = 512,   // transmit and reply buffers of one exchange
  kSerialTries = 5,
  kVlmnameSize = 50,
  kVlmnameWord = 40,      // the recorder's name is at most this long
};

extern char vlmname[kVlmnameSize];   // first word of the answer to "getvlmname"
extern int serial_retries;           // tries used by comtalkCRC, kept across calls
extern int serial_crc_seen;          // 1 once a reply carried a valid check byte
extern int serial_read_protocol;     // 0 "FREADS", 1 "FREAD" (the block reader's choice)

// Controls of the connection popups that the link reads (panels 21 and 22
// of "vlm695.uir").
enum {
  kLinkSerialPortList = 4,
  kLinkModemPortList = 4,
  kLinkModemDialling = 6,
  kLinkModemNumber = 7,
};
// The modem panel (panel 8 of "vlm695.uir") shown while dialling.
enum { kModemDialPanel = 8, kModemDialNumber = 2, kModemDialHangup = 3, kModemDialAnswers = 4 };

// Replaces everything from the line's first CR by blank, check byte, blank,
// CR, LF and a terminating zero (the line needs room for 3 more bytes) and
// returns 1; a line without CR is left as it is and gives 0.
int addCRC(char *line);
// 1 when the reply is valid: its check byte matches, or it is in plain form
// and no reply of this link has carried a check byte yet.
int checkCRC(const char *reply);
// The same on a reply of the given length (the check byte may be 0).
int checkCRC_n(const char *reply, int length);
// One raw exchange on the port; the reply up to its final LF, or "" (valid
// until the next exchange).
char *comtalk(int port, const char *line, int lineCount);
// addCRC on the line (in place), then tries until a reply passes checkCRC;
// "" when every try failed. After a failed command the next gets one try.
char *comtalkCRC(int port, char *line);

// What a first reply read up to an LF needs: 0 complete (CR before the LF),
// 1 read on (the LF was a check byte after a blank), -1 refused.
int comtalk_reply_state(const char *reply, int length);

// Open the link from a connection popup; the recorder's first reply line, or
// "" when the port cannot be opened or the recorder does not answer.
char *initserdir(int panel, int baudRate);
char *initmodem(int panel, int baudRate);
// Hang-up button of the modem panel.
int hangup(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
