/* Requests and records of the transient board "/dev/pq_transient". The board
 * samples four channels into a memory of 0x40000 sample instants, triggers on
 * its level register (|raw - 2048| >= 2 x level on any channel) or at once on
 * rate + 0x100, and keeps 4 x post instants after the trigger. Register and
 * status requests take a pointer to one 32-bit word (values are 16 bits wide);
 * a read delivers 16-bit words, four per sample instant (see PQ_TN_WORD_*),
 * from 4 x (65537 - post) instants before the trigger onwards.
 * open() fails with ENODEV without a board and with EBUSY while another
 * process holds it. */
#ifndef PQ_TRANSIENT_H
#define PQ_TRANSIENT_H

#include <stdint.h>

#include "pq_drvtime.h"

#define PQ_TRANSIENT_PATH "/dev/pq_transient"

#define PQ_TN_IOC_RESET 0xBA00u          /* no argument: stop and reset */
#define PQ_TN_IOC_WRITE_LEVEL 0x4004BA01u /* in: level code 0..1023, 0xffff = never */
#define PQ_TN_IOC_WRITE_RATE 0x4004BA02u  /* in: rate code, + 0x100 starts at once */
#define PQ_TN_IOC_WRITE_POST 0x4004BA03u  /* in: post-trigger groups of 4 instants */
#define PQ_TN_IOC_READ_STATUS 0x8004BA04u /* out: status bits below */
#define PQ_TN_IOC_READ_TIME 0x8004BA06u   /* out: time_info_t */
#define TRANSIENT_GET_STATUS PQ_TN_IOC_READ_STATUS

#define PQ_TN_STAT_POWERUP 0x1u
#define PQ_TN_STAT_ARMED 0x2u
#define PQ_TN_STAT_TRIGGERED 0x4u
#define PQ_TN_STAT_READY 0x8u

#define PQ_TN_LEVEL_NEVER 0xFFFFu
#define PQ_TN_RATE_START 0x100u
#define PQ_TN_MEMORY 0x40000 /* sample instants */
#define PQ_TN_CHANNELS 4
#define PQ_TN_READ_CHUNK 2048

/* One sample word: channel, beyond-level mark, out-of-range mark, value. */
#define PQ_TN_WORD_CHANNEL(w) (((w) >> 14) & 0x3u)
#define PQ_TN_WORD_BEYOND 0x2000u
#define PQ_TN_WORD_RANGE 0x1000u
#define PQ_TN_WORD_VALUE(w) ((w) & 0xFFFu)
#define PQ_TN_ZERO 2048

/* Time source of the board time. */
#define INFO_INVAL (-1)
#define INFO_GPS_NOSYNC 0
#define INFO_GPS_SYNC 1

typedef struct {
    pq_drvtime_t time; /* time of the record's trigger */
    int32_t gps_sync;  /* INFO_INVAL until the board has triggered */
} time_info_t;
PQ_DRV_SIZE_CHECK(time_info_t, 12);

#endif
