/* The recorder's acquisition devices with the call shapes of the system
 * calls: open, read, write, ioctl, close on "/dev/pq_adcraw", "/dev/pq_control",
 * "/dev/pq_hwinit", "/dev/pq_transient", "/dev/pq_parport", "/dev/pq_eeprom"
 * and "/proc/pq_cv2/info". Where the device exists (below PQ_ROOT, if set)
 * the calls go to the kernel; otherwise the simulated recorder answers, with
 * signals from the scenario file named by PQ_SIM (built-in scenario without).
 * Any other path or descriptor is passed to the system call unchanged.
 * Results and errno are those of the system calls. Thread-safe. */
#ifndef PQDEV_H
#define PQDEV_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "pq_adcraw.h"
#include "pq_control.h"
#include "pq_eeprom.h"
#include "pq_hwinit.h"
#include "pq_parport.h"
#include "pq_transient.h"
#include "pqdev_clock.h"

#ifdef __cplusplus
extern "C" {
#endif

int pqdev_open(const char *path, int flags);
ssize_t pqdev_read(int fd, void *buf, size_t count);
ssize_t pqdev_write(int fd, const void *buf, size_t count);
int pqdev_ioctl(int fd, unsigned long request, void *arg);
int pqdev_close(int fd);

/* Loads the scenario now (PQ_SIM, PQ_SIM_SPEED) so that a program can refuse
 * to start on a bad one. 0, or -1 with "file:line: reason" in err. Without
 * this call the first simulated device or clock call loads it; a bad scenario
 * then makes every simulated open fail with EINVAL. */
int pqdev_sim_init(char *err, size_t size);

/* 1 when the path is answered by the simulated recorder, 0 when it reaches
 * the kernel. */
int pqdev_is_simulated(const char *path);

/* The directory of the simulator's shared files (state, clock, EEPROM areas,
 * board owner): "/tmp/pq_sim" below PQ_ROOT. 0, or -1 if it does not fit. */
int pqdev_sim_dir(char *buf, size_t size);

/* For tests and benchmarks: forget this process's simulated recorder (open
 * descriptors, stream, board, loaded scenario), so that the next call loads
 * the scenario named by PQ_SIM again. No simulated descriptor may be open. */
void pqdev_sim_reset(void);

/* For scripts: the scenario starts (again) at the recorder's next whole
 * second from the clock's start, in every process of this simulated
 * recorder: its timed items (dips, swells, interruptions, steps, jumps,
 * ramps, ripples, flicker, status spans, board impulses) count from there,
 * so they come after whatever the recorder did before (its start-up), in the
 * same phase of a whole-hertz waveform; the waveform runs on as it was.
 * hold = 1 holds them back until the next start. 0, or -1 with errno (ENODEV on a real recorder,
 * or the state file's error). */
int pqdev_sim_start_scenario(int hold);

/* For tests: load a scenario from text instead of PQ_SIM (name is used in
 * error messages). 0, or -1 with the reason in err. */
int pqdev_sim_load_text(const char *name, const char *text, char *err, size_t size);

/* For tests: the transient board's reset and register writes of this
 * process, oldest first, with the recorder's clock (ns since the epoch) at
 * each. Reads are not recorded. Copies up to max and returns how many are
 * kept (the newest 4096). */
typedef struct {
    uint32_t request;
    uint32_t value; /* the word written; 0 for the reset */
    int64_t time_ns;
} pqdev_board_op_t;
size_t pqdev_sim_board_ops(pqdev_board_op_t *ops, size_t max);
void pqdev_sim_board_ops_clear(void);

/* For tests: an impulse on board channel ch (0..3) seen by every process of
 * this simulated recorder: from board time start_ns (the recorder's clock)
 * for duration_s, peak counts above zero, rectangular (square = 1, every
 * sample instant of the span at the peak) or a half sine (square = 0).
 * 0, or -1 for a bad argument or when the simulator's files cannot be
 * written. */
int pqdev_sim_board_impulse(int ch, int64_t start_ns, double peak, double duration_s, int square);

#ifdef __cplusplus
}
#endif

#endif
