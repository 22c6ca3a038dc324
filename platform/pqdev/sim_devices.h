/* What the simulated devices share inside the recorder: the recorder record
 * (stream, board, offset measurements, max-speed bursts) and the helpers
 * each device's requests use. Every function here runs with the recorder
 * lock held. */
#ifndef SIM_DEVICES_H
#define SIM_DEVICES_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "pq_adcraw.h"
#include "pqdev.h"
#include "sim_board.h"
#include "sim_recorder.h"
#include "sim_stream.h"

namespace pqsim {

/* Max speed hands out the stream in bursts: a reader that has taken one
 * sees at most this little pending and pauses, and the next burst opens at
 * its pause (or 1 ms later), so the other threads get the lock in between. */
constexpr long kBurstBytes = 16 * PQ_ADCRAW_READ_MAX;
constexpr long kPassLimit = 12288;
constexpr int64_t kBurstReopenNs = 1000000;
constexpr int64_t kOffsetMeasurementNs = 500000000;
/* At max speed the first reader takes the stream from the scenario's start
 * when it comes within this much of it (a clock file left from long ago
 * starts it at its own time). */
constexpr int64_t kMaxCatchUpNs = 60000000000LL;

struct offsets_t {
    offset_data_t rec[kMaxInputs];
    uint32_t pending = 0;
    int64_t done_at = 0;
};

struct recorder_t {
    std::mutex mutex;
    stream_t stream;
    board_t board;
    offsets_t offsets;
    int adcraw_open = 0;
    bool adcraw_read = false; /* this process has read records */
    int board_open = 0;
    pid_t board_pid = 0; /* process the count belongs to (a fork starts at 0) */
    long burst_left = kBurstBytes;
    uint64_t burst_pauses = 0;
    int64_t burst_low_since = 0;
    unsigned long ctx_generation = 0;
    read_ctx_t ctx{};
    bool attached = false;
    std::vector<pqdev_board_op_t> board_ops; /* for tests, the newest kept */
    unsigned long impulses_generation = 0;     /* state the injected ones came from */
    /* The scenario played when a script moved its start later or held it
     * (pqdev_sim_start_scenario): a copy of the loaded one with its timed
     * items moved; null while it plays as loaded. */
    std::unique_ptr<scenario_t> moved;
    std::string moved_start;              /* the state's "scenario.start" it follows */
    unsigned long moved_generation = 0;   /* state it was looked up in */
};

recorder_t &recorder();

/* errno = e, result -1, as a system call fails. */
int fail(int e);
int64_t mono_ns();
/* Parses a hexadecimal input mask text of at most max_len digits whose bits
 * all lie below inputs. */
bool hex_mask(const char *text, size_t max_len, int inputs, uint32_t &mask);
int mask_len(int inputs);
/* Starts this process's view of the converter on the scenario's grid. */
void ensure_stream();
/* Seconds from the scenario's start. */
double now_s();
const read_ctx_t &read_ctx(const scenario_t &sc);
int out_int(void *arg, long long v);
int in_word(const void *arg, uint32_t &v);

int adcraw_ioctl(const scenario_t &sc, unsigned long req, void *arg);
ssize_t adcraw_read(const scenario_t &sc, void *buf, size_t count);
int control_ioctl(const scenario_t &sc, unsigned long req, void *arg);
int hwinit_ioctl(const scenario_t &sc, unsigned long req, void *arg);
int parport_ioctl(unsigned long req, void *arg);
int board_open();
void board_close();
int transient_ioctl(const scenario_t &sc, unsigned long req, void *arg);
/* Hands the injected impulses to the board when another call added some. */
void board_sync_injected();
int eeprom_ioctl(const scenario_t &sc, sim_fd_t &f, unsigned long req, void *arg);

} // namespace pqsim

#endif
