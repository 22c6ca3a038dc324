// Reading a received time telegram against its TTelegramFormat. Both
// functions only read; the receivers match first, then read the fields.
#ifndef CV2APP_PROTOCOL_CLIENT_GPS_TELEGRAMFIELDS_H
#define CV2APP_PROTOCOL_CLIENT_GPS_TELEGRAMFIELDS_H

#include "protocol/client/gps/TTelegramFormat.h"

// True when every non-blank pattern character equals the telegram's character
// at the same position and the telegram does not end before the pattern;
// characters beyond the pattern are not looked at.
bool MatchTelegramPattern(const TTelegramFormat &format, const char *telegram);

// The signed decimal number inside field index: leading blanks, one optional
// sign and the digits all count against the field's width. False, and value
// untouched, when no digit lies inside the field (or the field starts beyond
// the telegram's end, or the index is outside the table).
bool ReadTelegramNumber(const TTelegramFormat &format, const char *telegram, int index, int &value);

#endif
