/* One sample record through the chain: inputs with offsets and overload
 * marks, the measurement channels through the interconnection matrix,
 * status bits, then the stages in their fixed order, with the 2048-record
 * window loop and its resynchronisation just after every UTC 10-minute
 * boundary. This file alone says which stage runs when; a stage's file
 * computes its quantities. Acquisition thread, under the daemon lock. */
#include <math.h>
#include <string.h>

#include "pq_buffer.h"
#include "pq_calc.h"
#include "pq_channel.h"
#include "pq_free.h"
#include "pq_lists.h"
#include "pq_log.h"
#include "pq_protocol.h"
#include "pq_rms.h"
#include "pq_acdc.h"
#include "pq_deviation.h"
#include "pq_en50160.h"
#include "pq_fft.h"
#include "pq_flicker_link.h"
#include "pq_frequency.h"
#include "pq_frequency_pll.h"
#include "pq_ledcontrol.h"
#include "pq_power.h"
#include "pq_rms_hcycle.h"
#include "pq_status.h"
#include "pq_trigger.h"
#include "pq_util.h"

// Turns each raw record into channel values and squares in cdata, then lets the measuring stages
// work on that shared state. calc_record fills cdata and calls run_stages, where proc_loop_200ms
// counts records into windows and reports when one closes; proc_loop_200ms_final then does the
// statistics of that window. Near a 10-minute boundary two windows overlap, each with its own
// position. The position advances by one per call, so each record must pass through exactly once
// and in order.
cdata_t cdata;
int counter_3s;

/* Window loop state; it persists for the life of the process. */
static int win_i;
// Position in the second, overlapping window; it counts only while resync is set.
static int win_i1;
// A boundary is scheduled but not yet reached; resync then means that two windows are being filled
// at once.
static bool init_resync;
static bool resync;
static uint32_t ticks_resync;
static int32_t last_stat_10s = -1;

void proc_loop_reset(void)
{
    win_i = win_i1 = 0;
    init_resync = resync = false;
    ticks_resync = 0;
    counter_3s = 0;
    last_stat_10s = -1;
}

static void record_time(timestamp_t *t)
{
    calc_time(cdata.ticks0, &cdata.time0, cdata.ticks, t, cdata.ns24_per_tick);
}

/* The stages over a window's spectra, after its transforms. */
static void spectral_stages(timestamp_t time_curr)
{
    proc_fft_bins(time_curr);
    proc_free(&pqlist_fft_free, time_curr);
    proc_spectral_stages(time_curr);
    proc_power_200ms(fft_spectra(), time_curr, fft_statuses());
    proc_unbalance_stages(time_curr);
    proc_signalling_200ms(time_curr);
    proc_psignalling_200ms(time_curr);
}

/* The power stages of the channels that reached a half-cycle boundary;
 * the one-cycle values where the cycle closed too. */
static void hcycle_power_stages(const hcycle_marks_t *marks)
{
    for (int ch = 0; ch < PQ_MAX_CHANNELS; ch++) {
        if (!marks->half[ch])
            continue;
        // Starts at 0 for each channel and is handed from the half-cycle reactive stage to the
        // one-cycle stage, so their order matters.
        int sign = 0;
        proc_p_app_hcycle(ch);
        if (marks->cycle[ch])
            proc_p_app_hcycle2(ch);
        proc_p_react_hcycle(ch, &sign);
        if (marks->cycle[ch])
            proc_p_react_hcycle2(ch, &sign);
    }
}

void proc_loop_200ms(int *do_stat, timestamp_t *time_curr)
{
    *do_stat = 0;
    // The signed difference stays right when the 32-bit tick counter wraps before the boundary
    // arrives. At win_i 0 a window starts here anyway, so no overlap is opened.
    if (init_resync && static_cast<int32_t>(cdata.ticks - ticks_resync) >= 0) {
        if (win_i != 0) {
            resync = true;
            win_i1 = 0;
        }
        init_resync = false;
    }
    bool closes = win_i == WINDOW_RECORDS - 1;
    if (closes) {
        *do_stat = 1;
        memset(cdata.harm_usage, 0, sizeof cdata.harm_usage);
        memset(cdata.harm_rel_usage, 0, sizeof cdata.harm_rel_usage);
        memset(cdata.pharm_p_usage, 0, sizeof cdata.pharm_p_usage);
        memset(cdata.pharm_q_usage, 0, sizeof cdata.pharm_q_usage);
        memset(cdata.inth_usage, 0, sizeof cdata.inth_usage);
    }
    if (win_i == 0 || closes || (resync && win_i1 == 0))
        record_time(time_curr);

    if (!pqlist_empty(&pqlist_rms_200ms))
        proc_rms_200ms(win_i, win_i1, resync, *time_curr);
    if (!pqlist_empty(&pqlist_fft_channel) && fft_collect(win_i, win_i1, resync, *time_curr)) {
        spectral_stages(*time_curr);
        // Needs resync as it stood during this window, so it must come before the closing code
        // below clears it.
        fft_window_next(resync);
    }

    if (closes) {
        proc_free(&pqlist_rms_free, *time_curr);
        proc_deviation_200ms(*time_curr);
        proc_deviation_free(&pqlist_deviation_free, *time_curr);
        if (resync) {
            // The overlapping window becomes the current one. If it began at win_i 2000, win_i1 is
            // 47 at this close, and the increment below makes win_i 48 for the next record.
            win_i = win_i1;
            resync = false;
            init_resync = false;
        } else {
            /* Just after the next 10-minute boundary. */
            timestamp_t target = {static_cast<int32_t>((time_curr->sec / 600 + 1) * 600), 97656};
            timestamp_t diff = sub_time(target, *time_curr);
            double dt = diff.sec + diff.ns * 1e-9;
            // The limit of 2048 + 409 = 2457 records reaches past the next close, so a boundary
            // just after that close is scheduled in time. If still pending then, it is computed
            // again from the newer time.
            if (trunc(dt * cdata.fs + 0.5) < WINDOW_RECORDS + WINDOW_RECORDS / 5) {
                double ns_per_tick = cdata.ns24_per_tick / 16777216.0;
                // Adding 0.99999 before truncating rounds a fraction up: 100.2 ticks become 101,
                // while 100 stays 100.
                ticks_resync = cdata.ticks + static_cast<uint32_t>(trunc(dt * 1e9 / ns_per_tick + 0.99999));
                init_resync = true;
                zdebug("resync: dt= %f\n", dt);
            }
        }
    }
    win_i = (win_i + 1) % WINDOW_RECORDS;
    if (resync)
        win_i1 += 1;
}

