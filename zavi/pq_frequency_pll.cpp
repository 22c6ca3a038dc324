/* Synchronisation of the sampling clock. Modes: 2 fixed centre rate; 3
 * hardware PLL, switched on once the zoom spectrum finds a plausible
 * frequency; 4 software lock, the rate set from every estimate; 5 both.
 * The reference input is transformed (CAP_PLL on channel 16) while an
 * estimate is wanted. Driver failures are logged and never stop the
 * acquisition. */
#include "pq_frequency_pll.h"

#include <fcntl.h>
#include <math.h>
#include <time.h>

#include "pq_calc.h"
#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_flicker_design.h"
#include "pq_log.h"
#include "pq_status.h"
#include "pqdev.h"

// Estimates the mains frequency from one window of reference samples and steers the sampling clock
// by it. The samples are decimated to 128 points and projected on a coarse and then a fine kernel
// table; the strongest bin gives the frequency, which sets the sampling rate, starts the hardware
// PLL or sends the clock back to its centre rate. frequ_pll_try advances this one step per call,
// carrying its state in the static counters and the lock flags of zavi_status, and needs the
// tables chirp_init filled. frequ_zerocrossing stands apart from the lock: it turns a channel's
// phase into the tick of its next half-cycle boundary.
#define DECIMATION 16
#define WINDOW_SAMPLES 2048
// Lock checks granted after the PLL is switched on: at 0.2 s per window, 70 make about 14 s.
#define PLL_TRIALS 70
// Steps to wait after a failed attempt, about 40 s at 0.2 s per window.
#define PLL_HOLDOFF 200
// Bin power is a squared sum over 128 points, so this floor equals a mean contribution of 100 per
// point: (128 * 100)^2.
#define CZT_UNDERFLOW (128.0 * 128.0 * 10000.0)

static czt_koeff cztA, cztB;
// Above 0 while the hardware PLL is in charge. A successful lock leaves it there, so later steps
// go on checking.
static int pll_trials;
static int pll_timeout;
// The -1 makes the first call of frequ_pll_try merely record the settings.
static int mode_old = -1, ch_old = -1;
// Passed by address to decimate2 for each block, so it carries over from one window to the next.
static double czt_hist;

static double nominal(void) { return zavi_status.frequency == 1 ? 60.0 : 50.0; }

/* ---- driver requests ---- */

static int control_open(void) { return pqdev_open(PQ_CONTROL_PATH, O_RDONLY); }

// A negative fd means the device is opened for this request and closed again; a caller's own fd
// stays open.
static int control_request(int fd, unsigned long request, int word)
{
    int own = fd < 0;
    if (own && (fd = control_open()) < 0)
        return -1;
    int r = pqdev_ioctl(fd, request, &word);
    if (own)
        pqdev_close(fd);
    return r;
}

// fs counts 1/256 Hz, as software_lock scales it: 10240 Hz is passed as 2621440.
int ctrl_frequ(int fd, int fs) { return control_request(fd, PQ_CONTROL_IOC_SET_FS, fs) < 0 ? -1 : 0; }

int ctrl_centerfrequ(int fd) { return ctrl_frequ(fd, PQ_CONTROL_FS_CENTRE); }

// The request word holds the channel in its low 16 bits and the mains mode above them; mode 0
// switches off. Switching on needs a reference channel and fails before the driver is asked if
// there is none.
int ctrl_pll(int fd, int on)
{
    int m = 0;
    if (on) {
        if (zavi_status.ch_lock < 0)
            return PQ_ERR_FAILED;
        m = zavi_status.frequency == 1 ? PQ_CONTROL_PLL_60HZ : PQ_CONTROL_PLL_50HZ;
    }
    zdebug("crtl_pll(): on= %d ch= %d mode= %d\n", on, zavi_status.ch_lock, m);
    return control_request(fd, PQ_CONTROL_IOC_SET_PLL, zavi_status.ch_lock + 65536 * m) != 0 ? PQ_ERR_FAILED : 0;
}

/* ---- the reference channel's transformation ---- */

static capability_spec_t reference_spec(void)
{
    capability_spec_t s = {};
    s.ch = CH_REFERENCE;
    s.cap = CAP_PLL;
    return s;
}

// The flag makes repeated calls harmless: one registration is matched by one unregistration with
// an identical spec.
static void reference_register(void)
{
    if (zavi_status.fft_registered)
        return;
    capability_spec_t s = reference_spec();
    cap_fft_register(&s);
    zavi_status.fft_registered = true;
}

static void reference_unregister(void)
{
    if (!zavi_status.fft_registered)
        return;
    capability_spec_t s = reference_spec();
    cap_fft_unregister(&s);
    zavi_status.fft_registered = false;
}

