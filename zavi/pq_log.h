/* The daemon's one log function. Messages go to syslog (identity
 * "pq_cv2_zavi", facility LOCAL0) unless PQ_ZAVI_LOG names a file, which
 * machines without a syslog daemon (and the tests) read instead. */
#ifndef PQ_LOG_H
#define PQ_LOG_H

#include <syslog.h>

void zlog_open(void);
void zlog(int priority, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* Debug traces appear only with -d. */
#define zdebug(...)                          \
    do {                                     \
        if (zavi_status.debug)               \
            zlog(LOG_DEBUG, __VA_ARGS__);    \
    } while (0)

#endif
