/* The quantity families: traits and ring-buffer hooks per run of codes.
 * Looked up through a table by code, built once on first use. */
#include "pq_family.h"

#include "pq_fft.h"
#include "pq_flicker_link.h"
#include "pq_frequency.h"
#include "pq_power.h"
#include "pq_rms.h"
#include "pq_rms_hcycle.h"
#include "pq_deviation.h"

/* Set-ups that need only the ring buffer. */
static int rms_200ms_setup(const capability_spec_t *, struct ringbuf *rb) { return rms_200ms_rbinit(rb); }
// The wrappers drop the unused spec so that ring-only functions fit the ring_setup_t columns of
// the table.
static int frequ_setup(const capability_spec_t *, struct ringbuf *rb) { return frequ_rbinit(rb); }
static int hcycle2_setup(const capability_spec_t *, struct ringbuf *rb) { return hcycle2_rbinit(rb); }
// Shared by the hcycle and the hcycle2 row of true power, which differ in their traits but not in
// their ring set-up.
static int p_true_hcycle2_setup(const capability_spec_t *, struct ringbuf *rb) { return p_true_hcycle2_rbinit(rb); }

// Short form for the table, set on the hcycle2 rows and not on the hcycle ones. It is a plain bit
// and can be combined, as in the p sum hcycle2 row.
#define THIN CT_HALF_THIN

/* name, first code, members, traits of all, traits of the first alone,
 * set-up of the first, of the others, tear-down, registration hooks of
 * all, of the first alone. */
