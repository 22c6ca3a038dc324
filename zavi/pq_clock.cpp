/* The daemon's clock over the real-time clock. */
#include "pq_clock.h"

#include "pq_util.h"

timestamp_t zavi_now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    timestamp_t t;
    t.sec = static_cast<int32_t>(ts.tv_sec);
    t.ns = static_cast<uint32_t>(ts.tv_nsec);
    return t;
}

time_t zavi_time(void) { return zavi_now().sec; }

void zavi_delay(int ms) { delay(ms); }
