/* The daemon-wide state record with its start values. */
#include "pq_status.h"

zavi_status_t zavi_status = [] {
    zavi_status_t s{};
    s.id_cnt = 1;
    s.ns24_per_tick = 25u << 24;
    s.config_lock = 2;
    s.pll_off = true;
    s.n_win = 10;
    return s;
}();
