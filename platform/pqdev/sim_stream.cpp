/* Raw records: [8-byte header][n_ch int16][uint32 ticks][uint16 status]...,
 * little-endian, as the converter delivers them. The header holds the first
 * record's time plus the converter latency of 16 sample periods, which the
 * reader subtracts again. */
#include "sim_stream.h"

#include <cmath>
#include <cstring>

#include "pq_adcraw.h"

namespace pqsim {

namespace {

// Produces raw records one at a time on a grid of nanoseconds counted from the scenario's start. A
// scenario must be attached and the stream started before reading; read samples the inputs at the
// next record's time, then advance moves time and tick count together. The rate is decided anew
// for each record, since the PLL lock can come and go with the reference input. Fractions stay in
// the accumulators, so rounding on output does not add up.
constexpr long double kTwo32 = 4294967296.0L;

void put16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (uint8_t)(v >> (8 * i));
}

int16_t to_counts(double v)
{
    double c = std::nearbyint(v);
    // Values beyond the range stick at its end, 40000 becoming 32767, because the cast below is
    // only meaningful for values that fit.
    if (c > 32767)
        return 32767;
    if (c < -32768)
        return -32768;
    return (int16_t)c;
}

int popcount(uint32_t x)
{
    return __builtin_popcount(x);
}

} // namespace

void stream_t::attach(const scenario_t *sc)
{
    sc_ = sc;
    noise_.clear();
    for (int i = 0; i < kMaxInputs; ++i)
        noise_.emplace_back(sc->seed * 0x100000001B3ull + (uint64_t)i * 0x9E3779B97F4A7C15ull + 1);
}

void stream_t::start(int64_t internal_ns)
{
    started_ = true;
    origin_ns_ = internal_ns;
    t_ns_ = 0;
    tick_acc_ = 0;
    last_period_ = 0;
    angles_.assign(kMaxInputs, angle_tracker_t{});
}

void stream_t::skip_to(int64_t internal_ns, uint32_t ns24)
{
    long double behind = (long double)(internal_ns - origin_ns_) - t_ns_;
    if (behind <= 0)
        return;
    double rate = rate_at((double)(t_ns_ * 1e-9L));
    long double period = 1e9L / rate;
    // Rounding up to whole periods keeps the grid and puts the next record at or after
    // internal_ns: at 10240 Hz a period is 97656.25 ns, so 200000 ns behind skips 3 records. The
    // present rate is taken for the whole gap.
    long double k = std::ceil(behind / period);
    t_ns_ += k * period;
    // A long gap can pass 2^32 ticks several times, hence fmod here where advance subtracts once.
    tick_acc_ = std::fmod(tick_acc_ + k * period * 16777216.0L / ns24, kTwo32);
    last_period_ = 0;
    angles_.assign(kMaxInputs, angle_tracker_t{});
}

void stream_t::set_pll(int mode, int ch)
{
    pll_mode_ = mode;
    pll_ch_ = ch;
    pll_on_s_ = (double)(t_ns_ * 1e-9L);
}

bool stream_t::locked_at(double t) const
{
    // A negative pll_lock means the PLL never locks. The channel is checked here before it is used
    // as an index below.
    if (pll_mode_ == 0 || sc_->pll_lock < 0 || pll_ch_ >= sc_->inputs)
        return false;
    const input_t &ref = sc_->input[pll_ch_];
    double nominal = pll_mode_ == 2 ? 60.0 : 50.0;
    return ref.rms > 0 && t >= pll_on_s_ + sc_->pll_lock &&
           std::fabs(signal_frequency(ref, t) / nominal - 1.0) < 0.1;
}

double stream_t::rate_at(double t) const
{
    if (locked_at(t)) {
        double nominal = pll_mode_ == 2 ? 60.0 : 50.0;
        // The rate follows the reference in proportion: 50.5 Hz in mode 1 gives 10342.4 Hz.
        return 10240.0 * signal_frequency(sc_->input[pll_ch_], t) / nominal;
    }
    return fs256_ / 256.0;
}

