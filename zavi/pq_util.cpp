/* Leaf utilities of the daemon and its clients; see pq_util.h.
 * Runs on any thread: nothing here keeps state between calls. */
#include "pq_util.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Channel masks are hexadecimal strings whose last digit holds channels 0 to 3; testing, setting
// and mapping channels all locate the digit through one helper. Time stamps are expected with ns
// below one second and are returned that way, while tick functions take the shorter way round the
// 32-bit counter. The I/O loops resume after signals and partial transfers, and the filter leaves
// its state with the caller.
static const int NS_PER_S = 1000000000;

void swap_end(void *buffer, int per, int size)
{
    unsigned char *p = static_cast<unsigned char *>(buffer);
    if (per <= 1)
        return;
    // Only whole elements are swapped: with size 10 and per 4, the last two bytes stay as they
    // are.
    int count = size / per;
    for (int e = 0; e < count; e++) {
        unsigned char *elem = p + e * per;
        for (int i = 0, j = per - 1; i < j; i++, j--) {
            unsigned char t = elem[i];
            elem[i] = elem[j];
            elem[j] = t;
        }
    }
}

/* Set bits of one lower-case hexadecimal digit, -1 for anything else. */
static int digit_bits(char c)
{
    static const char bits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    if (c >= '0' && c <= '9')
        return bits[c - '0'];
    if (c >= 'a' && c <= 'f')
        return bits[c - 'a' + 10];
    return -1;
}

// Counts the channels set: "1f" gives 1 + 4 = 5. A null mask counts as empty, and one bad digit
// fails the whole mask.
int get_ch(const char *mask)
{
    if (mask == nullptr)
        return 0;
    int n = 0;
    for (const char *p = mask; *p; p++) {
        int b = digit_bits(*p);
        if (b < 0)
            return -1;
        n += b;
    }
    return n;
}

int char_to_hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 255;
}

char hex_to_char(int value)
{
    if (value >= 0 && value <= 9)
        return static_cast<char>('0' + value);
    if (value >= 10 && value <= 15)
        return static_cast<char>('a' + value - 10);
    return static_cast<char>(255);
}

/* Position of the digit that holds bit k, or -1 when k lies outside. */
static int digit_of_bit(const char *mask, int k)
{
    if (mask == nullptr || k < 0)
        return -1;
    int len = static_cast<int>(strlen(mask));
    // In "1f", bit 4 lies in the digit at position 0, bits 0 to 3 in the one at position 1.
    int pos = len - 1 - k / 4;
    return pos >= 0 ? pos : -1;
}

int ch_is_set(const char *mask, int k)
{
    int pos = digit_of_bit(mask, k);
    if (pos < 0)
        return 0;
    int v = char_to_hex(mask[pos]);
    return v != 255 && (v >> (k % 4)) & 1;
}

// The mask never grows, so a bit beyond its digits fails. Setting bit 5 in "0f" gives "2f".
int ch_do_set(char *mask, int k)
{
    int pos = digit_of_bit(mask, k);
    if (pos < 0)
        return PQ_ERR_FAILED;
    // An invalid character counts as 0 and is overwritten by a valid digit.
    int v = char_to_hex(mask[pos]);
    if (v == 255)
        v = 0;
    mask[pos] = hex_to_char(v | (1 << (k % 4)));
    return 0;
}

// Maps a zero-based position among the set channels to its bit number: in "a" (binary 1010), 0
// gives 1 and 1 gives 3. Returns -1 when fewer channels are set.
int get_hw_ch(const char *mask, int sw_ch)
{
    if (mask == nullptr || sw_ch < 0)
        return -1;
    int bits = 4 * static_cast<int>(strlen(mask));
    int seen = 0;
    for (int k = 0; k < bits; k++) {
        if (ch_is_set(mask, k)) {
            if (seen == sw_ch)
                return k;
            seen++;
        }
    }
    return -1;
}

void calc_time(uint32_t ticks1, const timestamp_t *time1, uint32_t ticks2, timestamp_t *time2,
               uint32_t ns24_per_tick)
{
    // Undoes one counter wrap, which is only unambiguous while both readings lie less than 2^31
    // ticks apart. From 0xFFFFFFF0 to 0x10, t2 gains 2^32 and the distance is 32.
    const int64_t half = INT64_C(1) << 31;
    int64_t t1 = ticks1, t2 = ticks2;
    if (t2 - t1 > half)
        t1 += INT64_C(1) << 32;
    else if (t1 - t2 > half)
        t2 += INT64_C(1) << 32;

    uint64_t d = static_cast<uint64_t>(t2 > t1 ? t2 - t1 : t1 - t2);
    // The factor is nanoseconds per tick with 24 fractional bits. The distance is at most 2^31, so
    // the product stays below 2^63.
    uint64_t distance = (d * ns24_per_tick) >> 24;
    int64_t sec;
    int64_t ns;
    if (t2 > t1) {
        ns = static_cast<int64_t>(time1->ns) + static_cast<int64_t>(distance % NS_PER_S);
        sec = time1->sec + static_cast<int64_t>(distance / NS_PER_S);
    } else {
        // Going back borrows a second to keep ns from turning negative. From 5 s, 0 ns back by
        // exactly one second this gives 3 s and 1000000000 ns, which the carry below turns into 4
        // s, 0 ns.
        ns = static_cast<int64_t>(time1->ns) + NS_PER_S - static_cast<int64_t>(distance % NS_PER_S);
        sec = time1->sec - static_cast<int64_t>(distance / NS_PER_S) - 1;
    }
    if (ns > NS_PER_S - 1) {
        sec += 1;
        ns -= NS_PER_S;
    }
    time2->sec = static_cast<int32_t>(sec);
    time2->ns = static_cast<uint32_t>(ns);
}

