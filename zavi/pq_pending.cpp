/* Stand-ins for the registries and processing stages that are not built
 * yet. Each answers as its engine does with nothing registered, so the
 * protocol is complete; the engine's own module replaces its entries here. */
#include "pq_stages.h"
#include "pq_status.h"

/* Processing stages. */
void frequ_pll_init(int, int, int) {}
void frequ_pll_attempt(double) {}

/* Power sums: not offered yet. */
int p_sum_register(capability_spec_t *, uint32_t *) { return PQ_ERR_UNSUPPORTED_CAP; }
int p_sum_release(uint32_t) { return PQ_ERR_NOID; }

/* Quantities whose stages come later: they register, nothing is computed. */
void frequ_pll_off(void) {}
void proc_frequency(void) {}
void proc_p_true_hcycle2(void) {}
void proc_rms_hcycle2(void) {}
void proc_p_app_hcycle(int) {}
void proc_p_app_hcycle2(int) {}
void proc_p_react_hcycle(int, int *) {}
void proc_p_react_hcycle2(int, int *) {}