int stream_t::fs256_now() const
{
    double t = (double)(t_ns_ * 1e-9L);
    if (locked_at(t))
        return (int)std::lround(rate_at(t) * 256.0);
    return fs256_;
}

int64_t stream_t::latency_ns(int fs256)
{
    double fs = fs256 / 256.0;
    return (int64_t)(1.6e10 / fs);
}

int64_t stream_t::next_ns() const
{
    return origin_ns_ + (int64_t)std::llround((double)t_ns_);
}

long stream_t::available(int64_t internal_now) const
{
    int fs256 = fs256_now();
    long double ready = (long double)(internal_now - origin_ns_ - latency_ns(fs256)) - t_ns_;
    if (ready < 0)
        return 0;
    // The 1 counts the record that is due exactly when ready is 0; at 10240 Hz, 200000 ns give 2 +
    // 1 = 3.
    return (long)(ready * (fs256 / 256.0L) / 1e9L) + 1;
}

void stream_t::advance(double rate, uint32_t ns24)
{
    long double period = 1e9L / rate;
    last_period_ = period;
    t_ns_ += period;
    tick_acc_ += period * 16777216.0L / ns24;
    if (tick_acc_ >= kTwo32)
        tick_acc_ -= kTwo32;
}

size_t stream_t::read(uint8_t *buf, size_t size, long max_records, const read_ctx_t &ctx)
{
    int n_ch = popcount(ctx.selected);
    size_t rec = PQ_ADCRAW_RECORD_SIZE(n_ch);
    if (size > PQ_ADCRAW_READ_MAX)
        size = PQ_ADCRAW_READ_MAX;
    if (size < PQ_ADCRAW_HEADER_SIZE + rec || max_records <= 0)
        return 0;
    long n = (long)((size - PQ_ADCRAW_HEADER_SIZE) / rec);
    if (n > max_records)
        n = max_records;

    // Taken before the loop, which moves t_ns_ on: the header belongs to the first record, and its
    // latency must match the rate a reader is told just before the read.
    int fs256 = fs256_now();
    int64_t first = origin_ns_ + (int64_t)std::llround((double)t_ns_) + ctx.offset_ns +
                    latency_ns(fs256);
    int64_t sec = first / 1000000000LL, ns = first % 1000000000LL;
    put32(buf, (uint32_t)(int32_t)sec);
    put32(buf + 4, (uint32_t)ns);

    int inputs[kMaxInputs];
    int k = 0;
    for (int b = 0; b < kMaxInputs; ++b)
        if (ctx.selected & (1u << b))
            inputs[k++] = b;

    uint8_t *p = buf + PQ_ADCRAW_HEADER_SIZE;
    for (long r = 0; r < n; ++r) {
        double t = (double)(t_ns_ * 1e-9L);
        bool locked = locked_at(t);
        for (int i = 0; i < n_ch; ++i) {
            int b = inputs[i];
            int16_t s = 0;
            if (b < sc_->inputs && (ctx.on & (1u << b))) {
                const input_t &in = sc_->input[b];
                double s1, c1;
                angles_[b].next(in, t, last_period_, s1, c1);
                double v = signal_from(in, t, s1, c1) + signal_zero_offset(in, t);
                if (ctx.dc_coupled & (1u << b))
                    v += in.dc_component;
                if (in.noise > 0)
                    v += in.noise * noise_[b].next();
                s = to_counts(v * in.scale);
            }
            put16(p, (uint16_t)s);
            p += 2;
        }
        // The sum wraps at 2^32, so readers must take signed differences between counts.
        uint32_t ticks = sc_->ticks + (uint32_t)(uint64_t)tick_acc_;
        put32(p, ticks);
        uint32_t status = signal_status(*sc_, t);
        if (pll_mode_ != 0 && !locked)
            status |= PQ_ADCRAW_STATUS_PLL_NOLOCK;
        put16(p + 4, (uint16_t)status);
        p += 6;
        // The lock state found at this record also sets the distance to the next, so status and
        // spacing agree.
        advance(locked ? rate_at(t) : fs256_ / 256.0, ctx.ns24);
    }
    return PQ_ADCRAW_HEADER_SIZE + (size_t)n * rec;
}

} // namespace pqsim
