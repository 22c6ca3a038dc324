/* The waveform of one scenario input as a function of time (seconds from the
 * scenario's start), in volts or amperes, and the record status word at a time.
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

/* The fundamental's angle at t (radians, reduced), for signal_from. */
double signal_angle(const input_t &in, double t);

/* signal_clean given sin and cos of the fundamental's angle at t, so that a
 * sequential caller can advance the angle by rotation. */
double signal_from(const input_t &in, double t, double s1, double c1);

/* Advances the fundamental's sin/cos along a stream of samples: rotation by
 * the fixed step while frequency and period stay (before or after a ramp,
 * not on it) and no phase jump passes, an exact evaluation otherwise and
 * every 4096 samples. */
class angle_tracker_t {
public:
    void next(const input_t &in, double t, long double period_ns, double &s1, double &c1);

private:
    bool valid_ = false;
    double t_ = 0;
    long double period_ = 0;
    double s_ = 0, c_ = 1, ds_ = 0, dc_ = 1;
    int since_exact_ = 0;
    int stretch_ = 0;
};

/* Where the turn of the input's envelope e that has not ended by t begins:
 * e.start, or a later one where the envelopes repeat. */
double signal_envelope_turn(const input_t &in, const envelope_t &e, double t);

/* The input's own zero offset at t: dc, or the last dc_step before t. */
double signal_zero_offset(const input_t &in, double t);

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
