/* The recorder's clock as the simulated recorder keeps it. On the real
 * recorder and in the simulator's "realtime" speed these are the system's
 * clocks and pauses (realtime: plus the offset that clock_settime applied,
 * so that setting the time never touches the host's clock). In "max" and
 * factor speeds a virtual clock runs: it starts at the scenario's start time,
 * follows the sample stream (max) or runs factor times real time, and is
 * shared by every process using the same simulator directory. A pause then
 * lasts until the virtual clock has moved on by its length; the thread that
 * reads the raw samples pauses really only briefly in "max" speed, so that
 * other threads get their turn while the stream runs flat out. */
#ifndef PQDEV_CLOCK_H
#define PQDEV_CLOCK_H

#include <sys/time.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* CLOCK_REALTIME and CLOCK_MONOTONIC (and their _COARSE forms) follow the
 * recorder's clock; other clocks are the system's. */
int pqdev_clock_gettime(clockid_t clock, struct timespec *ts);
/* CLOCK_REALTIME only: moves the recorder's clock (simulated: its offset). */
int pqdev_clock_settime(clockid_t clock, const struct timespec *ts);
int pqdev_gettimeofday(struct timeval *tv);
time_t pqdev_time(time_t *t);

int pqdev_nanosleep(const struct timespec *req, struct timespec *rem);
int pqdev_usleep(unsigned long usec);
unsigned pqdev_sleep(unsigned sec);
void pqdev_delay_ms(int ms);

/* 1 while a virtual clock runs (max or factor speed), else 0. */
int pqdev_clock_is_virtual(void);

#ifdef __cplusplus
}
#endif

#endif
