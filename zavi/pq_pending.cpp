/* Stand-ins for the registries and processing stages that are not built
 * yet. Each answers as its engine does with nothing registered, so the
 * protocol is complete; the engine's own module replaces its entries here. */
#include "pq_stages.h"
#include "pq_status.h"
#include "pq_trigger.h"

/* Trigger registry: without capabilities no trigger has anything to watch. */
pqlist_head_t pqlist_event_read = PQLIST_HEAD_INIT(pqlist_event_read);
int trig_register(const trigger_spec_t *, const unsigned char *, uint32_t *, int) { return PQ_ERR_TRIGGER; }
int trig_hash_count(void) { return 0; }
int event_hash_count(void) { return 0; }
uint32_t trig_hash_next_id(uint32_t) { return 0; }
uint32_t event_hash_next_id(uint32_t) { return 0; }
int trig_reply(int, uint32_t, int) { return PQ_ERR_NOID; }
int event_reply(int, uint32_t, int, int) { return PQ_ERR_NOID; }
int trig_manual_by_id(uint32_t) { return PQ_ERR_NOID; }
void trig_forget_fd(int) {}
void trig_check(struct ringbuf *) {}
void trig_proc_compound_list(void) {}
int trig_release_resource(uint32_t) { return PQ_ERR_NOID; }
void trig_release_all(void) {}

/* Processing stages. */
int fft_init(int) { return 0; }
void frequ_pll_init(int, int, int) {}
void frequ_pll_attempt(double) {}
void acdc_init(void) {}
void acdc_process_forced(struct interconnection *) {}

/* Power sums and the LED capability: not offered yet. */
int p_sum_register(capability_spec_t *, uint32_t *) { return PQ_ERR_UNSUPPORTED_CAP; }
int p_sum_release(uint32_t) { return PQ_ERR_NOID; }
int led_cap_register(capability_spec_t *, uint32_t *) { return PQ_ERR_UNSUPPORTED_CAP; }
int led_release(uint32_t) { return 0; }
int led_overflow(int) { return 0; }
int led_overflow_reset(int) { return 0; }

/* Quantities whose stages come later: they register, nothing is computed. */
int cap_deviation_check(const capability_spec_t *) { return 0; }
void cap_deviation_register(const capability_spec_t *) {}
void cap_deviation_unregister(const capability_spec_t *) {}
int signal_3s_rbinit(struct ringbuf *) { return 0; }
int psignal_3s_rbinit(struct ringbuf *) { return 0; }
void acdc_process(timestamp_t, int *, struct interconnection *) {}
void frequ_pll_off(void) {}
void proc_fft_200ms(int, int, int, timestamp_t) {}
void proc_deviation_200ms(timestamp_t) {}
void proc_deviation_free(pqlist_head_t *, timestamp_t) {}
void proc_frequency(void) {}
void proc_p_true_hcycle2(void) {}
void proc_rms_hcycle2(void) {}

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