static const cap_family_t families[] = {
    {"pll", CAP_PLL, 1, 0, 0, nullptr, nullptr, nullptr, {}, {}},
    {"scaled data", CAP_SCALED_DATA, 1, 0, 0, nullptr, nullptr, nullptr, {}, {}},
    {"rms hcycle2", CAP_RMS_HCYCLE2, 1, THIN, 0, hcycle2_setup, nullptr, nullptr, {}, {}},
    {"rms hcycle", CAP_RMS_HCYCLE, 1, 0, 0, nullptr, nullptr, nullptr, {}, {}},
    {"rms", CAP_RMS_200MS, 5, 0, 0, rms_200ms_setup, rms_free_rbinit, nullptr, {}, {}},
    {"fft", CAP_FFT_200MS, 5, 0, 0, nullptr, spectral_free_rbinit, nullptr, {&fft_bin_hook}, {}},
    {"frequency 10 s", CAP_FREQUENCY_10S, 1, 0, 0, frequ_setup, nullptr, nullptr, {}, {}},
    {"flicker", CAP_FLICKER_INST, 4, 0, 0, flicker_rbinit, flicker_rbinit, flicker_rbfree, {}, {}},
    {"p true", CAP_P_TRUE_200MS, 5, 0, CT_FFT_PARTNER, nullptr, p_true_free_rbinit, nullptr, {}, {&power_hook}},
    {"p react", CAP_P_REACT_200MS, 5, 0, CT_FFT_PARTNER, nullptr, p_react_free_rbinit, nullptr, {}, {&power_hook}},
    {"p app", CAP_P_APP_200MS, 5, 0, CT_FFT_PARTNER, nullptr, p_app_free_rbinit, nullptr, {}, {&power_hook}},
    {"unbal pos", CAP_UNBAL_POS_200MS, 5, 0, CT_UNBALANCE, nullptr, spectral_free_rbinit, nullptr, {}, {&unbalance_hook}},
    {"thd", CAP_THD_200MS, 5, 0, 0, nullptr, spectral_free_rbinit, nullptr, {}, {&totharm_hook}},
    {"inth", CAP_INTH_200MS, 5, CT_GROUP, 0, nullptr, inth_free_rbinit, nullptr, {}, {&order_hook}},
    {"signal 200 ms", CAP_SIGNAL_200MS, 1, 0, 0, nullptr, nullptr, nullptr, {&signal_bin_hook}, {}},
    {"transient", CAP_TRANSIENT, 1, 0, 0, nullptr, nullptr, nullptr, {&transient_hook}, {}},
    {"harm", CAP_HARM_200MS, 5, CT_GROUP, 0, nullptr, harm_free_rbinit, nullptr, {}, {&order_hook}},
    {"p dist", CAP_P_DIST_200MS, 5, 0, CT_FFT_PARTNER, nullptr, p_dist_free_rbinit, nullptr, {}, {&power_hook}},
    {"unbal neg", CAP_UNBAL_NEG_200MS, 5, 0, CT_UNBALANCE, nullptr, spectral_free_rbinit, nullptr, {}, {&unbalance_hook}},
    {"unbal zero", CAP_UNBAL_ZERO_200MS, 5, 0, CT_UNBALANCE, nullptr, spectral_free_rbinit, nullptr, {}, {&unbalance_hook}},
    {"tid", CAP_TID_200MS, 5, 0, 0, nullptr, spectral_free_rbinit, nullptr, {}, {&totharm_hook}},
    {"dind", CAP_DIND_200MS, 5, 0, 0, dind_200ms_rbinit, spectral_free_rbinit, nullptr, {&dind_hook}, {&totharm_hook}},
    {"dcap", CAP_DCAP_200MS, 5, 0, 0, nullptr, spectral_free_rbinit, nullptr, {}, {&totharm_hook}},
    {"pspec", CAP_PSPEC_200MS, 5, CT_ORDER_SUBIDX1, CT_FFT_PARTNER, nullptr, pspec_free_rbinit, nullptr, {}, {&order_hook, &power_hook}},
    {"pcosphi", CAP_PCOSPHI_200MS, 5, CT_ORDER_SUBIDX1, CT_FFT_PARTNER, nullptr, pcosphi_free_rbinit, nullptr, {}, {&order_hook, &power_hook}},
    {"min", CAP_MIN, 1, CT_STAT, 0, nullptr, nullptr, nullptr, {}, {}},
    {"max", CAP_MAX, 1, CT_STAT, 0, nullptr, nullptr, nullptr, {}, {}},
    {"classify", CAP_CLASSIFY, 1, CT_STAT, 0, nullptr, nullptr, nullptr, {}, {}},
    {"p true hcycle", CAP_P_TRUE_HCYCLE, 1, 0, 0, p_true_hcycle2_setup, nullptr, nullptr, {&power_hook}, {}},
    {"p true hcycle2", CAP_P_TRUE_HCYCLE2, 1, THIN, 0, p_true_hcycle2_setup, nullptr, nullptr, {&power_hook}, {}},
    {"signal 3 s", CAP_SIGNAL_3S, 1, 0, 0, nullptr, nullptr, nullptr, {&signal_hook}, {}},
    {"p sum hcycle", CAP_P_SUM_HCYCLE, 1, CT_PSUM, 0, nullptr, nullptr, nullptr, {}, {}},
    {"p sum hcycle2", CAP_P_SUM_HCYCLE2, 1, THIN | CT_PSUM, 0, nullptr, nullptr, nullptr, {}, {}},
    {"p sum", CAP_P_SUM_200MS, 5, CT_PSUM, 0, nullptr, nullptr, nullptr, {}, {}},
    {"sensor", CAP_SENSOR, 1, 0, 0, nullptr, nullptr, nullptr, {}, {}},
    {"pharm p", CAP_PHARM_P_200MS, 5, CT_GROUP | CT_ORDER_SUBIDX1, CT_FFT_PARTNER, nullptr, pharm_p_free_rbinit, nullptr, {}, {&order_hook, &power_hook}},
    {"pharm q", CAP_PHARM_Q_200MS, 5, CT_GROUP | CT_ORDER_SUBIDX1, CT_FFT_PARTNER, nullptr, pharm_q_free_rbinit, nullptr, {}, {&order_hook, &power_hook}},
    {"frequency hcycle", CAP_FREQUENCY_HCYCLE, 1, 0, 0, nullptr, nullptr, nullptr, {}, {}},
    {"frequency hcycle2", CAP_FREQUENCY_HCYCLE2, 1, THIN, 0, nullptr, nullptr, nullptr, {}, {}},
    {"frequency", CAP_FREQUENCY_200MS, 5, 0, 0, nullptr, frequency_free_rbinit, nullptr, {}, {}},
    {"average", CAP_AVERAGE, 1, CT_STAT, 0, nullptr, nullptr, nullptr, {}, {}},
    {"max link", CAP_MAX_LINK, 1, CT_STAT, 0, nullptr, nullptr, nullptr, {}, {}},
    {"psignal 200 ms", CAP_PSIGNAL_200MS, 1, CT_FFT_PARTNER, 0, nullptr, nullptr, nullptr, {&power_hook, &signal_bin_hook}, {}},
    {"psignal 3 s", CAP_PSIGNAL_3S, 1, 0, 0, nullptr, nullptr, nullptr, {&signal_hook}, {}},
    {"p react hcycle", CAP_P_REACT_HCYCLE, 1, 0, 0, nullptr, nullptr, nullptr, {&power_hook}, {}},
    {"p react hcycle2", CAP_P_REACT_HCYCLE2, 1, THIN, 0, nullptr, nullptr, nullptr, {&power_hook}, {}},
    {"p app hcycle", CAP_P_APP_HCYCLE, 1, 0, 0, nullptr, nullptr, nullptr, {&power_hook}, {}},
    {"p app hcycle2", CAP_P_APP_HCYCLE2, 1, THIN, 0, nullptr, nullptr, nullptr, {&power_hook}, {}},
    {"thds", CAP_THDS_200MS, 5, 0, 0, nullptr, spectral_free_rbinit, nullptr, {}, {&totharm_hook}},
    {"tids", CAP_TIDS_200MS, 5, 0, 0, nullptr, spectral_free_rbinit, nullptr, {}, {&totharm_hook}},
    {"dinds", CAP_DINDS_200MS, 5, 0, 0, dind_200ms_rbinit, spectral_free_rbinit, nullptr, {&dind_hook}, {&totharm_hook}},
    {"dcaps", CAP_DCAPS_200MS, 5, 0, 0, nullptr, spectral_free_rbinit, nullptr, {}, {&totharm_hook}},
    {"harm rel", CAP_HARM_REL_200MS, 5, CT_GROUP, 0, nullptr, harm_rel_free_rbinit, nullptr, {}, {&order_hook}},
    {"thds abs", CAP_THDS_ABS_200MS, 1, 0, 0, nullptr, nullptr, nullptr, {&totharm_hook}, {}},
    {"tids abs", CAP_TIDS_ABS_200MS, 1, 0, 0, nullptr, nullptr, nullptr, {&totharm_hook}, {}},
    {"underdeviation", CAP_UNDERDEV_200MS, 5, 0, 0, nullptr, deviation_free_rbinit, nullptr, {&deviation_hook}, {}},
    {"overdeviation", CAP_OVERDEV_200MS, 5, 0, 0, nullptr, deviation_free_rbinit, nullptr, {&deviation_hook}, {}},
    {"flicker max", CAP_FLICKER_INST_MAX_HCYCLE, 4, 0, 0, flicker_rbinit, flicker_rbinit, flicker_rbfree, {}, {}},
};

