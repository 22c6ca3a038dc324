/* Input waveforms: fundamental with frequency ramp and phase jumps, integer
 * harmonics by angle-addition recurrence (one sincos per sample), other
 * orders and interharmonics by their own sine, amplitude events and flicker
 * on the supply part, ripple bursts superimposed. */
#include "sim_signal.h"

#include <algorithm>
#include <cmath>

namespace pqsim {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

double frac(double x)
{
    return x - std::floor(x);
}

/* Fundamental cycles completed since the scenario's start. */
double cycles(const input_t &in, double t)
{
    double ra = in.ramp_at, d = in.ramp_duration;
    if (d <= 0 || t <= ra)
        return in.f0 * t;
    if (t <= ra + d) {
        double u = t - ra;
        return in.f0 * t + (in.f1 - in.f0) * u * u / (2 * d);
    }
    return in.f0 * ra + (in.f0 + in.f1) / 2 * d + in.f1 * (t - ra - d);
}

double jumps(const input_t &in, double t)
{
    double sum = 0;
    for (const phasejump_t &j : in.jumps) {
        if (j.at > t)
            break;
        sum += j.rad;
    }
    return sum;
}

double envelope(const input_t &in, double t)
{
    if (in.repeat > 0 && t >= in.repeat_from)
        t = in.repeat_from + std::fmod(t - in.repeat_from, in.repeat);
    // Sorted and never overlapping: only the last one begun by t can hold
    // it. A search, since this runs for every sample of every input and a
    // long scenario lists hundreds of events.
    auto after = std::upper_bound(in.envelopes.begin(), in.envelopes.end(), t,
                                  [](double time, const envelope_t &e) { return time < e.start; });
    if (after == in.envelopes.begin())
        return 1.0;
    const envelope_t &e = *(after - 1);
    return t < e.start + e.duration ? e.residual : 1.0;
}

double flicker(const flicker_t &f, double t)
{
    if (!f.present)
        return 1.0;
    if (f.square) {
        /* Low level before the start, so the first change comes at the start. */
        if (t < f.at)
            return 1.0 - f.dvv / 2;
        long half = (long)std::floor((t - f.at) * 2 * f.modulation_hz);
        return (half % 2 == 0) ? 1.0 + f.dvv / 2 : 1.0 - f.dvv / 2;
    }
    if (t < f.at)
        return 1.0;
    return 1.0 + f.dvv / 2 * std::sin(kTwoPi * frac(f.modulation_hz * (t - f.at)));
}

} // namespace

double signal_frequency(const input_t &in, double t)
{
    double ra = in.ramp_at, d = in.ramp_duration;
    if (d <= 0 || t <= ra)
        return in.f0;
    if (t >= ra + d)
        return in.f1;
    return in.f0 + (in.f1 - in.f0) * (t - ra) / d;
}

double signal_angle(const input_t &in, double t)
{
    return kTwoPi * frac(cycles(in, t)) + in.phase_rad + jumps(in, t);
}

double signal_clean(const input_t &in, double t)
{
    double s1, c1;
    sincos(signal_angle(in, t), &s1, &c1);
    return signal_from(in, t, s1, c1);
}

/* The stretch of the frequency course holding t, as cycles() splits it:
 * 0 before a ramp (or without one), 1 on the ramp, 2 after it. The angle
 * turns at a fixed rate only inside stretch 0 or 2. */
static int ramp_stretch(const input_t &in, double t)
{
    if (in.ramp_duration <= 0 || t <= in.ramp_at)
        return 0;
    return t <= in.ramp_at + in.ramp_duration ? 1 : 2;
}

void angle_tracker_t::next(const input_t &in, double t, long double period_ns, double &s1, double &c1)
{
    bool jumped = false;
    for (const phasejump_t &j : in.jumps)
        if (j.at > t_ && j.at <= t)
            jumped = true;
    int stretch = ramp_stretch(in, t);
    if (valid_ && stretch != 1 && stretch == stretch_ && !jumped && period_ns == period_ && since_exact_ < 4096) {
        double s = s_ * dc_ + c_ * ds_;
        c_ = c_ * dc_ - s_ * ds_;
        s_ = s;
        ++since_exact_;
    } else {
        sincos(signal_angle(in, t), &s_, &c_);
        double step = (double)(period_ns * 1e-9L) * (stretch == 2 ? in.f1 : in.f0);
        sincos(kTwoPi * frac(step), &ds_, &dc_);
        period_ = period_ns;
        valid_ = true;
        since_exact_ = 0;
    }
    t_ = t;
    stretch_ = stretch;
    s1 = s_;
    c1 = c_;
}

double signal_from(const input_t &in, double t, double s1, double c1)
{
    double supply = in.rms * s1;
    double sk = s1, ck = c1;
    int k = 1;
    for (const harmonic_t &h : in.harmonics) {
        if (h.order == std::floor(h.order) && h.order <= 256 && h.order >= k) {
            /* Orders come in any sequence; restart the recurrence if needed. */
            while (k < (int)h.order) {
                double ns = sk * c1 + ck * s1;
                ck = ck * c1 - sk * s1;
                sk = ns;
                ++k;
            }
            supply += h.rms * (sk * h.cos_phase + ck * h.sin_phase);
        } else {
            double a = kTwoPi * frac(h.order * cycles(in, t)) + h.order * (in.phase_rad + jumps(in, t)) +
                       h.phase_rad;
            supply += h.rms * std::sin(a);
        }
    }
    for (const interharmonic_t &ih : in.interharmonics)
        supply += ih.rms * std::sin(kTwoPi * frac(ih.frequency * t));
    double v = M_SQRT2 * supply * envelope(in, t) * flicker(in.flicker, t);
    for (const ripple_t &r : in.ripples) {
        if (r.start > t)
            break;
        if (t < r.start + r.duration)
            v += M_SQRT2 * r.rms * std::sin(kTwoPi * frac(r.frequency * (t - r.start)));
    }
    return v;
}

double signal_envelope_turn(const input_t &in, const envelope_t &e, double t)
{
    if (in.repeat <= 0 || t < e.start + e.duration)
        return e.start;
    return e.start + std::ceil((t - e.start - e.duration) / in.repeat) * in.repeat;
}

double signal_zero_offset(const input_t &in, double t)
{
    double dc = in.dc;
    for (const offset_step_t &o : in.dc_steps) {
        if (o.at > t)
            break;
        dc = o.dc;
    }
    return dc;
}

uint32_t signal_status(const scenario_t &sc, double t)
{
    uint32_t bits = 0;
    for (const status_span_t &s : sc.status)
        if (t >= s.start && t < s.start + s.duration)
            bits |= s.bits;
    return bits;
}

uint64_t noise_t::bits()
{
    /* splitmix64: small, fast and good enough for test noise. */
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double noise_t::next()
{
    if (has_spare_) {
        has_spare_ = false;
        return spare_;
    }
    /* Marsaglia's polar method: no trigonometry per pair. */
    double u, v, q;
    do {
        u = (bits() >> 11) * 0x1.0p-52 - 1.0;
        v = (bits() >> 11) * 0x1.0p-52 - 1.0;
        q = u * u + v * v;
    } while (q >= 1.0 || q == 0.0);
    double f = std::sqrt(-2.0 * std::log(q) / q);
    spare_ = v * f;
    has_spare_ = true;
    return u * f;
}

} // namespace pqsim
