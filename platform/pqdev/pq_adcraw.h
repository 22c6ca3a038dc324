/* Requests and records of the raw-sample device "/dev/pq_adcraw".
 * A read returns up to PQ_ADCRAW_READ_MAX bytes: an 8-byte header (int32
 * seconds, uint32 nanoseconds of the first record's conversion time plus the
 * converter latency) and whole records of n_ch int16 samples (selected inputs
 * in ascending order), a uint32 tick count and a 16-bit status word, all
 * little-endian. Requests are told apart by their number; the offset record
 * request carries a 20-byte record although its number encodes 4 bytes. */
#ifndef PQ_ADCRAW_H
#define PQ_ADCRAW_H

#include <stdint.h>

#include "pq_drvtime.h"

#define PQ_ADCRAW_PATH "/dev/pq_adcraw"

#define PQ_ADCRAW_IOC_GET_AVAIL 0x80049A01u          /* out int: bytes ready */
#define PQ_ADCRAW_IOC_READ_NS24_PER_TICK 0x80049A03u /* out uint32: ns x 2^24 per tick */
#define PQ_ADCRAW_IOC_SET_GPS_TIMEOUT 0x40049A04u    /* in int */
#define PQ_ADCRAW_IOC_GET_GPS_TIMEOUT 0x80049A05u    /* out int */
#define PQ_ADCRAW_IOC_SET_NS24_PER_TICK 0x40049A07u  /* in int: ns x 2^24 per tick */
#define PQ_ADCRAW_IOC_START_OFFSET 0x40049A08u       /* in: NUL-terminated hex mask text */
#define PQ_ADCRAW_IOC_READ_OFFSET 0xC0049A09u        /* in/out offset_data_t, ch set */

#define PQ_ADCRAW_HEADER_SIZE 8
#define PQ_ADCRAW_READ_MAX 4096
#define PQ_ADCRAW_RECORD_SIZE(n_ch) (2 * (n_ch) + 6)

/* Tick length of the recorder's clock before any calibration: 25 ns. */
#define PQ_ADCRAW_NS24_DEFAULT (25u << 24)

/* Bits of a record's status word. */
#define PQ_ADCRAW_STATUS_DISCARD 0x4u
#define PQ_ADCRAW_STATUS_PLL_NOLOCK 0x4000u

/* The driver's record of one input's last zero-offset measurement. */
typedef struct {
    int32_t ch;
    pq_drvtime_t timestamp; /* time of the measurement; 0 before the first */
    int32_t offset;         /* measured offset in ADC counts */
    int32_t offset2;
} offset_data_t;
PQ_DRV_SIZE_CHECK(offset_data_t, 20);

#endif