/* ---- mode changes ---- */

void chirp_init(int config)
{
    double fsys = config == 0 ? 50.0 : 60.0;
    // The rate after decimation, 640 Hz, since the kernels run over decimated points.
    double fsamp = 10240.0 / DECIMATION;
    struct {
        czt_koeff *t;
        double span;
    } tables[] = {{&cztA, CZT_SPAN_COARSE}, {&cztB, CZT_SPAN_FINE}};
    for (auto &tb : tables) {
        double fmin = fsys - tb.span, fmax = fsys + tb.span;
        double a = 2.0 * M_PI * fmin / fsamp;
        // Dividing by 127 puts bins 0 and 127 exactly on fmin and fmax. The spacing is 21 / 127 =
        // 0.165 Hz in the coarse table and 1.28 / 127 = 0.01 Hz in the fine one.
        double w = 2.0 * M_PI * (fmax - fmin) / fsamp / (CZT_POINTS - 1);
        for (int n = 0; n < CZT_POINTS; n++)
            for (int k = 0; k < CZT_POINTS; k++) {
                double phase = n * a + n * w * k;
                tb.t->re[n][k] = cos(phase);
                tb.t->im[n][k] = sin(phase);
            }
    }
}

void frequ_pll_init(int mode, int ch_new, int freq_conf)
{
    zdebug("frequ_pll_init(): mode= %d ch= %d\n", mode, ch_new);
    int fd = control_open();
    if (fd < 0) {
        zlog(LOG_CRIT, "frequ_pll_init(): /dev/pq_control cannot be opened.\n");
        return;
    }
    if (ctrl_pll(fd, 0) != 0)
        zlog(LOG_CRIT, "frequ_pll_init(): ctrl_pll() failed.\n");
    // With pll_off set, frequ_pll_try skips hold-off and lock checks and goes straight to a fresh
    // estimate.
    zavi_status.pll_off = true;
    zavi_status.pll_locked = false;
    zavi_status.fft_locked = false;
    if (mode == 2) {
        reference_unregister();
        if (ctrl_centerfrequ(fd) != 0)
            zlog(LOG_CRIT, "frequ_pll_init(): ctrl_centerfrequ() failed.\n");
    } else if (mode >= 3 && mode <= 5) {
        reference_register();
        chirp_init(freq_conf);
    }
    pqdev_close(fd);
}

void frequ_pll_off(void)
{
    int fd = control_open();
    if (fd < 0) {
        zlog(LOG_CRIT, "frequ_pll_off(): /dev/pq_control cannot be opened.\n");
        return;
    }
    if (ctrl_pll(fd, 0) != 0)
        zlog(LOG_CRIT, "frequ_pll_off(): ctrl_pll() failed.\n");
    /* Mode 5 keeps the rate its software lock set. */
    if (zavi_status.config_lock == 3 && ctrl_centerfrequ(fd) != 0)
        zlog(LOG_CRIT, "frequ_pll_off(): ctrl_centerfrequ() failed.\n");
    zavi_status.pll_off = true;
    zavi_status.pll_locked = false;
    zavi_status.fft_locked = false;
    pqdev_close(fd);
    // check_lock drops the transformation once the PLL has locked; estimates need it again from
    // here on.
    reference_register();
    zdebug("frequ_pll_off()\n");
}

/* ---- the zoom spectrum ---- */

int frequ_calc_czt(const double *out, double window, double fs_eff, double *frequ)
{
    int i_max = 0;
    double peak = out[0];
    for (int k = 1; k < CZT_POINTS; k++)
        if (out[k] > peak) {
            peak = out[k];
            i_max = k;
        }
    // A maximum at an edge may be the flank of a line outside the span. A flat or all-zero
    // spectrum leaves i_max at 0 and ends here too.
    if (i_max == 0 || i_max == CZT_POINTS - 1)
        return PQ_ERR_FAILED;
    if (peak < CZT_UNDERFLOW) {
        *frequ = 10240.0;
        zdebug("frequ_calc() underflow (%f)\n", peak);
        return PQ_ERR_FAILED;
    }
    // Coarse example: bin 64 gives -10.5 + 21 * 64 / 127 = +0.083 Hz. The kernels assume 10240 Hz,
    // so the sum with the nominal frequency is then scaled by the real rate.
    double fdiff = -window + 2.0 * window * i_max / (CZT_POINTS - 1);
    *frequ = fs_eff * (nominal() + fdiff) / 10240.0;
    zdebug("frequ_calc_czt(): fs= %f i_max= %d frequ= %f\n", fs_eff, i_max - 64, *frequ);
    // In the coarse pass bins 61 to 66 qualify, at most 0.413 Hz off, which leaves the true peak
    // well inside the fine table's 0.64 Hz.
    return fabs(fdiff) < 0.512 ? 0 : 1;
}

