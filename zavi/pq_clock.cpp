/* The daemon's clock: the recorder's clock of the acquisition device
 * layer (the system's clock on a real recorder, the simulator's virtual
 * clock when it runs faster than real time). */
#include "pq_clock.h"

#include "pqdev_clock.h"

timestamp_t zavi_now(void)
{
    struct timespec ts;
    pqdev_clock_gettime(CLOCK_REALTIME, &ts);
    timestamp_t t;
    t.sec = static_cast<int32_t>(ts.tv_sec);
    t.ns = static_cast<uint32_t>(ts.tv_nsec);
    return t;
}

time_t zavi_time(void) { return zavi_now().sec; }

void zavi_delay(int ms) { pqdev_delay_ms(ms); }