// A negative difference keeps ns positive and puts the sign in sec: -0.3 s becomes sec -1, ns
// 700000000.
timestamp_t sub_time(timestamp_t t0, timestamp_t t1)
{
    timestamp_t r;
    if (t0.ns < t1.ns) {
        r.sec = t0.sec - t1.sec - 1;
        r.ns = t0.ns + NS_PER_S - t1.ns;
    } else {
        r.sec = t0.sec - t1.sec;
        r.ns = t0.ns - t1.ns;
    }
    return r;
}

timestamp_t add_time(timestamp_t t0, timestamp_t t1)
{
    timestamp_t r;
    uint64_t ns = static_cast<uint64_t>(t0.ns) + t1.ns;
    r.sec = t0.sec + t1.sec;
    if (ns > static_cast<uint64_t>(NS_PER_S - 1)) {
        r.sec += 1;
        ns -= NS_PER_S;
    }
    r.ns = static_cast<uint32_t>(ns);
    return r;
}

// Orders by the shorter way round, so 0xFFFFFFF0 comes before 0x10. That is no total order over
// the full range, so sort only ticks within half of it.
int ticks_cmp(uint32_t t1, uint32_t t2)
{
    const uint32_t half = UINT32_C(1) << 31;
    if (t1 == t2)
        return 0;
    if (t1 > t2 && t1 - t2 > half)
        return -1;
    if (t2 > t1 && t2 - t1 > half)
        return 1;
    return t1 < t2 ? -1 : 1;
}

uint32_t ticks_absdiff(uint32_t t1, uint32_t t2)
{
    // Unsigned subtraction wraps: 0x10 - 0x20 gives 0xFFFFFFF0, which the branch below turns into
    // 16.
    uint32_t d = t1 - t2;
    if (d > (UINT32_C(1) << 31))
        return static_cast<uint32_t>((UINT64_C(1) << 32) - d);
    return d;
}

double sqr(double x) { return x * x; }

double abs_d(double x) { return x > 0 ? x : -x; }

// Returns size only once everything is written. On an error it returns -1 with errno set, and part
// of the data may already be out.
int write_loop(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t w = write(fd, p + done, size - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return static_cast<int>(w);
        }
        done += static_cast<size_t>(w);
    }
    return static_cast<int>(size);
}

// Returns size when complete, 0 when one wait times out, even after part was read, and a negative
// value on error or end of file. The time-out restarts with each wait, so the whole call can take
// longer.
int read_timeout(int fd, void *buffer, size_t size, int timeout_ms)
{
    char *p = static_cast<char *>(buffer);
    size_t done = 0;
    while (done < size) {
        struct pollfd pfd = {fd, POLLIN, 0};
        int r = poll(&pfd, 1, timeout_ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return r;
        // Hang-up and error events go on to read(), which reports them; polling again would return
        // at once and spin.
        if (!(pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        ssize_t got = read(fd, p + done, size - done);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return -1;
        done += static_cast<size_t>(got);
    }
    return static_cast<int>(size);
}

// Call once per sample, in order, with the same history. Each section's output feeds the next, and
// with n = 0 only the gain applies.
double iirCascade(double input, double *history, const filter_iir_t *fi)
{
    const double *c = fi->coeff;
    double y = input * c[0];
    for (int i = 0; i < fi->n; i++) {
        const double *s = c + 1 + 5 * i;
        double a1 = s[0], a2 = s[1], b0 = s[2], b1 = s[3], b2 = s[4];
        double w1 = history[2 * i], w2 = history[2 * i + 1];
        // Feedback terms are subtracted. With gain 1, a1 = -0.5, b0 = 1 and the rest 0, inputs 1,
        // 0 give 1, 0.5.
        double w = y - a1 * w1 - a2 * w2;
        y = b0 * w + b1 * w1 + b2 * w2;
        history[2 * i + 1] = w1;
        history[2 * i] = w;
    }
    return y;
}

void delay(int ms)
{
    struct timespec req, rem;
    req.tv_sec = ms / 1000;
    req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // After a signal only the remaining time is slept, so interruptions don't restart the delay.
    while (nanosleep(&req, &rem) < 0 && errno == EINTR)
        req = rem;
}
