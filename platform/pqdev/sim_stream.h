/* The raw-sample stream of the simulated converter: records at the current
 * sampling rate (set by the control device, or locked to the reference
 * input by the hardware PLL), tick counts at the calibrated tick length, the
 * read header with the converter latency, and the input waveforms sampled at
 * each record's exact time. Not locked: the recorder's lock guards it. */
#ifndef SIM_STREAM_H
#define SIM_STREAM_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim_scenario.h"
#include "sim_signal.h"

namespace pqsim {

struct read_ctx_t {
    uint32_t selected;  /* inputs in the records (hwinit mask) */
    uint32_t on;        /* inputs switched on; others sample 0 */
    uint32_t dc_coupled; /* inputs that pass the DC of what they measure */
    uint32_t ns24;      /* tick length, ns x 2^24 */
    int64_t offset_ns;  /* clock_settime offset, added to header times */
};

class stream_t {
public:
    void attach(const scenario_t *sc);
    /* The same scenario with its timed items moved: grid, noise and angles
     * run on. */
    void replay(const scenario_t *sc) { sc_ = sc; }
    bool started() const { return started_; }
    /* The scenario's first sample is taken at this internal time (its
     * start); a reader that comes later skips to its own time (skip_to). */
    void start(int64_t internal_ns);
    /* Drops the records before internal_ns (a reader that stayed away). */
    void skip_to(int64_t internal_ns, uint32_t ns24);

    void set_fs(int fs256) { fs256_ = fs256; }
    /* mode 0 off, 1 50 Hz, 2 60 Hz; the lock counts from the next record. */
    void set_pll(int mode, int ch);

    /* Sampling rate x 256 in force for the next record. */
    int fs256_now() const;
    static int64_t latency_ns(int fs256);

    int64_t origin_ns() const { return origin_ns_; }
    /* Internal time of the next record. */
    int64_t next_ns() const;
    /* Records whose conversion has finished by internal time now. */
    long available(int64_t internal_now) const;

    /* Header plus up to max_records whole records fitting into size bytes;
     * returns the bytes written (0 when not even one record fits). */
    size_t read(uint8_t *buf, size_t size, long max_records, const read_ctx_t &ctx);

private:
    bool locked_at(double t) const;
    double rate_at(double t) const; /* Hz */
    void advance(double rate, uint32_t ns24);

    const scenario_t *sc_ = nullptr;
    bool started_ = false;
    int64_t origin_ns_ = 0;
    long double t_ns_ = 0;    /* next record, from the scenario's start */
    long double tick_acc_ = 0; /* ticks since the start, modulo 2^32 */
    int fs256_ = 0x280000;
    int pll_mode_ = 0, pll_ch_ = 0;
    double pll_on_s_ = 0;
    long double last_period_ = 0; /* from the previous record to the next */
    std::vector<noise_t> noise_;
    std::vector<angle_tracker_t> angles_;
};

} // namespace pqsim

#endif