/* Codes from CAP_PLL to the last one, each with its family. */
enum { CODE_LOW = CAP_PLL, CODE_HIGH = CAP_FLICKER_INST_MAX_3S };

namespace {
// Direct index from code to table row, so that a lookup costs one array access instead of a search
// through the rows. The entries point into families, which lives as long as the program, so
// nothing here is owned or freed.
struct code_index {
    // Entries start as null, and a code between the bounds that no row covers stays null. Callers
    // of cap_family() therefore have to test the result even for codes within the range.
    const cap_family_t *family[CODE_HIGH - CODE_LOW + 1] = {};
    code_index()
    {
        // Each member of a run points to the same row: the rms row, with a count of 5, fills the
        // entries for CAP_RMS_200MS + 0 to + 4. Nothing checks the rows here, so every run must
        // lie between CODE_LOW and CODE_HIGH, or the write leaves the array. Where two runs
        // overlap, the later row wins. A family added beyond the last code needs CODE_HIGH raised
        // with it.
        for (const cap_family_t &f : families)
            for (int k = 0; k < f.count; k++)
                family[f.first + k - CODE_LOW] = &f;
    }
};
} // namespace

const cap_family_t *cap_family(int code)
{
    // Built by the first call; C++ guarantees that this happens once even if several threads
    // arrive together. Later calls only read it.
    static const code_index index;
    // The bounds are tested before the subtraction is used as an index; CODE_LOW itself maps to
    // entry 0.
    if (code < CODE_LOW || code > CODE_HIGH)
        return nullptr;
    return index.family[code - CODE_LOW];
}

// Computed per code, because the first member may carry more than its siblings: CAP_P_TRUE_200MS
// yields CT_FFT_PARTNER, while the four codes after it yield 0. An unknown code has no traits, so
// cap_has() is false for it.
unsigned cap_traits(int code)
{
    const cap_family_t *f = cap_family(code);
    if (f == nullptr)
        return 0;
    return code == f->first ? f->traits | f->first_traits : f->traits;
}

