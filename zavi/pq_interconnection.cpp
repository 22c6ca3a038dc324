/* CMD_WRITE_INTERCONNECTION: reads, checks and installs the table that
 * maps hardware channels to measurement channels. On any failure the
 * table in force stays as it was. Main thread, command pass. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "pq_calc.h"
#include "pq_field.h"
#include "pq_lock.h"
#include "pq_protocol.h"
#include "pq_acdc.h"
#include "pq_en50160.h"
#include "pq_flicker.h"
#include "pq_rms.h"
#include "pq_status.h"
#include "pq_util.h"

interconnection_t interconnection;

static void free_table(interconnection_t *t)
{
    free(t->mask);
    free(t->dcmask);
    free(t->offset_orig);
    free(t->offset);
    free(t->matrix);
    *t = interconnection_t{};
}

static bool any_nan(const double *v, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (isnan(v[i]))
            return true;
    return false;
}

/* While anything measures, only the DC mask, offsets and weights may
 * change: the channel layout under running capabilities must hold. */
static bool layout_locked_and_changed(const interconnection_t *t)
{
    if (zavi_status.usage == 0 && !zavi_status.fft_registered)
        return false;
    return t->mask_size != interconnection.mask_size || t->n != interconnection.n ||
           interconnection.mask == nullptr || strcmp(t->mask, interconnection.mask) != 0;
}

/* Reads the request into t; 0 or the status of the first failing step. */
static int read_table(int fd, interconnection_t *t)
{
    int32_t m = 0;
    if (read_i32(fd, &m) != 0)
        return PQ_ERR_TIMEOUT;
    /* The size comes from the wire: bound it before allocating. */
    if (m < 1 || m > PQ_MASK_MAX)
        return PQ_ERR_PARSE;
    t->mask_size = m;

    t->mask = static_cast<char *>(malloc(m + 1));
    if (t->mask == nullptr)
        return PQ_ERR_NOMEM;
    if (read_field(fd, t->mask, m + 1) != 0)
        return PQ_ERR_TIMEOUT;
    t->mask[m] = '\0';
    int nch = get_ch(t->mask);
    if (nch <= 0)
        return PQ_ERR_PARSE;

    t->dcmask = static_cast<char *>(malloc(m + 1));
    if (t->dcmask == nullptr)
        return PQ_ERR_NOMEM;
    memset(t->dcmask, '0', m);
    t->dcmask[m] = '\0';
    if (read_field(fd, t->dcmask, m + 1) != 0)
        return PQ_ERR_TIMEOUT;
    t->dcmask[m] = '\0';

    int32_t n = 0;
    if (read_i32(fd, &n) != 0)
        return PQ_ERR_TIMEOUT;
    t->n = n;
    if (layout_locked_and_changed(t))
        return PQ_ERR_BUSY;
    if (n < 1 || n > PQ_MAX_CHANNELS)
        return PQ_ERR_CHANNEL;

    t->offset = static_cast<double *>(calloc(nch, sizeof(double)));
    t->offset_orig = static_cast<double *>(malloc(nch * sizeof(double)));
    t->matrix = static_cast<double *>(malloc(static_cast<size_t>(nch) * n * sizeof(double)));
    if (t->offset == nullptr || t->offset_orig == nullptr || t->matrix == nullptr)
        return PQ_ERR_NOMEM;
    if (read_doubles(fd, t->offset_orig, nch) != 0)
        return PQ_ERR_TIMEOUT;
    if (read_doubles(fd, t->matrix, static_cast<size_t>(nch) * n) != 0)
        return PQ_ERR_TIMEOUT;
    if (any_nan(t->offset_orig, nch) || any_nan(t->matrix, static_cast<size_t>(nch) * n))
        return PQ_ERR_PARSE;
    return 0;
}

int write_interconnection(int fd)
{
    interconnection_t t{};
    int r = read_table(fd, &t);
    if (r != 0) {
        free_table(&t);
        return r;
    }

    pq_lock_guard lock(&zavi_status.sem);
    free_table(&interconnection);
    interconnection = t;
    if (!zavi_status.en50160_restored) {
        stat_restore();
        zavi_status.en50160_restored = true;
    }
    flicker_rms2_min();
    acdc_process_forced(&interconnection);
    calc_rms2_limits();
    acquisition_retry();
    reply_ok(fd);
    return 0;
}
