/* Input coupling and the zero-offset measurement of DC-coupled inputs: the
 * hardware measures its own offsets on request, once per 120-s period, and
 * the measured offsets are taken off the configured ones of those inputs
 * when the driver's record of input 0 changes. Under the daemon lock. */
#include "pq_acdc.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <syslog.h>

#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_status.h"
#include "pq_util.h"
#include "pqdev.h"

// Drives the offset measurement as a small state machine whose whole state is acdc_data.
// acdc_start() notes the time stamp of input 0's record and asks the driver for a measurement;
// later acdc_process() calls compare that stamp, and once it has changed acdc_apply() rewrites the
// offsets of the DC-coupled inputs. acdc_init() has to succeed first, because both processing
// functions return at once while the status is invalid. Corrections are taken from offset_orig, so
// repeated measurements do not add up.
typedef enum { ACDC_STAT_INVALID = 0, ACDC_STAT_IDLE = 1, ACDC_STAT_PENDING = 2 } acdc_status_t;

typedef struct {
    int32_t n_ch;
    timestamp_t time_last;
    int32_t period_cnt;
    acdc_status_t status;
} acdc_data_t;

// Static storage starts at zero, which is ACDC_STAT_INVALID, so processing is off before
// acdc_init().
static acdc_data_t acdc_data;

static bool is_dc(const interconnection_t *inter, int k)
{
    return inter->dcmask && ch_is_set(inter->dcmask, k) > 0;
}

static bool in_use(const interconnection_t *inter, int k) { return inter->mask && ch_is_set(inter->mask, k) > 0; }

void acdc_init(void)
{
    int fd = pqdev_open(PQ_HWINIT_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_hwinit (acdc_init()).\n");
        acdc_data.status = ACDC_STAT_INVALID;
        return;
    }
    int n = 0;
    if (pqdev_ioctl(fd, PQ_HWINIT_IOC_GET_INPUTS, &n) < 0) {
        zlog(LOG_CRIT, "ioctl() on /dev/pq_hwinit failed (acdc_init()).\n");
        acdc_data.status = ACDC_STAT_INVALID;
        pqdev_close(fd);
        return;
    }
    pqdev_close(fd);
    acdc_data.n_ch = n;
    fd = pqdev_open(PQ_CONTROL_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_control (acdc_init()).\n");
        return;
    }
    for (int k = 0; k < n; k++) {
        // The plain input number, without PQ_CONTROL_COUPLING_DC, leaves the input not DC-coupled
        // until acdc_process_forced() sets the configured coupling.
        int arg = k;
        if (pqdev_ioctl(fd, PQ_CONTROL_IOC_SET_COUPLING, &arg) < 0) {
            zlog(LOG_CRIT, "ioctl() on /dev/pq_control failed (acdc_init()).\n");
            pqdev_close(fd);
            return;
        }
    }
    pqdev_close(fd);
    acdc_data.period_cnt = 0;
    acdc_data.time_last = {0, 0};
    acdc_data.status = ACDC_STAT_IDLE;
}

static int read_offset(int fd, int ch, offset_data_t *od)
{
    // od is both request and answer: ch names the input, and the driver fills in offset and time
    // stamp.
    memset(od, 0, sizeof *od);
    od->ch = ch;
    return pqdev_ioctl(fd, PQ_ADCRAW_IOC_READ_OFFSET, od);
}

static timestamp_t stamp_of(const offset_data_t *od) { return {od->timestamp.sec, od->timestamp.ns}; }

static void acdc_start(interconnection_t *inter)
{
    bool any = false;
    for (int k = 0; k < acdc_data.n_ch; k++)
        any = any || is_dc(inter, k);
    if (!any) {
        acdc_data.status = ACDC_STAT_IDLE;
        return;
    }
    int fd = pqdev_open(PQ_HWINIT_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_hwinit (acdc_start()).\n");
        return;
    }
    int len = 0;
    int r = pqdev_ioctl(fd, PQ_HWINIT_IOC_GET_MASK_LEN, &len);
    pqdev_close(fd);
    if (r < 0 || len <= 0) {
        zlog(LOG_CRIT, "ioctl() on /dev/pq_hwinit failed (acdc_start()).\n");
        return;
    }
    char *text = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
    if (text == nullptr) {
        zlog(LOG_CRIT, "Out of memory (acdc_start()).\n");
        return;
    }
    memset(text, '0', static_cast<size_t>(len));
    text[len] = '\0';
    for (int k = 0; k < acdc_data.n_ch; k++)
        if (is_dc(inter, k))
            ch_do_set(text, k);
    fd = pqdev_open(PQ_ADCRAW_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_adcraw (acdc_start()).\n");
        free(text);
        return;
    }
    offset_data_t od;
    if (read_offset(fd, 0, &od) < 0) {
        zlog(LOG_CRIT, "ioctl(3) on /dev/pq_adcraw failed (acdc_start()).\n");
        pqdev_close(fd);
        free(text);
        return;
    }
    // Taken before the start request: a stamp read after it could already belong to the new
    // measurement, and acdc_check_new() would then miss that result.
    acdc_data.time_last = stamp_of(&od);
    if (pqdev_ioctl(fd, PQ_ADCRAW_IOC_START_OFFSET, text) < 0)
        zlog(LOG_CRIT, "ioctl(2) on /dev/pq_adcraw failed (acdc_start()).\n");
    pqdev_close(fd);
    free(text);
    acdc_data.status = ACDC_STAT_PENDING;
}

