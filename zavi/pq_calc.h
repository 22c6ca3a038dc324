/* The acquisition thread: switches the acquisition hardware on while
 * capabilities are registered, reads raw sample blocks, combines the
 * inputs into measurement channels through the interconnection matrix and
 * drives every processing stage record by record, in the 2048-record
 * window of the 200 ms time base. Holds the daemon lock for a whole pass. */
#ifndef PQ_CALC_H
#define PQ_CALC_H

#include <stdint.h>

#include "pq_wire.h"

#define WINDOW_RECORDS 2048
#define CHANNELS_OFF 0
#define CHANNELS_ON 1

/* Sample status bits the daemon adds. */
#define ST_NO_SOFT_LOCK 0x100000u
#define ST_OVERRANGE 0x400000u
#define ST_PLL_NOLOCK 0x4000u
#define ST_RECORD_MASK 0x7C04u
#define SAMPLE_LIMIT 32700

typedef struct {
    int32_t fd_raw;
    int32_t fd_ctrl;
    int32_t bufsize_min; /* 2 n_ch + 14: the shortest read holding a record */
    int32_t n_ch;
    unsigned char *buf;
    double *raw;
    bool *ovrfl;
    int32_t *cnt_ovrfl;
    bool first_read; /* the acquisition's first records were read */
} wtdata_t;

struct interconnection;

void *working_thread(void *arg);
int working_thread_init(wtdata_t *wt);
void working_thread_close(wtdata_t *wt);
int working_thread_action(wtdata_t *wt);
int core_init(const struct interconnection *inter);
int channels_init(int mode, const struct interconnection *inter);

/* One sample record (n_ch little-endian int16 samples, uint32 ticks,
 * 16-bit status word): combine, then run the stages while measuring. */
void calc_record(wtdata_t *wt, const unsigned char *record);
void proc_loop_200ms(int *do_stat, timestamp_t *time_curr);
void proc_loop_200ms_final(timestamp_t time_curr);
/* Back to the start of a window, no resynchronisation pending (tests). */
void proc_loop_reset(void);

/* The time of a read's first record (header less latency) and its tick
 * count become the origin of the records' times; a header within a tick or
 * two of the time carried forward from the last read keeps that time. */
void calc_anchor(timestamp_t first, uint32_t ticks, uint32_t ns24);
/* The next read's header is taken as it stands (acquisition restarts). */
void calc_anchor_reset(void);

/* The interconnection changed: a failed hardware start is tried again. */
void acquisition_retry(void);

#endif
