/* Stand-ins for the registries and processing stages that are not built
 * yet. Each answers as its engine does with nothing registered, so the
 * protocol is complete; the engine's own module replaces its entries here. */
#include "pq_stages.h"
#include "pq_status.h"

/* Transient board: not present until its module exists. */
static tn_config_t tn_config_stored;
int cap_tn_check(const capability_spec_t *spec) { return spec->cap == 50 ? PQ_ERR_TNHW : 0; }
void cap_tn_register(const capability_spec_t *) {}
void cap_tn_unregister(const capability_spec_t *) {}
void tn_clear_all(void) {}
void tn_process(void) {}
double tn_get_timeunit(void) { return 0.0; }
int tn_wconfig(const tn_config_t *) { return PQ_ERR_TNHW; }
void tn_rconfig(tn_config_t *config) { *config = tn_config_stored; }