static int acdc_check_new(void)
{
    int fd = pqdev_open(PQ_ADCRAW_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_adcraw (acdc_check_new()).\n");
        return -1;
    }
    offset_data_t od;
    int r = read_offset(fd, 0, &od);
    pqdev_close(fd);
    if (r < 0) {
        zlog(LOG_CRIT, "ioctl() on /dev/pq_adcraw failed (acdc_check_new()).\n");
        return -1;
    }
    timestamp_t t = stamp_of(&od);
    // Returns 0 for a new record. Any difference counts, not only a later time, and a failed read
    // looks the same as no news, so the next call tries again.
    return t.sec != acdc_data.time_last.sec || t.ns != acdc_data.time_last.ns ? 0 : -1;
}

static void acdc_apply(interconnection_t *inter, int onlyDc)
{
    int fd = pqdev_open(PQ_ADCRAW_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_adcraw (acdc_apply()).\n");
        return;
    }
    bool any_read = false, last_ok = false;
    timestamp_t last = {0, 0};
    // k counts only the inputs in use, as the offset arrays have no gaps: with inputs 0 and 2 in
    // use, input 2 has offset[1]. It must therefore advance for inputs left unchanged too.
    int k = 0;
    for (int ch = 0; ch < acdc_data.n_ch; ch++) {
        if (!in_use(inter, ch))
            continue;
        if (is_dc(inter, ch)) {
            offset_data_t od;
            // Stays 0 when the read fails, so the input falls back to its configured offset
            // instead of keeping an older correction.
            double m = 0.0;
            if (read_offset(fd, ch, &od) < 0) {
                zlog(LOG_CRIT, "ioctl() on /dev/pq_adcraw failed (acdc_apply()).\n");
                last_ok = false;
            } else {
                m = od.offset;
                any_read = last_ok = true;
                last = stamp_of(&od);
            }
            // A configured offset of 0.5 and a measured 0.2 give 0.3.
            inter->offset[k] = inter->offset_orig[k] - m;
        } else if (!onlyDc) {
            inter->offset[k] = inter->offset_orig[k];
        }
        k++;
    }
    pqdev_close(fd);
    // The last DC-coupled input in use decides: when its read failed after another succeeded, the
    // stamp is set to zero. When none succeeded, it stays as it was.
    if (any_read)
        acdc_data.time_last = last_ok ? last : timestamp_t{0, 0};
    acdc_data.status = ACDC_STAT_IDLE;
}

static void acdc_apply_try(interconnection_t *inter)
{
    if (acdc_data.status == ACDC_STAT_PENDING && acdc_check_new() == 0) {
        acdc_apply(inter, 1);
        acdc_data.status = ACDC_STAT_IDLE;
        zdebug("acdc_apply_try(): dc offsets applied\n");
    }
}

void acdc_process(timestamp_t time, int *cnt_3s, interconnection_t *inter)
{
    if (acdc_data.status == ACDC_STAT_INVALID || inter->offset == nullptr)
        return;
    acdc_apply_try(inter);
    // Periods change 21 s past each multiple of 120 s: second 260 gives 239 / 120 = 1, second 261
    // gives 240 / 120 = 2.
    int p = (time.sec - 21) / 120;
    if (p > acdc_data.period_cnt && *cnt_3s == 10) {
        // Noted before the attempt, so a start that fails is not repeated until a later period.
        acdc_data.period_cnt = p;
        acdc_start(inter);
        *cnt_3s += 1;
    }
}

void acdc_process_forced(interconnection_t *inter)
{
    if (acdc_data.status == ACDC_STAT_INVALID)
        return;
    int fd = pqdev_open(PQ_CONTROL_PATH, O_RDWR);
    if (fd < 0) {
        zlog(LOG_CRIT, "Cannot open /dev/pq_control (acdc_process_forced()).\n");
        return;
    }
    for (int k = 0; k < acdc_data.n_ch; k++) {
        int arg = k + (is_dc(inter, k) ? PQ_CONTROL_COUPLING_DC : 0);
        if (pqdev_ioctl(fd, PQ_CONTROL_IOC_SET_COUPLING, &arg) < 0) {
            zlog(LOG_CRIT, "ioctl() on /dev/pq_control failed (acdc_process_forced()).\n");
            pqdev_close(fd);
            return;
        }
    }
    pqdev_close(fd);
    if (inter->offset == nullptr)
        return;
    // With onlyDc 0 the other inputs in use get offset_orig back, which removes a correction left
    // from an earlier DC coupling.
    acdc_apply(inter, 0);
    acdc_start(inter);
}
