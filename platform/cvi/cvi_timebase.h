// The run-time's calendar time: unsigned 32-bit seconds since 1900-01-01
// 00:00:00 UTC, as the program stores and exchanges it. 32 bits since 1900
// wrap on 2036-02-07 06:28:16 UTC; this layer reads every value in the window
// 1970-01-01 .. 2106-02-07, so values below the 1970 offset count as past the
// wrap and times after 2036 keep working. Times before 1970 cannot be shown.
// These are the layer's own functions; the C library's are left alone.
#pragma once

#include <ctime>

typedef unsigned int cvi_time_t;
#define CVI_UNIX_EPOCH_OFFSET 2208988800u  // 1970-01-01 in seconds since 1900

// Now; the settings' [Clock] PinnedTime (UTC) holds it at one moment for tests.
cvi_time_t cvi_time(cvi_time_t *t);
cvi_time_t cvi_time_from_unix(long long unixSeconds);  // modulo 2^32
long long cvi_time_to_unix(cvi_time_t t);
cvi_time_t cvi_mktime(struct tm *local);  // (cvi_time_t)-1 when the time cannot be represented
struct tm *cvi_localtime(const cvi_time_t *t);  // static result, like the C library's
struct tm *cvi_gmtime(const cvi_time_t *t);
