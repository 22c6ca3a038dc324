/* Interval values of the flickermeter. The classifier divides 0.001 ..
 * 32000 into 1130 logarithmic classes (about 1.5 % each); percentiles
 * are interpolated linearly inside their class. Acquisition thread. */
#include <math.h>
#include <string.h>

#include "pq_flicker_chain.h"
#include "pq_flicker_stats.h"

static const double class_min = 0.001;
static const double class_top = 32000.0;
// Has to stay the quotient of the two limits above: class_add and class_lower_edge both take their
// logarithmic scale from it.
static const double class_span = 3.2e7; /* class_top / class_min */

void flicker_clock_init(flicker_clock_t *c)
{
    // -1 is no multiple of 60 or 600, so it cannot equal a real boundary second and suppress it.
    c->tlast_min = -1;
    c->tlast_10min = -1;
    /* Counting starts as after a boundary, so the first mean divides by
     * the steps it summed. */
    c->cnt = 1;
}

// Many steps fall in the same second, and only the first may close the interval: with period 600,
// second 1200 gives 1 once and then 0 until 1800.
int flicker_boundary(int32_t sec, int32_t period, int32_t *tlast)
{
    if (sec % period != 0 || sec == *tlast)
        return 0;
    *tlast = sec;
    return 1;
}

void flicker_clock_count_step(flicker_clock_t *c, int minute_boundary)
{
    if (minute_boundary)
        c->cnt = 1;
    else
        c->cnt++;
}

void flicker_integ_add(flicker_integ_t *in, double P, uint32_t status)
{
    in->value += P;
    in->status |= status;
}

double flicker_integ_close(flicker_integ_t *in, int cnt, uint32_t *status)
{
    double mean = in->value / cnt;
    *status = in->status;
    in->value = 0.0;
    in->status = 0;
    return mean;
}

int flicker_integ_step(flicker_integ_t *in, const flicker_inst_t *fi, int boundary, int cnt, double *mean,
                       uint32_t *status)
{
    if (!fi->steady_state)
        return 0;
    // Added before the boundary test, so the boundary step's own value is in the mean that closes.
    flicker_integ_add(in, fi->value, fi->value_status);
    if (!boundary)
        return 0;
    *mean = flicker_integ_close(in, cnt, status);
    return 1;
}

// The outputs are written only when 1 is returned; otherwise the caller's previous Pst and status
// stay as they were.
int flicker_st_step(flicker_st_t *st, const flicker_inst_t *fi, int boundary, double *pst, uint32_t *status)
{
    if (!fi->steady_state)
        return 0;
    st->status |= fi->value_status;
    if (!boundary)
        return 0;
    *pst = class_calc(st);
    // Leaves the status alone, which still has to be handed out below with any out-of-range mark
    // from class_add.
    class_init(st);
    *status = st->status;
    st->status = 0;
    return 1;
}

int flicker_inst_max_due(flicker_inst_max_t *mx, int rb_cap, int rb_ch, timestamp_t time, int do_block,
                         int block, int cap, int ch)
{
    bool due = (ch == rb_ch && cap == rb_cap) || (do_block && rb_cap == 179) ||
               (do_block && block == 14 && rb_cap == 180);
    // Nanoseconds are compared too, since several half-cycles within one second must each be able
    // to emit.
    if (!due || (time.sec == mx->tlast.sec && time.ns == mx->tlast.ns))
        return 0;
    mx->tlast = time;
    return 1;
}

void class_init(flicker_st_t *st)
{
    memset(st->classes, 0, sizeof st->classes);
    st->total = 0;
}

