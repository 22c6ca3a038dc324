/* The waveform of one scenario input as a function of time (seconds from the
 * first sample), in volts or amperes, and the record status word at a time.
 * Everything but the noise is a pure function of time, so the transient
 * board can look at any instant. */
#ifndef SIM_SIGNAL_H
#define SIM_SIGNAL_H

#include <cstdint>

#include "sim_scenario.h"

namespace pqsim {

/* Fundamental frequency of the input at t (Hz). */
double signal_frequency(const input_t &in, double t);

/* Value without noise and without DC. */
double signal_clean(const input_t &in, double t);

/* Status bits of the scenario's status spans at t. */
uint32_t signal_status(const scenario_t &sc, double t);

/* White Gaussian noise of unit RMS, reproducible from its seed. */
class noise_t {
public:
    explicit noise_t(uint64_t seed = 1) : state_(seed) {}
    double next();

private:
    uint64_t bits();
    uint64_t state_;
    bool has_spare_ = false;
    double spare_ = 0;
};

} // namespace pqsim

#endif
