/* An independent reader of the raw-sample device's format, as the daemon
 * reads it: 8-byte header (int32 s, uint32 ns = first record's time plus a
 * latency of 16 sample periods), then records of n_ch int16 samples, a
 * uint32 tick count and a 16-bit status word, all little-endian. Each
 * record's time is the header time less the latency plus the signed tick
 * difference to the first record times the tick length. */
#ifndef RAW_DECODER_H
#define RAW_DECODER_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "pqdev.h"

struct decoded_t {
    int n_ch = 0;
    std::vector<long double> t;            /* seconds since the epoch */
    std::vector<std::vector<int16_t>> s;   /* [input position][record] */
    std::vector<uint32_t> ticks;
    std::vector<uint16_t> status;
    bool saw_wrap = false;
};

inline uint32_t le32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline uint16_t le16(const uint8_t *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

/* Decodes one read of n bytes; fs256 and ns24 as the driver reported them
 * just before the read. */
inline void decode_read(decoded_t &d, const uint8_t *buf, size_t n, uint32_t ns24, int fs256)
{
    size_t rec = 2 * (size_t)d.n_ch + 6;
    if (n < 8 + rec)
        return;
    int32_t sec = (int32_t)le32(buf);
    uint32_t ns = le32(buf + 4);
    long double fs = fs256 / 256.0L;
    long double latency = (long double)(int64_t)(1.6e10L / fs) * 1e-9L;
    long double time0 = (long double)sec + ns * 1e-9L - latency;
    uint32_t ticks0 = le32(buf + 8 + 2 * d.n_ch);
    for (size_t off = 8; off + rec <= n; off += rec) {
        for (int p = 0; p < d.n_ch; ++p)
            d.s[p].push_back((int16_t)le16(buf + off + 2 * p));
        uint32_t ticks = le32(buf + off + 2 * d.n_ch);
        if (!d.ticks.empty() && ticks < d.ticks.back())
            d.saw_wrap = true;
        int32_t dt = (int32_t)(ticks - ticks0);
        d.t.push_back(time0 + (long double)dt * ns24 / 16777216.0L * 1e-9L);
        d.ticks.push_back(ticks);
        d.status.push_back(le16(buf + off + 2 * d.n_ch + 4));
    }
}

/* Selects and switches on the inputs of mask (as the daemon does at the
 * start of acquisition), then reads until records cover `seconds`. */
inline decoded_t acquire(uint32_t mask, double seconds)
{
    decoded_t d;
    int hw = pqdev_open("/dev/pq_hwinit", 2);
    int inputs = 0, len = 0;
    pqdev_ioctl(hw, PQ_HWINIT_IOC_GET_INPUTS, &inputs);
    pqdev_ioctl(hw, PQ_HWINIT_IOC_GET_MASK_LEN, &len);
    std::vector<char> text(len + 1, '0');
    text[len] = '\0';
    for (int b = 0; b < inputs; ++b)
        if (mask & (1u << b)) {
            int pos = len - 1 - b / 4;
            int v = (text[pos] <= '9' ? text[pos] - '0' : text[pos] - 'a' + 10) | (1 << (b % 4));
            text[pos] = "0123456789abcdef"[v];
        }
    pqdev_ioctl(hw, PQ_HWINIT_IOC_SET_MASK, text.data());
    pqdev_close(hw);
    int ctl = pqdev_open("/dev/pq_control", 2);
    for (int b = 0; b < inputs; ++b)
        if (mask & (1u << b)) {
            int word = b + PQ_CONTROL_SWITCH_ON;
            pqdev_ioctl(ctl, PQ_CONTROL_IOC_SWITCH_INPUT, &word);
        }
    d.n_ch = __builtin_popcount(mask);
    d.s.resize(d.n_ch);
    int raw = pqdev_open("/dev/pq_adcraw", 0);
    uint8_t buf[4096];
    while (d.t.empty() || d.t.back() - d.t.front() < seconds) {
        int avail = 0;
        uint32_t ns24 = 0;
        int fs256 = 0;
        pqdev_ioctl(raw, PQ_ADCRAW_IOC_GET_AVAIL, &avail);
        if (avail == 0) {
            pqdev_delay_ms(30);
            continue;
        }
        pqdev_ioctl(raw, PQ_ADCRAW_IOC_READ_NS24_PER_TICK, &ns24);
        pqdev_ioctl(ctl, PQ_CONTROL_IOC_GET_FS, &fs256);
        ssize_t n = pqdev_read(raw, buf, sizeof buf);
        if (n <= 0)
            break;
        decode_read(d, buf, (size_t)n, ns24, fs256);
    }
    pqdev_close(raw);
    pqdev_close(ctl);
    return d;
}

#endif
