/* "/dev/pq_adcraw": bytes available (paced by the clock, or in bursts at max
 * speed), tick length, GPS time-out, tick calibration, zero-offset
 * measurements and the raw-sample reads. */
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "sim_clock.h"
#include "sim_devices.h"
#include "sim_signal.h"
#include "sim_state.h"

namespace pqsim {

namespace {

// Answers the ioctls and reads of the raw-sample device from the process's recorder state and its
// sample stream. At max speed the data drives the clock: each read that delivers bytes pushes the
// clock forward and uses up a burst budget, which is what the available-bytes request then
// reports. At other speeds the clock decides how much the stream may hand out. Both paths mark the
// calling thread as the reader and ensure the stream before they use it.
long max_available_bytes()
{
    recorder_t &r = recorder();
    uint64_t pauses = clock_reader_pauses();
    int64_t now = mono_ns();
    // A new burst opens when the reader has paused since the last one, or when the budget has
    // stayed low for kBurstReopenNs. The second case keeps a reader that never pauses from being
    // stuck on a small remainder.
    if (pauses != r.burst_pauses ||
        (r.burst_low_since != 0 && now - r.burst_low_since >= kBurstReopenNs)) {
        r.burst_pauses = pauses;
        r.burst_left = kBurstBytes;
        r.burst_low_since = 0;
    }
    // Only the first low reading is stamped; a fresh stamp on each poll would keep putting off the
    // reopening.
    if (r.burst_left <= kPassLimit && r.burst_low_since == 0)
        r.burst_low_since = now;
    return r.burst_left;
}

} // namespace

int adcraw_ioctl(const scenario_t &sc, unsigned long req, void *arg)
{
    recorder_t &r = recorder();
    uint32_t w;
    switch (req) {
    case PQ_ADCRAW_IOC_GET_AVAIL: {
        clock_mark_reader();
        ensure_stream();
        const read_ctx_t &ctx = read_ctx(sc);
        long long bytes;
        if (clock_is_max())
            bytes = max_available_bytes();
        else
            bytes = (long long)r.stream.available(clock_internal_ns()) *
                    PQ_ADCRAW_RECORD_SIZE(__builtin_popcount(ctx.selected));
        return out_int(arg, bytes > INT_MAX ? INT_MAX : bytes);
    }
    case PQ_ADCRAW_IOC_READ_NS24_PER_TICK: {
        uint32_t ns24 = (uint32_t)state_get_int("ns24_per_tick", PQ_ADCRAW_NS24_DEFAULT);
        if (arg == nullptr)
            return fail(EFAULT);
        memcpy(arg, &ns24, sizeof ns24);
        return 0;
    }
    case PQ_ADCRAW_IOC_SET_NS24_PER_TICK:
        if (in_word(arg, w) != 0)
            return -1;
        // Taken as signed, so zero and words with the top bit set are refused.
        if ((int32_t)w <= 0)
            return fail(EINVAL);
        return state_set_int("ns24_per_tick", (long long)w);
    case PQ_ADCRAW_IOC_SET_GPS_TIMEOUT:
        if (in_word(arg, w) != 0)
            return -1;
        // The cast keeps the sign: 0xFFFFFFFF is stored as -1, not 4294967295.
        return state_set_int("gps_timeout", (int32_t)w);
    case PQ_ADCRAW_IOC_GET_GPS_TIMEOUT:
        return out_int(arg, state_get_int("gps_timeout", 0));
    case PQ_ADCRAW_IOC_START_OFFSET: {
        uint32_t mask;
        if (arg == nullptr)
            return fail(EFAULT);
        if (!hex_mask(static_cast<const char *>(arg), (size_t)mask_len(sc.inputs), sc.inputs, mask))
            return fail(EINVAL);
        r.offsets.pending = mask;
        // Only the deadline is set here, on the recorder's clock; the first READ_OFFSET at or
        // after it works out the results.
        r.offsets.done_at = clock_internal_ns() + clock_offset_ns() + kOffsetMeasurementNs;
        return 0;
    }
    case PQ_ADCRAW_IOC_READ_OFFSET: {
        offset_data_t rec;
        if (arg == nullptr)
            return fail(EFAULT);
        memcpy(&rec, arg, sizeof rec);
        if (rec.ch < 0 || rec.ch >= sc.inputs)
            return fail(EINVAL);
        offsets_t &o = r.offsets;
        if (o.done_at != 0 && clock_internal_ns() + clock_offset_ns() >= o.done_at) {
            /* Input 0's stamp moves on every measurement: that is how a
             * new result is recognised. */
            int64_t t = o.done_at;
            int64_t last = (int64_t)o.rec[0].timestamp.sec * 1000000000LL + o.rec[0].timestamp.ns;
            // Keeps input 0's stamp rising even if the clock was set back: after a stamp of 5 s, a
            // measurement ending at 4 s is stamped 5 s and 1 ns.
            if (t <= last)
                t = last + 1;
            pq_drvtime_t ts{(int32_t)(t / 1000000000LL), (uint32_t)(t % 1000000000LL)};
            /* The offset in force when the measurement ended, on the samples' time axis. */
            double at = r.stream.started()
                            ? (double)(o.done_at - clock_offset_ns() - r.stream.origin_ns()) * 1e-9
                            : -1.0;
            // Input 0 is renewed even when the mask leaves it out; other inputs outside the mask
            // keep their old stamp and offset.
            for (int b = 0; b < sc.inputs; ++b)
                if (b == 0 || (o.pending & (1u << b))) {
                    o.rec[b].timestamp = ts;
                    o.rec[b].offset = (int32_t)std::lround(signal_zero_offset(sc.input[b], at) * sc.input[b].scale);
                }
            o.pending = 0;
            o.done_at = 0;
        }
        memcpy(arg, &o.rec[rec.ch], sizeof rec);
        return 0;
    }
    default:
        return fail(ENOTTY);
    }
}

ssize_t adcraw_read(const scenario_t &sc, void *buf, size_t count)
{
    recorder_t &r = recorder();
    if (buf == nullptr)
        return fail(EFAULT);
    clock_mark_reader();
    ensure_stream();
    const read_ctx_t &ctx = read_ctx(sc);
    bool max = clock_is_max();
    long limit = max ? LONG_MAX : r.stream.available(clock_internal_ns());
    size_t n = r.stream.read(static_cast<uint8_t *>(buf), count, limit, ctx);
    if (n > 0)
        r.adcraw_read = true;
    // The clock moves to the last delivered sample plus the stream's latency, hence one sample
    // period back from next_ns: with fs256 at 2560000 that is 100000 ns.
    if (n > 0 && max) {
        int fs256 = r.stream.fs256_now();
        clock_push(r.stream.next_ns() + stream_t::latency_ns(fs256) -
                   (int64_t)(256e9 / fs256));
        r.burst_left -= (long)n;
        if (r.burst_left < 0)
            r.burst_left = 0;
    }
    // An empty read is an error only if the buffer could not hold the header and one record;
    // otherwise 0 is returned.
    size_t shortest = PQ_ADCRAW_HEADER_SIZE + (size_t)PQ_ADCRAW_RECORD_SIZE(__builtin_popcount(ctx.selected));
    if (n == 0 && count < shortest)
        return fail(EINVAL);
    return (ssize_t)n;
}

} // namespace pqsim
