/* Client side of the daemon socket protocol, shared by iecmon and client:
 * connecting, the capability and data requests, option parsing and the
 * number-token and comment helpers. No state between calls; every protocol
 * call returns 0 when the daemon's status word arrived (the status itself
 * goes to *err) and -1 when the exchange failed locally or on the wire. */
#ifndef LIBIECD_H
#define LIBIECD_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "pq_wire.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each wait for an arrival of reply data is bounded by this. */
#define IECD_REPLY_TIMEOUT_MS 60000

/* The options of a client program; texts point into the argument vector
 * (or at the default socket path) and are not copied. */
typedef struct {
    const char *local;
    const char *ip;
    uint16_t port;
    const char *time;
    const char *date;
    uint32_t flags;
    int32_t number;
    uint32_t id;
} cmd_options_t;

/* What a caller does with the parts of one data reply; every member may be
 * null. A non-zero result of a handler stops reading the reply. */
typedef struct {
    int (*handle_data_spec)(void *cba, const data_spec_t *ds);
    int (*handle_timestamp)(void *cba, const timestamp_t *ts);
    int (*handle_data)(void *cba, const data_t *d);
    void (*close)(void *cba);
} rdata_result_callbacks_t;

int init_connect(int *fd, const cmd_options_t *opt);

int write_capability(int fd, const capability_spec_t *cs, int32_t *id, int32_t *err);
/* acc 4 (by id) sends *id; acc 1 (first) and 3 (next) send no id and store
 * the id the daemon puts in front of the record into *id. */
int get_capability(int fd, int32_t acc, int32_t *id, capability_spec_t *cs, int32_t *err);
int release(int fd, int32_t id, int32_t *err);
int rdata_request(int fd, int32_t id, int32_t acc, timestamp_t time, int32_t n, int32_t *err);
int rdata_result(int fd, const rdata_result_callbacks_t *cb, void *cba);
int rdata(int fd, int32_t id, int32_t acc, timestamp_t time, int32_t n, const capability_spec_t *cs,
          timestamp_t tstart, const rdata_result_callbacks_t *cb, void *cba, int32_t *err);

int parse_options(int argc, char *const argv[], cmd_options_t *opt);
int check_options_client(const cmd_options_t *opt);
int check_options_dump(cmd_options_t *opt, long *sec, int *ns, int *acc_time);

int parse_token(const char *token, unsigned char *result, int *nresult);
int remove_comments(char *buffer, int *size);

#ifdef __cplusplus
}
#endif

#endif
