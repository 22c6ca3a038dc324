/* The time stamp the acquisition drivers put into their records: seconds and
 * nanoseconds of the recorder's clock, in the same layout as the daemon's
 * timestamp_t, so records can be copied field by field. */
#ifndef PQ_DRVTIME_H
#define PQ_DRVTIME_H

#include <stdint.h>

typedef struct {
    int32_t sec;
    uint32_t ns;
} pq_drvtime_t;

/* The driver records have fixed sizes; these checks keep them so. */
#ifdef __cplusplus
#define PQ_DRV_SIZE_CHECK(type, size) static_assert(sizeof(type) == (size), #type)
#else
#define PQ_DRV_SIZE_CHECK(type, size) _Static_assert(sizeof(type) == (size), #type)
#endif

#endif
