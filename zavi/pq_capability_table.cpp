/* The catalogue of quantity codes: processing list of a new ring buffer,
 * seconds per value, internal dependencies, whether the channel must be
 * transformed, whether the unit is the free interval, and the ring-buffer
 * slot in the channel record. Searched linearly by code; ends with -1. */
#include <stddef.h>

#include "pq_capability.h"
#include "pq_channel.h"
#include "pq_lists.h"

// Gives storage to the list heads named in PQ_PROCESSING_LISTS and to three more, then builds the
// catalogue from row macros that point at those heads. FAMILY and DEVIATION each expand to five
// consecutive codes whose order fixes the interval: the base code is the 200 ms member, followed
// by 3 s, 10 min, 2 h and the free interval. The slot macros turn a field of channel_t into an
// offset, a kind and a length, so a row describes a slot in any channel rather than pointing into
// one. cap_dep_find looks rows up and depends on the closing -1 row.
#define PQ_DEFINE_LIST(name) pqlist_head_t pqlist_##name = PQLIST_HEAD_INIT(pqlist_##name);
// A name added to PQ_PROCESSING_LISTS gets its head here without a change to this file; the three
// heads below stand outside that macro and need their own lines.
PQ_PROCESSING_LISTS(PQ_DEFINE_LIST)
#undef PQ_DEFINE_LIST
pqlist_head_t pqlist_fft_channel = PQLIST_HEAD_INIT(pqlist_fft_channel);
// No catalogue row points at this head or the next one: rows 49 and 134, which own the 200 ms
// signal slots, carry a null list.
pqlist_head_t pqlist_signal_200ms = PQLIST_HEAD_INIT(pqlist_signal_200ms);
pqlist_head_t pqlist_psignal_200ms = PQLIST_HEAD_INIT(pqlist_psignal_200ms);

// Pastes the name onto pqlist_, so a row can only name a head that is declared; a misspelt list
// fails to compile.
#define L(name) &pqlist_##name
// Appends the terminator, so at most four codes fit into the five entries of capNeeded. NEEDS(19,
// 24, 29) gives 19, 24, 29, -1 and a zero-filled last entry. As 0 is itself a catalogue code, a
// reader has to stop at the -1 and must not scan the whole array.
#define NEEDS(...) {__VA_ARGS__, -1}
#define NONE {-1}
// Fills three consecutive members of cap_dep_t at once: slot, slot_kind and slot_len. A row that
// uses one of these macros must therefore end with it.
#define S(field) (int)offsetof(channel_t, field), SLOT_PLAIN, 1
// For array slots, n has to match the array length declared in channel_t: FFT_BINS for the fft
// slots and HARM_ORDERS for the harmonic ones.
#define S0(field, n) (int)offsetof(channel_t, field), SLOT_SUBIDX0, n
#define S1(field, n) (int)offsetof(channel_t, field), SLOT_SUBIDX1, n
#define SSIG(field) (int)offsetof(channel_t, field), SLOT_SIGNAL, SIGNAL_SLOTS
// The offset is -1 because 0 is a valid offset, that of the first member of channel_t.
#define NOSLOT -1, SLOT_NONE, 0

/* A five-member family: 200 ms, 3 s, 10 min, 2 h, free interval; the four
 * longer members need the 200 ms one. SL is S, S0 or S1 with its length. */
