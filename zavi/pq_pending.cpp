/* Stand-ins for the registries and processing stages that are not built
 * yet. Each answers as its engine does with nothing registered, so the
 * protocol is complete; the engine's own module replaces its entries here. */
#include "pq_buffer.h"
#include "pq_capability.h"
#include "pq_stages.h"
#include "pq_status.h"
#include "pq_trigger.h"

/* Capability registry: the catalogue is empty, so nothing can register. */
int cap_register(capability_spec_t *, uint32_t *, struct capability *) { return PQ_ERR_UNSUPPORTED_CAP; }
int do_release_resource(uint32_t) { return PQ_ERR_NOID; }
int ClearAll(void)
{
    zavi_status.run = false;
    return 0;
}
int cap_hash_count(void) { return 0; }
uint32_t cap_hash_next_id(uint32_t) { return 0; }
int cap_reply(int, uint32_t, int) { return PQ_ERR_NOID; }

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

/* Ring buffers: no capability, so no read can be accepted. */
void buf_channel_init(void) {}
void buf_channel_restart(void) {}
int buf_read(uint32_t, int, const timestamp_t *, int32_t, int) { return PQ_ERR_NOID; }
void buf_serve_deferred(void) {}
int buf_drop_deferred_of(int) { return 0; }

/* Processing stages. */
int fft_init(int) { return 0; }
void frequ_pll_init(int, int, int) {}
void frequ_pll_attempt(double) {}
void acdc_init(void) {}
void acdc_process_forced(struct interconnection *) {}
void calc_rms2_limits(void) {}
void stat_dump(void) {}
void stat_restore(void) {}

/* Transient board: not present until its module exists. */
static tn_config_t tn_config_stored;
int tn_wconfig(const tn_config_t *) { return PQ_ERR_TNHW; }
void tn_rconfig(tn_config_t *config) { *config = tn_config_stored; }
