/*
 * Decodes an 18-character telegram by fixed positions. The pattern is matched first because the
 * later steps index the text without checking it again; then the two hexadecimal characters and
 * the time are read, and last the status bits decide whether that time may be used. Only a
 * telegram with bit 3 set moves LastSynchronisedTime, from which the hold-over limit is measured.
 */
#include "protocol/client/gps/TGpsHopf6021.h"

#include <termios.h>

#include "protocol/client/gps/TelegramFields.h"
#include "protocol/client/gps/TelegramReading.h"

namespace {

const TTelegramReading Reading{18, TGpsHopf6021::LoggerName, "HOPF6021", false};

// Takes either case, so 'c' and 'C' both give 12; on any other character value keeps what it had.
bool HexDigitValue(char digit, int &value)
{
    if (digit >= '0' && digit <= '9')
        value = digit - '0';
    else if (digit >= 'a' && digit <= 'f')
        value = digit - 'a' + 10;
    else if (digit >= 'A' && digit <= 'F')
        value = digit - 'A' + 10;
    else
        return false;
    return true;
}

}  // namespace

// Each pair is an offset and a length, with STX at offset 0: {9, 2} covers characters 9 and 10. A
// change to the pattern has to keep these offsets and the length in step.
const TTelegramFormat TGpsHopf6021::TelegramFormat = {
    {{9, 2}, {11, 2}, {13, 2}, {3, 2}, {5, 2}, {7, 2}, {2, 1}, {1, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    "\002              \n\r\003",
    18,
};

TSerialSettings TGpsHopf6021::LineSettings(const std::string &device, int baudRate)
{
    return TSerialSettings(device, baudRate, CS8 | CREAD | CLOCAL, IGNBRK | ISTRIP, 0, 0);
}

TGpsHopf6021::TGpsHopf6021(TSerial *port, IRecorderClock *clock)
    : ATelegramReceiver(port, clock, Reading, "HOPF6021", "Hopf6021")
{
}

bool TGpsHopf6021::ParseTelegram(const std::string &telegram, timeval *gps_time, bool *warning)
{
    const char *text = telegram.c_str();
    if (!MatchTelegramPattern(TelegramFormat, text))
        return false;
    int status = 0;
    int check = 0;
    if (!HexDigitValue(text[TelegramFormat.Fields[TelegramStatus].Offset], status) ||
        !HexDigitValue(text[TelegramFormat.Fields[TelegramCheck].Offset], check))
        return false;
    // Must precede the status test, since both the synchronised and the hold-over branch use the
    // time it fills in.
    if (!ReadTelegramTime(TelegramFormat, text, gps_time))
        return false;
    // Bit 3: synchronised; bit 2 alone: running free on its own oscillator.
    if ((status & 0x8) != 0) {
        LastSynchronisedTime = *gps_time;
        *warning = false;
    } else if ((status & 0x4) != 0) {
        *warning = IsHoldOverSpent(*gps_time, LastSynchronisedTime, HoldOverLimit);
    } else {
        *warning = true;
    }
    return true;
}
