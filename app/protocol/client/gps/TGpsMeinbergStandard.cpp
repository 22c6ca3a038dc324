/*
 * Decodes 32-character telegrams in two layouts and converts their local time to UTC.
 * ParseTelegram picks the table whose pattern matches and reads the fields through it, so the
 * remaining steps are the same for both. The zone correction comes before the status marks because
 * LastSynchronisedTime must be kept in UTC: in local time a change between CET and CEST would
 * shift the hold-over by an hour.
 */
#include "protocol/client/gps/TGpsMeinbergStandard.h"

#include <termios.h>

#include "protocol/client/gps/TelegramFields.h"
#include "protocol/client/gps/TelegramReading.h"

namespace {

const TTelegramReading Reading{32, TGpsMeinbergStandard::LoggerName, "MeinbergStandard", true};

// The zone character's offset from UTC: "U" UTC, blank CET, "S" CEST.
bool ZoneCorrection(char zone, long &seconds)
{
    switch (zone) {
    case 'U': seconds = 0; return true;
    case ' ': seconds = 3600; return true;
    case 'S': seconds = 7200; return true;
    // An unknown zone character makes the whole telegram fail to parse, as no offset can be
    // assumed for it.
    default: return false;
    }
}

}  // namespace

// The status group starts at offset 27 and the zone character lies inside it at 29. The unlabelled
// table keeps the same distance, with 25 and 27.
const TTelegramFormat TGpsMeinbergStandard::TelegramFormat = {
    {{3, 2}, {6, 2}, {9, 2}, {18, 2}, {21, 2}, {24, 2}, {14, 1}, {27, 4}, {29, 1}, {0, 0}, {0, 0}, {0, 0}},
    "\002D:  .  .  ;T: ;U:  .  .  ;    \003",
    32,
};

const TTelegramFormat TGpsMeinbergStandard::UnlabelledTelegramFormat = {
    {{1, 2}, {4, 2}, {7, 2}, {14, 2}, {17, 2}, {20, 2}, {11, 1}, {25, 4}, {27, 1}, {0, 0}, {0, 0}, {0, 0}},
    "\002  .  .  ;  ;   :  :  ;        \003",
    32,
};

TSerialSettings TGpsMeinbergStandard::LineSettings(const std::string &device, int baudRate)
{
    return TSerialSettings(device, baudRate, CS7 | CSTOPB | PARENB | CREAD | HUPCL | CLOCAL,
                           IGNBRK | IGNPAR | ISTRIP, 0, 0);
}

TGpsMeinbergStandard::TGpsMeinbergStandard(TSerial *port, IRecorderClock *clock)
    : ATelegramReceiver(port, clock, Reading, "MEINBERG", "MeinbergStandard")
{
}

bool TGpsMeinbergStandard::ParseTelegram(const std::string &telegram, timeval *gps_time, bool *warning)
{
    const char *text = telegram.c_str();
    const TTelegramFormat *format = nullptr;
    if (MatchTelegramPattern(TelegramFormat, text))
        format = &TelegramFormat;
    else if (MatchTelegramPattern(UnlabelledTelegramFormat, text))
        format = &UnlabelledTelegramFormat;
    else
        return false;
    if (!ReadTelegramTime(*format, text, gps_time))
        return false;
    // A position, not a status value: 27 or 25 depending on the layout. The UTC mark of the
    // unlabelled layout is therefore looked for at offset 24.
    const unsigned status = format->Fields[TelegramStatus].Offset;
    // The unlabelled layout may mark its time as UTC just before the status
    // group, and then its zone character means nothing.
    const bool markedUtc = format == &UnlabelledTelegramFormat && text[status - 1] == 'U';
    if (!markedUtc) {
        long correction = 0;
        if (!ZoneCorrection(text[format->Fields[TelegramTimeZone].Offset], correction))
            return false;
        // Local time runs ahead of UTC, so the offset is subtracted: 14:00 with 'S' becomes 12:00,
        // and with a blank 13:00.
        gps_time->tv_sec -= correction;
    }
    // "#": not synchronised since power-up; "*": running on its oscillator.
    if (text[status] == '#') {
        *warning = true;
    } else if (text[status + 1] == '*') {
        *warning = IsHoldOverSpent(*gps_time, LastSynchronisedTime, HoldOverLimit);
    } else {
        // Reached only when neither mark is present, and the only place that restarts the
        // hold-over period. A '#' is tested first and so outweighs a '*'.
        LastSynchronisedTime = *gps_time;
        *warning = false;
    }
    return true;
}