static void zoom_power(const double *point, const czt_koeff *t, double *power)
{
    for (int k = 0; k < CZT_POINTS; k++) {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < CZT_POINTS; n++) {
            re += point[n] * t->re[n][k];
            im += point[n] * t->im[n][k];
        }
        power[k] = re * re + im * im;
    }
}

/* The frequency of the reference input in this window: -1, 0 or 1 as
 * frequ_calc_czt. */
static int estimate(const double *hanning, const double *in, double fs_eff, double *f)
{
    double point[CZT_POINTS], power[CZT_POINTS];
    // 2048 / 16 gives the 128 points the kernels expect; the Hann weight is taken at the block's
    // first raw sample.
    for (int i = 0; i < WINDOW_SAMPLES; i += DECIMATION)
        point[i / DECIMATION] = decimate2(in + i, &czt_hist) * hanning[i];
    zoom_power(point, &cztA, power);
    int r = frequ_calc_czt(power, CZT_SPAN_COARSE, fs_eff, f);
    // Further off, the coarse value stands. Once the fine pass runs, its result code counts, so a
    // fine peak at an edge means no estimate.
    if (r == 0) {
        zoom_power(point, &cztB, power);
        r = frequ_calc_czt(power, CZT_SPAN_FINE, fs_eff, f);
    }
    return r;
}

/* ---- one step of the lock ---- */

static double wall_seconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

/* The hardware PLL is on: did it lock? */
static void check_lock(void)
{
    if (cdata.status[0] & ST_PLL_NOLOCK) {
        pll_trials -= 1;
        zdebug("waiting for pll lock...\n");
        if (pll_trials == 0) {
            zdebug("pll cannot lock. waiting...\n");
            frequ_pll_off();
            // frequ_pll_off has just set this flag; it must be cleared again, or frequ_pll_try
            // would ignore the hold-off set below.
            zavi_status.pll_off = false;
            pll_timeout = PLL_HOLDOFF;
        }
        return;
    }
    zavi_status.pll_locked = true;
    zavi_status.fft_locked = false;
    zdebug("pll has lock...\n");
    reference_unregister();
}

static void software_lock(double f, double fs_eff)
{
    // The rate that gives a nominal number of samples per period: 50.1 Hz on a 50 Hz grid asks for
    // 10260.48 Hz.
    double fs0 = f * 10240.0 / nominal();
    zavi_status.pll_locked = false;
    double dev = (fs0 - fs_eff) / fs_eff;
    // Judged on the full deviation, before the halving below: within 0.2 % counts as locked.
    zavi_status.fft_locked = fabs(dev) <= 0.002;
    /* Close to the target: approach it halfway, so the rate settles. */
    if (fabs(dev) < 0.001)
        fs0 = (fs0 + fs_eff) / 2.0;
    zdebug("fft lock (f= %f)\n", f);
    if (ctrl_frequ(-1, static_cast<int>(fs0 * 256.0 + 0.5)) != 0)
        zlog(LOG_CRIT, "frequ_pll_try(): ctrl_frequ() failed.\n");
    zdebug("frequ_pll_try(): f= %f df= %f%%\n", f, 100.0 * dev);
}

