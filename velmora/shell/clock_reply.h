// Readers of a recorder's reply to "GETTIME": "OK <local date time>", then
// on further lines its UTC date and time and its UTC seconds since 1970.
#pragma once

#include <ctime>

// The third line's seconds since 1970; false when the reply is a refusal
// ("N...") or has no third line with a number.
bool ParseGetTimeUtcSeconds(const char *reply, unsigned long long *unixSeconds);
// The local date and time after the first three characters ("%d.%d.%d
// %d:%d:%d"), as broken-down fields; false for a refusal or a malformed text.
bool ParseGetTimeLocal(const char *reply, struct tm *local);
