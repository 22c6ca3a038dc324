// Fixed-layout time telegrams (hopf 6021, Meinberg standard): where each
// field stands, and the characters every telegram of the layout carries.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TTELEGRAMFORMAT_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TTELEGRAMFORMAT_H

#include <cstdint>

// Offset counts from the STX at position 0; a width of 0 sets no limit.
struct TTelegramField {
    std::uint16_t Offset;
    std::uint16_t Width;
};

// Meanings of the field table's entries; entries a layout does not use, and
// 9 to 11 always, are {0, 0}.
enum TTelegramEntry {
    TelegramDay = 0,
    TelegramMonth = 1,
    TelegramYear = 2,  // two digits
    TelegramHour = 3,
    TelegramMinute = 4,
    TelegramSecond = 5,
    TelegramCheck = 6,
    TelegramStatus = 7,
    TelegramTimeZone = 8,
    TelegramEntryCount = 12
};

struct TTelegramFormat {
    TTelegramField Fields[TelegramEntryCount];
    // One character per telegram position; a blank stands for any character.
    const char *Pattern;
    std::uint32_t Length;
};

#endif