// The class is the logarithm of P / 0.001 scaled so that 32000 lands on 1130. For P = 1 that is
// 6.908 * 65.39 = 451.7, hence class 451, which spans about 0.990 to 1.005.
void class_add(double P, flicker_st_t *st)
{
    static const double factor = FLICKER_CLASSES / log(class_span);
    int a = 0;
    /* The comparison also keeps 0 and NaN out of the logarithm. */
    if (P > class_min) {
        double c = log(P / class_min) * factor;
        // Limited before the cast, because converting an infinite or too large double to int is
        // undefined.
        a = c < FLICKER_CLASSES ? static_cast<int>(c) : FLICKER_CLASSES;
    }
    if (P >= class_top || a > FLICKER_CLASSES - 1) {
        a = FLICKER_CLASSES - 1;
        st->status |= FLICKER_OUT_OF_RANGE;
    }
    st->classes[a]++;
    st->total++;
}

// Inverse of the scale in class_add; a = 1130 is accepted and gives 32000, the upper edge of the
// top class.
static double class_lower_edge(int a)
{
    return class_min * exp(log(class_span) * a / FLICKER_CLASSES);
}

/* The percentages of the Pst formula, in the order they are met walking
 * down from the top class. */
static const double pst_percent[15] = {0.1, 0.7, 1, 1.5, 2.2, 3, 4, 6, 8, 10, 13, 17, 30, 50, 80};

static void percentiles(const flicker_st_t *st, double out[15])
{
    for (int k = 0; k < 15; k++)
        out[k] = 0.0;
    double acc = 0.0;
    int k = 0;
    for (int a = FLICKER_CLASSES - 1; a >= 0 && k < 15; a--) {
        acc += st->classes[a];
        // One class can satisfy several percentages. The division is never by zero: a threshold is
        // first exceeded only in a class that added counts. With nothing classified no threshold
        // is exceeded and all results stay 0.
        while (k < 15) {
            double threshold = pst_percent[k] * 0.01 * st->total;
            if (!(acc > threshold))
                break;
            double lo = class_lower_edge(a), hi = class_lower_edge(a + 1);
            // With all 1000 values in one class, the 50 % threshold is 500 and the result lies
            // halfway between its edges.
            out[k] = lo + (hi - lo) * (acc - threshold) / st->classes[a];
            k++;
        }
    }
}

double class_percentile(const flicker_st_t *st, double p)
{
    double out[15];
    percentiles(st, out);
    // Matched by exact equality, so p must be written as in the table; anything else yields -1.
    for (int k = 0; k < 15; k++)
        if (pst_percent[k] == p)
            return out[k];
    return -1.0;
}

double class_calc(const flicker_st_t *st)
{
    double p[15];
    percentiles(st, p);
    double p01 = p[0];
    double p1s = (p[1] + p[2] + p[3]) / 3.0;
    double p3s = (p[4] + p[5] + p[6]) / 3.0;
    double p10s = (p[7] + p[8] + p[9] + p[10] + p[11]) / 5.0;
    double p50s = (p[12] + p[13] + p[14]) / 3.0;
    // If every percentile is 1, the weights add up to 0.5096 and Pst is about 0.714.
    return sqrt(0.0314 * p01 + 0.0525 * p1s + 0.0657 * p3s + 0.28 * p10s + 0.08 * p50s);
}

int flicker_lt_add(flicker_lt_t *lt, double pst, uint32_t status, int32_t sec, bool *suppress_next)
{
    // With t0 = 3600, second 10800 is due because 7200 seconds separate them.
    int due = (sec - lt->t0) % 7200 == 0 && sec != lt->tlast;
    lt->value += pst * pst * pst;
    lt->status |= status;
    lt->cnt++;
    if (!due)
        return 0;
    lt->tlast = sec;
    if (*suppress_next) {
        *suppress_next = false;
        return 0;
    }
    return 1;
}

double flicker_lt_close(flicker_lt_t *lt, uint32_t *status)
{
    // The count is at least 1 after flicker_lt_add. Cubing favours peaks: eleven values of 0.5 and
    // one of 2 give about 0.92, against a plain mean of 0.625.
    double plt = cbrt(lt->value / lt->cnt);
    *status = lt->status;
    lt->value = 0.0;
    lt->status = 0;
    lt->cnt = 0;
    return plt;
}