#define FAMILY(c, q, SL, n, needs200, fft200, fftlong)                          \
    {c, L(q##_200ms), 0.2, needs200, fft200, false, SL(q##_200ms, n)},          \
    {c + 1, L(q##_free), 3.0, NEEDS(c), fftlong, false, SL(q##_3s, n)},         \
    {c + 2, L(q##_free), 600.0, NEEDS(c), fftlong, false, SL(q##_10min, n)},    \
    {c + 3, L(q##_free), 7200.0, NEEDS(c), fftlong, false, SL(q##_2h, n)},      \
    {c + 4, L(q##_free), TU_NONE, NEEDS(c), fftlong, true, SL(q##_free, n)}

/* Plain-slot variant (the slot macro takes no length). */
#define SP(field, n) S(field)

/* Deviations: every member needs the 200 ms RMS, none the 200 ms member. */
#define DEVIATION(c, q)                                                                    \
    {c, L(q##_200ms), 0.2, NEEDS(CAP_RMS_200MS), false, false, S(q##_200ms)},              \
    {c + 1, L(deviation_free), 3.0, NEEDS(CAP_RMS_200MS), false, false, S(q##_3s)},        \
    {c + 2, L(deviation_free), 600.0, NEEDS(CAP_RMS_200MS), false, false, S(q##_10min)},   \
    {c + 3, L(deviation_free), 7200.0, NEEDS(CAP_RMS_200MS), false, false, S(q##_2h)},     \
    {c + 4, L(deviation_free), TU_NONE, NEEDS(CAP_RMS_200MS), false, true, S(q##_free)}

// FAMILY(3, rms, ...) yields codes 3 to 7: 3 has 0.2 s and no dependency, while 4 to 7 need 3 and
// carry 3.0, 600.0, 7200.0 and TU_NONE. Dependencies chain across rows: 125 needs 2, which needs
// 1, which needs 8. A new row must not close such a chain into a loop, and its code must be
// unused, since the search stops at the first match. Units of zero or less are markers and have to
// be told apart before being used as seconds.
const cap_dep_t cap_dep_list[] = {
    FAMILY(3, rms, SP, 1, NONE, false, false),
    FAMILY(8, fft, S0, FFT_BINS, NONE, true, true),
    FAMILY(56, harm, S0, HARM_ORDERS, NONE, true, true),
    FAMILY(160, harm_rel, S0, HARM_ORDERS, NONE, true, true),
    FAMILY(44, inth, S0, HARM_ORDERS, NONE, true, true),
    FAMILY(39, thd, SP, 1, NONE, true, true),
    FAMILY(140, thds, SP, 1, NEEDS(165), true, true),
    FAMILY(19, p_true, SP, 1, NONE, true, true),
    FAMILY(24, p_react, SP, 1, NONE, true, true),
    FAMILY(29, p_app, SP, 1, NONE, true, true),
    FAMILY(61, p_dist, SP, 1, NEEDS(19, 24, 29), true, true),
    FAMILY(34, unbal_pos, SP, 1, NONE, true, false),
    FAMILY(66, unbal_neg, SP, 1, NONE, true, false),
    FAMILY(71, unbal_zero, SP, 1, NONE, true, false),
    FAMILY(76, tid, SP, 1, NONE, true, false),
    FAMILY(145, tids, SP, 1, NEEDS(166), true, false),
    FAMILY(81, dind, SP, 1, NONE, true, false),
    FAMILY(150, dinds, SP, 1, NONE, true, false),
    FAMILY(86, dcap, SP, 1, NONE, true, false),
    FAMILY(155, dcaps, SP, 1, NONE, true, false),
    FAMILY(91, pspec, S1, HARM_ORDERS, NONE, true, false),
    FAMILY(96, pcosphi, S1, HARM_ORDERS, NONE, true, false),
    FAMILY(115, pharm_p, S1, HARM_ORDERS, NONE, true, false),
    FAMILY(120, pharm_q, S1, HARM_ORDERS, NONE, true, false),
    DEVIATION(167, underdev),
    DEVIATION(172, overdev),

    /* Power sums: registered by their own stage, never in a slot. */
    {107, L(p_sum_hcycle), TU_HCYCLE, NONE, true, false, NOSLOT},
    {108, L(p_sum_hcycle2), TU_HCYCLE, NONE, true, false, NOSLOT},
    {109, L(p_sum_200ms), 0.2, NONE, true, false, NOSLOT},
    {110, L(p_sum_free), 3.0, NONE, true, false, NOSLOT},
    {111, L(p_sum_free), 600.0, NONE, true, false, NOSLOT},
    {112, L(p_sum_free), 7200.0, NONE, true, false, NOSLOT},
    {113, L(p_sum_free), TU_NONE, NONE, true, true, NOSLOT},

    {0, L(scaled_data), 1.0 / 10240.0, NONE, false, false, S(scaled_data)},
    {1, L(rms_hcycle2), TU_HCYCLE, NEEDS(8), true, false, S(rms_hcycle2)},
    {2, nullptr, TU_HCYCLE, NEEDS(1), true, false, S(rms_hcycle)},
    {13, L(frequency), 10.0, NONE, false, false, S(frequency_10s)},
    {125, nullptr, TU_HCYCLE, NEEDS(2), false, false, S(frequency_hcycle)},
    {126, nullptr, TU_HCYCLE, NEEDS(1), false, false, S(frequency_hcycle2)},
    {127, nullptr, 0.2, NEEDS(3), false, false, S(frequency_200ms)},
    {128, nullptr, 3.0, NEEDS(13), false, false, S(frequency_3s)},
    {129, L(frequ_free), 600.0, NEEDS(13), false, false, S(frequency_10min)},
    {130, L(frequ_free), 7200.0, NEEDS(13), false, false, S(frequency_2h)},
    {131, L(frequ_free), TU_NONE, NEEDS(13), false, true, S(frequency_free)},
    {104, nullptr, TU_HCYCLE, NEEDS(105), true, false, S(p_true_hcycle)},
    {105, L(p_true_hcycle2), TU_HCYCLE, NEEDS(1), true, false, S(p_true_hcycle2)},
    {136, nullptr, TU_HCYCLE, NEEDS(138, 104), true, false, S(p_react_hcycle)},
    {137, nullptr, TU_HCYCLE, NEEDS(139, 105), true, false, S(p_react_hcycle2)},
    {138, nullptr, TU_HCYCLE, NEEDS(2), true, false, S(p_app_hcycle)},
    {139, nullptr, TU_HCYCLE, NEEDS(1), true, false, S(p_app_hcycle2)},
    {165, L(thds_abs_200ms), 0.2, NONE, true, false, S(thds_abs_200ms)},
    {166, L(tids_abs_200ms), 0.2, NONE, true, false, S(tids_abs_200ms)},
    {14, L(flicker_inst), 1.0 / 128.0, NONE, false, false, S(flicker_inst)},
    /* The half-cycle and cycle maxima close at the boundaries of the
     * channel's half-cycle RMS, which they bring along. */
    {177, L(flicker_inst_max), TU_HCYCLE, NEEDS(14, 1), false, false, S(flicker_inst_hcycle)},
    {178, L(flicker_inst_max), TU_CYCLE, NEEDS(14, 1), false, false, S(flicker_inst_hcycle2)},
    {179, L(flicker_inst_max), 0.2, NEEDS(14), false, false, S(flicker_inst_200ms)},
    {180, L(flicker_inst_max), 3.0, NEEDS(14), false, false, S(flicker_inst_3s)},
    {16, L(flicker_integ), 60.0, NEEDS(14), false, false, S(flicker_integ)},
    {15, L(flicker_st), 600.0, NEEDS(14), false, false, S(flicker_st)},
    {17, L(flicker_lt), 7200.0, NEEDS(15), false, false, S(flicker_lt)},
    {49, nullptr, 0.2, NONE, true, false, SSIG(signal_200ms)},
    {106, L(signal_3s), 3.0, NEEDS(49), false, false, SSIG(signal_3s)},
    {134, nullptr, 0.2, NONE, true, false, SSIG(psignal_200ms)},
    {135, L(psignal_3s), 3.0, NEEDS(134), false, false, SSIG(psignal_3s)},
    {101, nullptr, TU_NONE, NONE, false, false, NOSLOT},
    {102, nullptr, TU_NONE, NONE, false, false, NOSLOT},
    {103, nullptr, TU_NONE, NONE, false, false, NOSLOT},
    {132, nullptr, TU_NONE, NONE, false, false, NOSLOT},
    {133, nullptr, TU_NONE, NONE, false, false, NOSLOT},
    {114, nullptr, TU_NONE, NONE, false, false, NOSLOT},
    {-2, nullptr, TU_NONE, NONE, true, false, NOSLOT},
    {50, nullptr, TU_TRANSIENT, NONE, false, false, S(transient)},

    {-1, nullptr, TU_NONE, NONE, false, false, NOSLOT},
};

// Returns a row of the constant table, valid for the life of the process and not to be freed, or
// nullptr for a code without a row.
const cap_dep_t *cap_dep_find(int code)
{
    // The terminator is tested before the comparison, so looking up -1 gives nullptr, not the
    // closing row. The row for -2 stands before it and is found like any other.
    for (const cap_dep_t *row = cap_dep_list; row->cap != -1; row++)
        if (row->cap == code)
            return row;
    return nullptr;
}
