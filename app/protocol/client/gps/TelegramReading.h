// What the hopf 6021 and Meinberg receivers share: collecting one telegram
// between STX and ETX within the reading limits, reading its date and time
// fields, and the hold-over allowance after the last synchronised telegram.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TELEGRAMREADING_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TELEGRAMREADING_H

#include <string>

#include <sys/time.h>

#include "protocol/client/gps/TGpsByteReader.h"
#include "protocol/client/gps/TTelegramFormat.h"

struct TTelegramReading {
    unsigned Length;          // of an accepted telegram, STX and ETX included
    const char *LoggerName;
    const char *ProtocolName;  // in the reading-limit texts
    bool ReceiptAtStx;        // else at the ETX of the accepted telegram
};

const char Stx = '\002';
const char Etx = '\003';

// Up to 50 skipped telegrams of the wrong length and 30 telegram lengths of
// characters; false (logged) when the limits, the port or the clock fail.
bool ReadTelegram(TGpsByteReader &port, const TTelegramReading &rules, std::string &telegram,
                  timeval *receipt_time);

// Day, month, two-digit year, hour, minute and second of the format, range
// tested and converted as UTC into gps_time (microseconds 0). False, with
// gps_time untouched, when a field is missing or out of range.
bool ReadTelegramTime(const TTelegramFormat &format, const char *telegram, timeval *gps_time);

// True when the telegram's time lies more than limit seconds after the last
// synchronised one.
bool IsHoldOverSpent(const timeval &gps_time, const timeval &lastSynchronised, long limit);

#endif