void frequ_pll_try(const double *hanning, const double *in, double fs_eff)
{
    double started = wall_seconds();
    int mode = zavi_status.config_lock;
    if (mode != mode_old || zavi_status.ch_lock != ch_old) {
        mode_old = mode;
        ch_old = zavi_status.ch_lock;
        pll_timeout = 0;
        pll_trials = 0;
        return;
    }
    if (mode == 2 || hanning == nullptr || in == nullptr)
        return;
    // Mode 3 sits out the hold-off, while mode 5 carries on below so that its software lock keeps
    // following the mains.
    if (pll_timeout > 0 && !zavi_status.pll_off) {
        pll_timeout -= 1;
        zdebug("waiting for pll lock timed out...\n");
        if (mode == 3)
            return;
    }
    // While the PLL is in charge no estimate is made, so the software lock does not change the
    // rate under it.
    if (pll_trials > 0 && pll_timeout == 0 && !zavi_status.pll_off) {
        check_lock();
        return;
    }
    double f = 0.0;
    int r = estimate(hanning, in, fs_eff, &f);
    if (r < 0) {
        // Without an estimate the software-steered modes return to the centre rate; mode 3 keeps
        // its flags and rate.
        if (mode == 4 || mode == 5) {
            zavi_status.pll_locked = false;
            zavi_status.fft_locked = false;
            if (ctrl_centerfrequ(-1) != 0)
                zlog(LOG_CRIT, "frequ_pll_try(): ctrl_centerfrequ() failed.\n");
        }
        return;
    }
    // For 50 Hz this accepts 40 to 60 Hz.
    if (fabs(f / nominal() - 1.0) > 0.2) {
        zavi_status.pll_locked = false;
        zavi_status.fft_locked = false;
        zdebug("fft lock: frequency error too great\n");
        if (ctrl_centerfrequ(-1) != 0) {
            zlog(LOG_CRIT, "frequ_pll_try(): ctrl_centerfrequ() failed.\n");
            return;
        }
    } else {
        if (mode == 4 || mode == 5)
            software_lock(f, fs_eff);
        // Comes after software_lock, so in mode 5 the new rate is requested before the PLL takes
        // over.
        if ((mode == 3 || mode == 5) && (pll_timeout == 0 || zavi_status.pll_off)) {
            if (ctrl_pll(-1, 1) != 0)
                zlog(LOG_CRIT, "frequ_pll_try(): ctrl_pll() failed.\n");
            pll_trials = PLL_TRIALS;
            pll_timeout = 0;
            zdebug("fft lock: pll switched on\n");
            // Cleared so that the next step reaches check_lock instead of estimating again.
            zavi_status.pll_off = false;
            zavi_status.pll_locked = false;
            zavi_status.fft_locked = false;
        }
    }
    zdebug("Sync frequ calc: %10.6f sec\n", wall_seconds() - started);
}

/* ---- zero crossings ---- */

void frequ_zerocrossing(int ch, const fftw_complex *out)
{
    channel_t *c = &channel[ch];
    /* A window in or over a gap in the supply has no phase to go by. */
    if (c->seeking_supply)
        return;
    if (c->zerocrossing_hold > 0) {
        c->zerocrossing_hold -= 1;
        return;
    }
    bool sixty = zavi_status.frequency == 1;
    int nbin = sixty ? 12 : 10;
    // A half period in fifteenths of a sample: at 50 Hz it is 102.4 samples, and 102.4 * 15 =
    // 1536; at 60 Hz 85.33 * 15 = 1280.
    int nper = sixty ? 1280 : 1536;
    // Angle from the window's start to the next rising crossing, taking the fundamental as cos(wt
    // + theta). A pure cosine gives 3/2 pi, so d = 1.5 and dcnt = 2304 at 50 Hz; less 1536 that is
    // a falling crossing at 768, a quarter period.
    double phi = -M_PI / 2.0 - atan2(out[nbin][1], out[nbin][0]);
    if (phi < 0.0)
        phi += 2.0 * M_PI;
    double d = phi / M_PI;
    int dcnt = static_cast<int>(d * nper + 0.5);
    if (dcnt > nper) {
        /* The falling crossing comes first. */
        c->pos_zerocrossing = false;
        dcnt -= nper;
    } else {
        c->pos_zerocrossing = true;
    }
    // Jumps the tick counter over its wrap. Pending boundaries move by the same amount so that
    // distances hold; 0xFFFFFFFF marks a channel without one and must stay as it is.
    if (cdata.count > 0xFFF80000u) {
        cdata.count += 0x100000u;
        for (auto &other : channel)
            if (other.cnt_zerocrossing != 0xFFFFFFFFu)
                other.cnt_zerocrossing += 0x100000u;
    }
    uint32_t next = static_cast<uint32_t>(dcnt) + cdata.count;
    /* A crossing within a sample of the window end is found as the next
     * one or as the one after it, depending on rounding: while the grid
     * runs, re-synchronise it on the crossing nearest its pending boundary,
     * so that no boundary is skipped or taken twice. */
    uint32_t pending = c->cnt_zerocrossing;
    if (pending != 0xFFFFFFFFu) {
        // The signed difference survives a wrap. At 50 Hz, pending 1000 and next 2530 give 1530,
        // above 768, so next becomes 994 and the direction flips.
        int32_t off = static_cast<int32_t>(next - pending);
        if (off > nper / 2 && off <= nper + nper / 2) {
            next -= static_cast<uint32_t>(nper);
            c->pos_zerocrossing = !c->pos_zerocrossing;
        } else if (off < -nper / 2 && off >= -(nper + nper / 2)) {
            next += static_cast<uint32_t>(nper);
            c->pos_zerocrossing = !c->pos_zerocrossing;
        }
    }
    c->cnt_zerocrossing = next;
    c->updated_zerocrossing = true;
    // Keeps the phase as measured, 0 to 2 half periods, before folding and re-synchronising.
    c->zerocrossing_d = d;
}
