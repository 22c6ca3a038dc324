/* Transient board: the trigger instant is searched ahead when the level is
 * written (the first instant at which any channel leaves the band of 2 x level
 * counts around zero), so the status simply compares it with the clock. */
#include "sim_board.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "pq_transient.h"
#include "sim_signal.h"

namespace pqsim {

namespace {

constexpr long kRecordInstants = 4L * 65537;

} // namespace

double board_t::period_s(int rate_code)
{
    switch (rate_code) {
    case 1: return 100e-9;
    case 3: return 200e-9;
    case 9: return 500e-9;
    case 19: return 1e-6;
    case 39: return 2e-6;
    case 99: return 5e-6;
    case 199: return 10e-6;
    default: return -1;
    }
}

void board_t::set_injected(std::vector<impulse_t> impulses, double now)
{
    injected_ = std::move(impulses);
    if (armed_ && !triggered_ && level_ != 0xFFFF && rate_ >= 0) {
        status(now);
        if (!triggered_) {
            found_ = false;
            search();
        }
    }
}

void board_t::reset()
{
    level_ = 0xFFFF;
    armed_ = triggered_ = found_ = false;
    read_pos_ = 0;
}

/* A rectangular pulse covers the instants within half a sample period of
 * its span, so that one of n periods always holds exactly n instants
 * whatever rounding the instants' times carry. */
double board_t::impulse(const impulse_t &p, double t) const
{
    if (!p.square)
        return t >= p.start && t < p.start + p.duration ? p.peak * std::sin(M_PI * (t - p.start) / p.duration) : 0;
    double half = rate_ >= 0 ? 0.5 * period_s(rate_) : 0;
    return t >= p.start - half && t < p.start + p.duration - half ? p.peak : 0;
}

double board_t::raw(int ch, double t) const
{
    double v = 0;
    if (ch < sc_->inputs)
        v = signal_clean(sc_->input[ch], t) * sc_->board_scale;
    for (const impulse_t &p : sc_->impulses)
        if (p.channel == ch)
            v += impulse(p, t);
    for (const impulse_t &p : injected_)
        if (p.channel == ch)
            v += impulse(p, t);
    return PQ_TN_ZERO + std::nearbyint(v);
}

uint16_t board_t::word(int ch, double t) const
{
    double r = raw(ch, t);
    uint16_t w = (uint16_t)(ch << 14);
    if (r <= 0 || r >= 4095) {
        w |= PQ_TN_WORD_RANGE;
        r = r <= 0 ? 0 : 4095;
    }
    if (level_ != 0xFFFF && std::fabs(r - PQ_TN_ZERO) >= 2.0 * level_)
        w |= PQ_TN_WORD_BEYOND;
    return (uint16_t)(w | (uint16_t)r);
}

void board_t::arm(double now)
{
    armed_ = true;
    triggered_ = false;
    found_ = false;
    read_pos_ = 0;
    armed_at_ = now;
    search();
}

void board_t::search()
{
    const double now = armed_at_;
    double period = period_s(rate_);
    double threshold = 2.0 * level_;
    auto beyond = [&](double t) {
        for (int ch = 0; ch < 4; ++ch)
            if (std::fabs(raw(ch, t) - PQ_TN_ZERO) >= threshold)
                return true;
        return false;
    };
    /* Scan spans where the level can be crossed: one mains cycle from now,
     * from each swell on inputs 0-3 and across each impulse; earliest wins.
     * The instants are counted, not summed: at a held scenario's times a
     * microsecond no longer moves a double, and a sum would never end. */
    auto scan = [&](double from, double to) {
        double step = std::max(period, (to - from) / 20000.0);
        long instants = (long)std::ceil((to - from) / step);
        for (long i = 0; i < instants; ++i) {
            double t = from + (double)i * step;
            if (beyond(t)) {
                if (!found_ || t < t_trig_) {
                    t_trig_ = t;
                    found_ = true;
                }
                return;
            }
        }
    };
    scan(now, now + 0.021);
    for (int ch = 0; ch < 4 && ch < sc_->inputs; ++ch)
        for (const envelope_t &e : sc_->input[ch].envelopes) {
            const double start = signal_envelope_turn(sc_->input[ch], e, now);
            if (e.kind == ENV_SWELL && start + e.duration > now)
                scan(std::max(now, start), std::max(now, start) + 0.021);
        }
    auto across = [&](const impulse_t &p) {
        if (p.start + p.duration > now)
            scan(std::max(now, p.start), p.start + p.duration);
    };
    for (const impulse_t &p : sc_->impulses)
        across(p);
    for (const impulse_t &p : injected_)
        across(p);
}

int board_t::write_level(uint32_t code, double now)
{
    code &= 0xFFFF;
    if (code != 0xFFFF && code > 1023) {
        errno = EINVAL;
        return -1;
    }
    level_ = code;
    if (code == 0xFFFF) {
        armed_ = found_ = false;
        return 0;
    }
    if (rate_ < 0) {
        errno = EINVAL; /* no sampling rate yet */
        return -1;
    }
    arm(now);
    return 0;
}

int board_t::write_rate(uint32_t value, double now)
{
    int code = (int)(value & 0xFF);
    if ((value & ~0x1FFu) != 0 || period_s(code) < 0) {
        errno = EINVAL;
        return -1;
    }
    rate_ = code;
    if (value & PQ_TN_RATE_START) {
        armed_ = true;
        found_ = true;
        triggered_ = false;
        read_pos_ = 0;
        t_trig_ = now;
    }
    return 0;
}

int board_t::write_post(uint32_t value)
{
    if (value < 1 || value > 0xFFFF) {
        errno = EINVAL;
        return -1;
    }
    post_ = value;
    return 0;
}

uint32_t board_t::status(double now)
{
    if (!armed_)
        return PQ_TN_STAT_POWERUP;
    if (!triggered_ && found_ && now >= t_trig_)
        triggered_ = true;
    if (!triggered_)
        return PQ_TN_STAT_ARMED;
    double ready_at = t_trig_ + 4.0 * post_ * period_s(rate_);
    return now >= ready_at && sc_->board_completes ? PQ_TN_STAT_READY : PQ_TN_STAT_TRIGGERED;
}

bool board_t::trigger_time(double now, double &t)
{
    status(now);
    if (!triggered_)
        return false;
    t = t_trig_;
    return true;
}

long board_t::read(uint8_t *buf, size_t size, double now)
{
    if (status(now) != PQ_TN_STAT_READY) {
        errno = EAGAIN;
        return -1;
    }
    double period = period_s(rate_);
    double start = t_trig_ - 4.0 * period * (65537 - (double)post_);
    size_t n = size / 8;
    size_t done = 0;
    while (done < n && read_pos_ < std::min(kRecordInstants, sc_->board_instants)) {
        double t = start + (double)read_pos_ * period;
        for (int ch = 0; ch < 4; ++ch) {
            uint16_t w = word(ch, t);
            buf[done * 8 + ch * 2] = (uint8_t)w;
            buf[done * 8 + ch * 2 + 1] = (uint8_t)(w >> 8);
        }
        ++done;
        ++read_pos_;
    }
    return (long)(done * 8);
}

} // namespace pqsim
