/* What the daemon calls of the flickermeter: one set of filter designs
 * for all channels, made at start-up and redesigned with reset when the
 * configuration changes (the stage itself checks the rate drift at every
 * 128-Hz step); the per-channel minimum level; the daemon's stage.
 * Daemon lock held. */
#include <math.h>

#include "pq_flicker.h"
#include "pq_protocol.h"
#include "pq_status.h"
#include "pq_util.h"

static flicker_filters_t flick;
static double rms2_min[PQ_MAX_CHANNELS];
static flicker_stage_t stage;

const flicker_filters_t *flicker_designs(void) { return &flick; }

flicker_stage_t *flicker_daemon_stage(void) { return &stage; }

double flicker_channel_rms2_min(int ch)
{
    return ch >= 0 && ch < PQ_MAX_CHANNELS ? rms2_min[ch] : 0.0;
}

/* At start-up, before any capability exists: the stage starts without
 * channels and keeps the storage hooks already installed. */
int flicker_init(int frequency)
{
    flicker_store_fn store = stage.store;
    flicker_origin_fn origin = stage.origin;
    void *ctx = stage.ctx;
    flicker_stage_init(&stage, &flick, rms2_min, store, origin, ctx);
    return flicker_filters_init(&flick, frequency);
}

void flicker_reinit(int frequency, double fs, int force)
{
    flicker_filters_redesign(&flick, frequency, fs, force);
}

/* The level of 1000 input units carried through the matrix: below it a
 * channel's flicker is not evaluated. */
int flicker_rms2_min(void)
{
    if (interconnection.mask == nullptr || interconnection.matrix == nullptr)
        return PQ_ERR_FAILED;
    int m = get_ch(interconnection.mask);
    int n = interconnection.n;
    if (m <= 0 || n < 1 || n > PQ_MAX_CHANNELS)
        return PQ_ERR_FAILED;
    for (int i = 0; i < n; i++) {
        double sum = 0.0;
        for (int j = 0; j < m; j++)
            sum += fabs(interconnection.matrix[i + j * n]);
        rms2_min[i] = sqr(1000.0 * sum);
    }
    return 0;
}