void proc_loop_200ms_final(timestamp_t time_curr)
{
    proc_flicker_inst_max(time_curr, 1, counter_3s, -1, -1);
    // Several windows close within one second; only the first with, say, second 20 runs this list.
    if (time_curr.sec % 10 == 0 && time_curr.sec != last_stat_10s) {
        last_stat_10s = time_curr.sec;
        proc_stat(&pqlist_stat_all, time_curr, -1);
    }
    proc_stat(&pqlist_stat_3s, time_curr, -1);
    // Runs from 0 to 14, as 15 windows of 200 ms make 3 s. The flicker call above uses the old
    // value, acdc_process the new one.
    counter_3s = counter_3s == 14 ? 0 : counter_3s + 1;
    acdc_process(time_curr, &counter_3s, &interconnection);
}

/* The stages of one record, in their fixed order. */
static void run_stages(void)
{
    int do_stat = 0;
    // Static because proc_loop_200ms sets it only where a window opens or closes, but passes it to
    // the RMS and FFT stages on the records between.
    static timestamp_t time_curr;
    proc_loop_200ms(&do_stat, &time_curr);
    if (!pqlist_empty(&pqlist_scaled_data))
        proc_scaled_data();
    if (!pqlist_empty(&pqlist_frequency))
        proc_frequency();
    if (!pqlist_empty(&pqlist_flicker_inst))
        proc_flicker_inst();
    if (!pqlist_empty(&pqlist_p_true_hcycle2))
        proc_p_true_hcycle2();
    if (!pqlist_empty(&pqlist_rms_hcycle2)) {
        // The half-cycle power stages depend on these marks, so they do not run while
        // pqlist_rms_hcycle2 is empty.
        hcycle_marks_t marks;
        proc_rms_hcycle2(&marks);
        if (marks.any)
            hcycle_power_stages(&marks);
    }
    // Comes after the per-record stages, so that they have handled the closing record first.
    if (do_stat)
        proc_loop_200ms_final(time_curr);
    trig_proc_compound_list();
}

void calc_record(wtdata_t *wt, const unsigned char *record)
{
    int n_ch = wt->n_ch;
    for (int p = 0; p < n_ch; p++) {
        int16_t s = static_cast<int16_t>(pq_le16(record + 2 * p));
        if (s > SAMPLE_LIMIT || s < -SAMPLE_LIMIT) {
            wt->ovrfl[p] = true;
            if (wt->cnt_ovrfl[p] == 0)
                led_overflow(p);
            // Each overload restarts the count, so the LED is reset only after 10240 in-range
            // records in a row, five windows.
            wt->cnt_ovrfl[p] = 10240;
        } else {
            wt->ovrfl[p] = false;
            if (wt->cnt_ovrfl[p] != 0 && --wt->cnt_ovrfl[p] == 0)
                led_overflow_reset(p);
        }
        wt->raw[p] = s;
        if (p == zavi_status.ch_lock) {
            // The reference takes the sample before the input's offset is added below.
            cdata.data[CH_REFERENCE] = s;
            cdata.status[CH_REFERENCE] = wt->ovrfl[p] ? ST_OVERRANGE : 0;
        }
        wt->raw[p] += interconnection.offset[p];
    }
    int n = interconnection.n;
    for (int j = 0; j < n; j++) {
        double sum = 0.0;
        uint32_t st = 0;
        for (int p = 0; p < n_ch; p++) {
            // One row per input, one column per channel. Weights 1 and -1 on 300 and 100 give 200;
            // an input of weight 0 does not pass on its overload mark.
            double w = interconnection.matrix[p * n + j];
            if (w != 0.0) {
                sum += w * wt->raw[p];
                if (wt->ovrfl[p])
                    st |= ST_OVERRANGE;
            }
        }
        cdata.data[j] = sum;
        cdata.status[j] = st;
        cdata.sqr[j] = sum * sum;
    }
    cdata.ticks = pq_le32(record + 2 * n_ch);
    uint32_t word = pq_le16(record + 2 * n_ch + 4);
    if ((word & ST_PLL_NOLOCK) && zavi_status.pll_locked)
        frequ_pll_off();
    uint32_t st = word & ST_RECORD_MASK;
    // In this mode the soft lock's state replaces the PLL bit in the stored status; the check
    // above has already used the unaltered word.
    if (zavi_status.config_lock == 4) {
        st &= ~ST_PLL_NOLOCK;
        if (!zavi_status.fft_locked)
            st |= ST_NO_SOFT_LOCK;
    }
    for (int j = 0; j < n; j++)
        cdata.status[j] |= st;
    cdata.status[CH_REFERENCE] |= st;
    cdata.count += 15;
    if (zavi_status.run)
        run_stages();
}