// The argument first must be the first code of a row. With CAP_RMS_200MS as first, the code
// CAP_RMS_200MS + 2 gives 2; passing a later member as first gives -1 for every code. Test for a
// negative result, since 0 is the valid index of the first member.
int cap_member_of(int code, int first)
{
    const cap_family_t *f = cap_family(code);
    return f != nullptr && f->first == first ? code - first : -1;
}

int cap_ring_setup(const capability_spec_t *spec, struct ringbuf *rb)
{
    const cap_family_t *f = cap_family(spec->cap);
    if (f == nullptr)
        return 0;
    // The first member and the rest are set up separately: CAP_FFT_200MS has no set-up and
    // succeeds with 0, while the four codes after it run spectral_free_rbinit. A null entry means
    // nothing to prepare, not an error.
    ring_setup_t setup = spec->cap == f->first ? f->setup_first : f->setup_rest;
    return setup ? setup(spec, rb) : 0;
}

// Unlike the set-up, one function serves all members of a family. Only the two flicker rows name
// one; for the others this does nothing.
void cap_ring_teardown(const capability_spec_t *spec)
{
    const cap_family_t *f = cap_family(spec->cap);
    if (f != nullptr && f->teardown != nullptr)
        f->teardown(spec);
}

/* The hooks of code in run order: the family's, then its first member's. */
static int hooks_of(int code, const cap_hook_t *out[2 * CAP_FAMILY_HOOKS])
{
    const cap_family_t *f = cap_family(code);
    if (f == nullptr)
        return 0;
    int n = 0;
    // Null slots are skipped rather than taken as the end of the list, so out is filled without
    // gaps. With two slots in each list, the result never exceeds the array size of 2 *
    // CAP_FAMILY_HOOKS.
    for (const cap_hook_t *h : f->hooks.h)
        if (h != nullptr)
            out[n++] = h;
    // The order matters to cap_hooks_register(), which undoes by position. CAP_DIND_200MS gets
    // dind_hook and then totharm_hook, so n is 2; the other members of that row get dind_hook
    // alone.
    if (code == f->first)
        for (const cap_hook_t *h : f->first_hooks.h)
            if (h != nullptr)
                out[n++] = h;
    return n;
}

int cap_hooks_check(const capability_spec_t *spec)
{
    // Left uninitialised on purpose of size only: entries from n on hold no valid pointer, so
    // loops must stop at n.
    const cap_hook_t *hooks[2 * CAP_FAMILY_HOOKS];
    int n = hooks_of(spec->cap, hooks);
    for (int i = 0; i < n; i++) {
        // A hook without a check counts as passed, and the hooks after a failing one are not
        // asked.
        int r = hooks[i]->check ? hooks[i]->check(spec) : 0;
        if (r != 0)
            return r;
    }
    return 0;
}

int cap_hooks_register(const capability_spec_t *spec, struct ringbuf *rb)
{
    const cap_hook_t *hooks[2 * CAP_FAMILY_HOOKS];
    int n = hooks_of(spec->cap, hooks);
    for (int i = 0; i < n; i++) {
        int r = hooks[i]->reg ? hooks[i]->reg(spec, rb) : 0;
        if (r == 0)
            continue;
        // Undoes in reverse order, starting below the failing hook, which by the rule of
        // cap_hook_t has kept nothing. For CAP_PSPEC_200MS, if power_hook fails at i = 1, only
        // order_hook at 0 is released; a failure at i = 0 releases nothing. r still holds the
        // failing status for the caller.
        while (--i >= 0)
            if (hooks[i]->unreg)
                hooks[i]->unreg(spec);
        return r;
    }
    return 0;
}

// Finds the hooks again from spec->cap, so the spec must carry the same code as at registration.
// Call it only after cap_hooks_register() returned 0, as a failed registration has already
// released its hooks. The hooks run forwards here, not in reverse as in the rollback.
void cap_hooks_unregister(const capability_spec_t *spec)
{
    const cap_hook_t *hooks[2 * CAP_FAMILY_HOOKS];
    int n = hooks_of(spec->cap, hooks);
    for (int i = 0; i < n; i++)
        if (hooks[i]->unreg)
            hooks[i]->unreg(spec);
}
