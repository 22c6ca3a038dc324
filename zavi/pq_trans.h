/* The transient board: its configuration and requests, the arming cycle,
 * the record start and read-out (pq_trans.cpp), the Transient triggers with
 * their stack of suspended ones and the transient capabilities
 * (pq_trans_trig.cpp), and the stored samples and events of a record
 * (pq_trans_event.cpp).
 * Locks: tn_sem guards tn_status and the trigger stack and is always taken
 * after the daemon lock. `trig`, `tlast`, `fd`, `tmp` and `bufsize_max`
 * change only with both locks held, so either one suffices to read them. */
#ifndef PQ_TRANS_H
#define PQ_TRANS_H

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>

#include "pq_transient.h"
#include "pq_trigger.h"
#include "pq_util.h"
#include "pq_wire.h"

typedef enum { TN_IDLE = 0, TN_ARMED = 1, TN_PROCESSING = 2 } tn_stat_t;

typedef struct {
    tn_config_t conf;      /* rate -1 until the first configuration */
    int level;             /* level register code of the armed trigger */
    int post;              /* post-trigger register value of the armed trigger */
    int bufsize_max;       /* samples per channel to read; 0 = no transient capability */
    unsigned char *tmp;    /* read buffer, with the first transient capability */
    trigger_t *trig;       /* the armed Transient trigger (one reference) */
    timestamp_t tlast;     /* board time of the last record's trigger */
    int fd;                /* the board, -1 when not open */
    bool sem_initialised;  /* tn_sem and pthread_attr exist */
    tn_stat_t tn_stat;
    bool gps_sync;         /* the last record's time was GPS-synchronised */
    pthread_attr_t pthread_attr;
} tn_status_t;

extern tn_status_t tn_status;
extern sem_t tn_sem;
extern filter_iir_t tn_highpass;

#define TN_HIGHPASS_HZ 1591.55
#define TN_READ_BUFFER 4096
#define TN_READY_TIMEOUT_MS 3000
#define TN_ST_BEYOND 0x800000u
#define TN_ST_RANGE 0x400000u
#define TN_ST_NOSYNC 0x1000u

/* Arming and reading threads that have not ended yet. */
int tn_threads_running(void);
/* Creates tn_sem and the thread attributes on first use; 0 or -1. */
int tn_setup(void);
/* Sample period of a rate code in ns, -1 for a code not in the table. */
int tn_rate_period_ns(int rate);
int tn_get_timeunit_ns(void);
/* Level register code of a level in the channel's unit: level / scale / 2
 * + 0.5, clamped to 0..1023; -1 when that is not a number. */
int tn_level_code(double level, double scale, int *code);
/* Number of 10 ms waits for the pre-trigger memory to fill. */
int tn_arm_waits(int post, int period_ns);
/* A time moved on by ns nanoseconds (64-bit arithmetic). */
timestamp_t tn_time_add_ns(timestamp_t t, int64_t ns);

/* Board requests; with fd -1 the device is opened and closed around the
 * request. The request's result, -1 when the device cannot be opened. */
int tn_reset(int fd);
int tn_writelevel(int fd, uint16_t level);
int tn_writerate(int fd, uint16_t rate);
int tn_writepost(int fd, uint16_t post);
int tn_readstat(int fd, uint16_t *status);
int tn_readtime(int fd, time_info_t *info);

int tn_arm(void);
/* Starts a record; entered with tn_sem held, leaves it released. */
class pq_lock_guard;
/* Reads the board time and starts the reading thread; tn_sem, held through
 * lock, is let go while the thread starts. */
int tn_read(pq_lock_guard &lock);

/* Transient triggers (tn_sem held by the caller for activate, push, pop). */
int tn_trig_activate(trigger_t *t);
int tn_trig_push(trigger_t *t);
int tn_trig_pop(trigger_t **t);
/* Triggers on the stack, newest last (for tests and the release step). */
int tn_trig_stack(trigger_t **out, int max);

/* The record's book-keeping, with the daemon lock and tn_sem held. */
/* A capability has read part of the previous record and not all of it. */
bool tn_unfinished_read(void);
/* Settles the readers' lost counts, empties the ring buffers for the new
 * record starting at start_ns, and creates the start event. */
void tn_record_start(timestamp_t board_time, int64_t start_ns);
/* Stores the four words of sample index i. */
void tn_store_group(int i, const uint16_t words[4]);
void tn_mark_not_empty(void);
void tn_event_start(int ch, timestamp_t time);
void tn_event_end(int ch, timestamp_t time, double value, timestamp_t duration, uint32_t status);
void tn_generate_event_end(timestamp_t board_time);

void tn_clear_all(void);
/* The arming cycle, run after each acquisition pass. */
void tn_process(void);
double tn_get_timeunit(void);
int tn_wconfig(const tn_config_t *config);
void tn_rconfig(tn_config_t *config);

#endif
