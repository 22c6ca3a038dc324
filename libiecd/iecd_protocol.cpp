/* The four daemon requests the clients need. Requests are built in one
 * buffer and written whole; each part of a reply is read with its own wait
 * of IECD_REPLY_TIMEOUT_MS. All fields travel big-endian (pq_wire.h). */
#include "libiecd.h"

#include <stdio.h>

#include "pq_util.h"

/* Reads one big-endian word; 0 when it arrived, -1 otherwise. */
static int read_word(int fd, int32_t *value)
{
    unsigned char b[WIRE_WORD];
    if (read_timeout(fd, b, sizeof b, IECD_REPLY_TIMEOUT_MS) != (int)sizeof b)
        return -1;
    *value = pq_get_i32(b);
    return 0;
}

static int write_request(int fd, const unsigned char *req, size_t size)
{
    return write_loop(fd, req, size) == (int)size ? 0 : -1;
}

int write_capability(int fd, const capability_spec_t *cs, int32_t *id, int32_t *err)
{
    unsigned char req[WIRE_WORD + WIRE_CAPABILITY_SPEC];
    *err = 0;
    pq_put_i32(req, CMD_WRITE_CAPABILITY);
    pq_put_capability_spec(req + WIRE_WORD, cs);
    if (write_request(fd, req, sizeof req) < 0)
        return -1;
    int32_t status;
    if (read_word(fd, &status) < 0)
        return -1;
    if (status != 0) {
        *err = status;
        return 0;
    }
    /* The id comes with the status, but over TCP it may arrive in a later
     * segment; giving up early would leave the capability registered. */
    return read_word(fd, id);
}

int get_capability(int fd, int32_t acc, int32_t *id, capability_spec_t *cs, int32_t *err)
{
    unsigned char req[3 * WIRE_WORD];
    size_t size = 2 * WIRE_WORD;
    *err = 0;
    pq_put_i32(req, CMD_READ_CAPABILITY);
    pq_put_i32(req + 4, acc);
    /* The daemon reads an id only for access by id; for first and next it
     * puts the found capability's id in front of the record instead. */
    if (acc == ACC_ID) {
        pq_put_i32(req + 8, *id);
        size += WIRE_WORD;
    }
    if (write_request(fd, req, size) < 0)
        return -1;
    int32_t status;
    if (read_word(fd, &status) < 0)
        return -1;
    if (status != 0) {
        *err = status;
        return 0;
    }
    if (acc != ACC_ID && read_word(fd, id) < 0)
        return -1;
    unsigned char rec[WIRE_CAPABILITY_SPEC];
    if (read_timeout(fd, rec, sizeof rec, IECD_REPLY_TIMEOUT_MS) != (int)sizeof rec)
        return -1;
    pq_get_capability_spec(rec, cs);
    return 0;
}

int release(int fd, int32_t id, int32_t *err)
{
    unsigned char req[2 * WIRE_WORD];
    *err = 0;
    pq_put_i32(req, CMD_RELEASE);
    pq_put_i32(req + 4, id);
    if (write_request(fd, req, sizeof req) < 0)
        return -1;
    return read_word(fd, err);
}

int rdata_request(int fd, int32_t id, int32_t acc, timestamp_t time, int32_t n, int32_t *err)
{
    unsigned char req[4 * WIRE_WORD + WIRE_TIMESTAMP];
    size_t size = 0;
    *err = 0;
    pq_put_i32(req, CMD_READ_DATA);
    pq_put_i32(req + 4, id);
    pq_put_i32(req + 8, acc);
    size = 3 * WIRE_WORD;
    if (acc == ACC_TIME) {
        pq_put_timestamp(req + size, time);
        size += WIRE_TIMESTAMP;
    }
    pq_put_i32(req + size, n);
    size += WIRE_WORD;
    /* A failed write shows as the missing status below. */
    (void)write_loop(fd, req, size);
    return read_word(fd, err);
}

static int read_block(int fd, unsigned char *buf, int size, const char *what)
{
    if (read_timeout(fd, buf, size, IECD_REPLY_TIMEOUT_MS) != size) {
        fprintf(stderr, "%s", what);
        return -1;
    }
    return 0;
}

/* Reads the data block that follows a successful rdata_request. */
static int read_data_block(int fd, const rdata_result_callbacks_t *cb, void *cba)
{
    unsigned char b[WIRE_DATA];
    if (read_block(fd, b, WIRE_DATA_SPEC, "error reading data spec\n") < 0)
        return -1;
    data_spec_t ds;
    pq_get_data_spec(b, &ds);
    if (cb->handle_data_spec && cb->handle_data_spec(cba, &ds) != 0)
        return -1;

    if (read_block(fd, b, WIRE_TIMESTAMP, "error reading timestamp\n") < 0)
        return -1;
    timestamp_t ts = pq_get_timestamp(b);
    if (cb->handle_timestamp && cb->handle_timestamp(cba, &ts) != 0)
        return -1;

    for (int32_t i = 0; i < ds.n; i++) {
        if (read_block(fd, b, WIRE_DATA, "error reading data\n") < 0)
            return -1;
        data_t d;
        pq_get_data(b, &d);
        if (cb->handle_data && cb->handle_data(cba, &d) != 0)
            return -1;
    }
    /* A negative count from a broken peer is no sample count. */
    return ds.n >= 0 ? ds.n : -1;
}

int rdata_result(int fd, const rdata_result_callbacks_t *cb, void *cba)
{
    static const rdata_result_callbacks_t none = {nullptr, nullptr, nullptr, nullptr};
    if (cb == nullptr)
        cb = &none;
    int ret = read_data_block(fd, cb, cba);
    if (cb->close)
        cb->close(cba);
    return ret;
}

int rdata(int fd, int32_t id, int32_t acc, timestamp_t time, int32_t n, const capability_spec_t *cs, timestamp_t tstart,
          const rdata_result_callbacks_t *cb, void *cba, int32_t *err)
{
    (void)cs;
    (void)tstart;
    if (rdata_request(fd, id, acc, time, n, err) < 0)
        return -1;
    if (*err != 0)
        return 0;
    return rdata_result(fd, cb, cba);
}
