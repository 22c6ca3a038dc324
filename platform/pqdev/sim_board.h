/* The simulated transient board: four channels carrying inputs 0-3 in board
 * counts (2048 = zero) plus the scenario's impulses, a level trigger, a post
 * counter and a record of 4 x 65537 instants read out as sample words.
 * Times are seconds from the scenario's start. Not locked: the
 * recorder's lock guards it. */
#ifndef SIM_BOARD_H
#define SIM_BOARD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim_scenario.h"

namespace pqsim {

class board_t {
public:
    void attach(const scenario_t *sc) { sc_ = sc; }
    void reset();
    /* Each returns 0, or -1 with errno. */
    int write_level(uint32_t code, double now);
    int write_rate(uint32_t value, double now);
    int write_post(uint32_t value);
    uint32_t status(double now);
    /* Trigger time (seconds from the scenario's start) once triggered. */
    bool trigger_time(double now, double &t);
    /* Sample words of a ready record; 0 at its end, -1 EAGAIN before. */
    long read(uint8_t *buf, size_t size, double now);

    /* Impulses injected from outside the scenario (times as above); an
     * armed board that has not triggered yet looks again from the moment it
     * was armed: it watches all along, while this model only looks when
     * asked, so an impulse seen late still triggers at its own time. */
    void set_injected(std::vector<impulse_t> impulses, double now);

    static double period_s(int rate_code); /* -1 for an unknown code */

private:
    uint16_t word(int ch, double t) const;
    double raw(int ch, double t) const;
    double impulse(const impulse_t &p, double t) const;
    void arm(double now);
    void search(); /* the earliest crossing from armed_at_ on */

    const scenario_t *sc_ = nullptr;
    std::vector<impulse_t> injected_;
    int rate_ = -1;
    uint32_t level_ = 0xFFFF;
    uint32_t post_ = 1;
    bool armed_ = false;
    bool triggered_ = false;
    bool found_ = false; /* a trigger instant lies ahead */
    double t_trig_ = 0;
    double armed_at_ = 0;
    long read_pos_ = 0; /* instants delivered */
};

} // namespace pqsim

#endif
