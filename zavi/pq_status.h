/* The daemon-wide state record. Guarded by its own semaphore `sem`
 * (the daemon lock), which the acquisition thread holds for a whole
 * processing pass and the command handlers for each state change. */
#ifndef PQ_STATUS_H
#define PQ_STATUS_H

#include <semaphore.h>
#include <stdint.h>
#include <time.h>

#define PQ_MAX_CHANNELS 16

typedef struct {
    sem_t sem;
    uint32_t usage;         /* registered capabilities except transient and sensor */
    uint32_t id_cnt;        /* next id of capabilities, triggers and events */
    bool initialised;       /* the acquisition thread's processing state is set up */
    bool terminate;         /* stop request to the acquisition thread */
    bool acq_failed;        /* the hardware could not start; retried later */
    uint32_t ns24_per_tick; /* ns per hardware tick times 2^24 */
    int free_start;
    int free_interval;
    int free_usage;
    bool windowing;
    int config_lock; /* synchronisation mode 2..5 */
    int ch_lock;     /* reference channel of the synchronisation */
    bool pll_locked;
    bool fft_locked;
    bool pll_off;
    int frequency; /* 0 = 50 Hz, 1 = 60 Hz */
    int n_win;     /* cycles per FFT window */
    bool fft_registered;
    double dind_alpha;
    int dind_usage;
    int totharm_nmax;
    int totharm_usage;
    bool debug;
    bool en50160_restored;
    bool run;
    time_t start_time;
    uint32_t flagging_mask;
    double udin2[PQ_MAX_CHANNELS];
    int udin_usage[PQ_MAX_CHANNELS];
} zavi_status_t;

extern zavi_status_t zavi_status;

/* FFT bins per harmonic order: the cycles in one window (10 at 50 Hz,
 * 12 at 60 Hz), 10 before any configuration. */
static inline int bins_per_order(void) { return zavi_status.n_win > 0 ? zavi_status.n_win : 10; }

#endif
